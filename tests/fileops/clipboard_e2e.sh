#!/usr/bin/env bash
# Files travel through the desktop's clipboard between Pathwick and other programs: copied in
# Pathwick and pasted in pcmanfm-qt, then offered by another X program and pasted in Pathwick.
# usage: clipboard_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; a private session bus)
set -uo pipefail

pathwick=$1
xtool=$2
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }
for tool in pcmanfm-qt xclip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-clipboard-e2e.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [[ -n ${window:-} ]] && "$xtool" shot "$window" "$work/pathwick.png" 2>/dev/null
  for log in "$work"/*.log "$work"/inst/Log/File.log; do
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
# GIO's daemons and FUSE mount would outlive the private session bus: local files only.
export GIO_USE_VFS=local GIO_USE_VOLUME_MONITOR=unix GVFS_DISABLE_FUSE=1

mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
cp "$pathwick" "$work/inst/Pathwick"
ours=$work/这边 theirs=$work/那边
mkdir -p "$ours" "$theirs"
echo from-pathwick >"$ours/我的 文件.txt"
echo from-peer >"$theirs/their file.txt"

"$work/inst/Pathwick" "$ours/我的 文件.txt" >"$work/pathwick.log" 2>&1 &
pids+=($!)
main=$!
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"
# The file list, first row: the file the command line named.
click_file_list() {
  timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus Pathwick"
  xdotool mousemove --window "$window" 400 96 click 1 || fail "click in the file list"
  sleep 0.3
}
click_file_list
xdotool key ctrl+c || fail "ctrl+c in Pathwick"

pcmanfm-qt "$theirs" >"$work/peer.log" 2>&1 &
pids+=($!)
peer=$!
peer_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$peer" | head -n1) || fail "no pcmanfm-qt window"
sleep 1
timeout 5 xdotool windowfocus --sync "$peer_window" || fail "could not focus pcmanfm-qt"
xdotool key ctrl+v || fail "ctrl+v in pcmanfm-qt"
wait_for '[[ $(cat "$theirs/我的 文件.txt" 2>/dev/null) == from-pathwick ]]' 15 ||
  fail "pcmanfm-qt did not paste what Pathwick copied"

# The other way: another X program offers a file as a URI list (pcmanfm-qt's own copy
# command cannot be reached by keys on a display without a window manager), and it is pasted.
xdotool windowunmap --sync "$peer_window" || fail "could not hide pcmanfm-qt"
printf '%s\r\n' "$(python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$theirs/their file.txt")" |
  xclip -selection clipboard -t text/uri-list -loops 1 &
pids+=($!)
sleep 0.5
click_file_list
xdotool key ctrl+v || fail "ctrl+v in Pathwick"
wait_for '[[ $(cat "$ours/their file.txt" 2>/dev/null) == from-peer ]]' 15 ||
  fail "Pathwick did not paste what the other program offered"
[[ $(cat "$theirs/their file.txt") == from-peer ]] || fail "the copy took the peer's file away"
echo "clipboard end-to-end: both ways passed"
