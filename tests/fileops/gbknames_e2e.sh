#!/usr/bin/env bash
# A file named in GBK bytes, as it comes from an old Windows machine, in the real program on an
# X display: the information panel reads its size and dates, a copy through the clipboard
# arrives under the same bytes, and a rename gives it a UTF-8 name that keeps its content.
# usage: gbknames_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; a screen reader's bus)
set -uo pipefail

pathwick=$1
xtool=$2
texts=$(dirname "${BASH_SOURCE[0]}")/../support/atspi_texts.py
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-gbk-e2e.XXXXXX")
main=
cleanup() {
  [[ -n $main ]] && kill -9 "$main" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log "$work"/inst/Log/*.log; do
    [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}
# wait_for TEST SECONDS
wait_for() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.1
  done
}

# shellcheck source=../support/privatehome.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/privatehome.sh"
use_private_home "$work"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
cp "$pathwick" "$work/inst/Pathwick"
gbk=$(printf 'gbk_\xd6\xd0\xce\xc4.txt')
old=$work/old out=$work/out
mkdir -p "$old" "$out"
printf 'abc' >"$old/$gbk"
touch -d '2020-05-06 07:08:09' "$old/$gbk"

"$work/inst/Pathwick" "$old/$gbk" >"$work/pathwick.log" 2>&1 &
main=$!
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"

heard() { "$texts" "$main" 5000 >"$work/heard.txt" 2>>"$work/atspi.log" && grep -qF "$1" "$work/heard.txt"; }
wait_for 'heard "文件名称:gbk_中文.txt"' 15 || fail "the information panel does not name the file readably"
grep -qF "文件大小:3 字节" "$work/heard.txt" || fail "the information panel has no size: $(grep -F 文件大小 "$work/heard.txt")"
grep -qF "修改日期:2020" "$work/heard.txt" || grep -qF "修改日期:6 May 2020" "$work/heard.txt" ||
  fail "the information panel has no date: $(grep -F 修改日期 "$work/heard.txt")"

click_file_list() {
  timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus Pathwick"
  xdotool mousemove --window "$window" 400 96 click 1 || fail "click in the file list"
  sleep 0.3
}
open_folder() {
  timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus Pathwick"
  xdotool key --delay 50 alt+n e || fail "xdotool menu keys"
  sleep 0.3
  xdotool type --delay 5 "$1" || fail "xdotool type"
  xdotool key Return || fail "xdotool Return"
  sleep 0.5
}

click_file_list
xdotool key ctrl+c || fail "ctrl+c in Pathwick"
open_folder "$out"
click_file_list
xdotool key ctrl+v || fail "ctrl+v in Pathwick"
wait_for '[[ $(cat "$out/$gbk" 2>/dev/null) == abc ]]' 15 || fail "the copy did not arrive under the same bytes: $(ls "$out")"
[[ $(cat "$old/$gbk") == abc ]] || fail "the copy changed its source"

open_folder "$old"
click_file_list
xdotool key ctrl+alt+e || fail "ctrl+alt+e in Pathwick"
box=$("$xtool" wait-window "文件重命名" 5000 "$main") || fail "no rename box"
timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus the rename box"
xdotool key Home || fail "xdotool Home"
xdotool type --delay 5 "ok_" || fail "xdotool type"
xdotool key Return || fail "xdotool Return"
wait_for '[[ $(cat "$old/ok_gbk_中文.txt" 2>/dev/null) == abc ]]' 15 ||
  fail "the rename did not give the file its UTF-8 name: $(ls "$old")"
[[ ! -e $old/$gbk ]] || fail "the GBK name is still there"

"$xtool" close "$window"
wait_for '! kill -0 "$main" 2>/dev/null' 10 || fail "the program did not end"
wait "$main" || fail "the program failed"
main=
echo "GBK names end-to-end: read, copied and renamed"
