#!/usr/bin/env bash
# The real program on an X display: a folder that holds a read-only file is not deleted.
# The user opens it, chooses 文件夹 › 删除 and confirms; the error box tells why, the log has
# the failure line, and the folder is whole. The program runs as whoever runs the tests,
# root included, whom the kernel would let delete the file.
# usage: e2e.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-fileops-e2e.XXXXXX")
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  wait 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$work/run.log" >&2
  for log in "$work"/inst/Log/*.log; do [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}
# answer TITLE: the message box of the program with that title gets Return.
answer() {
  local box
  box=$("$xtool" wait-window "$1" 10000 "$pid") || fail "no \"$1\" box"
  timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus \"$1\""
  xdotool key --delay 0 Return || fail "xdotool key Return"
  # The next box may carry the same title: wait until this one is no longer the one shown.
  local deadline=$((SECONDS + 5))
  while [[ $("$xtool" wait-window "$1" 0 "$pid" 2>/dev/null) == "$box" ]]; do
    ((SECONDS <= deadline)) || fail "\"$1\" box stayed"
    sleep 0.02
  done
}

# shellcheck source=../support/privatehome.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/privatehome.sh"
use_private_home "$work"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

mkdir -p "$work/inst"
cp "$pathwick" "$work/inst/Pathwick"
folder=$work/docs/资料
mkdir -p "$folder/内层"
echo plain >"$folder/plain.txt"
echo keep >"$folder/内层/只读.txt"
chmod a-w "$folder/内层/只读.txt"
before=$(cd "$folder" && find . | sort)

cd "$HOME"
# A first start in the empty installation restores the default settings, which write the
# file log; the tips window greets every later start.
"$work/inst/Pathwick" >"$work/run.log" 2>&1 &
pid=$!
# Boxes about the missing folders and settings, where the start shows them, get Return.
deadline=$((SECONDS + 20))
until window=$("$xtool" wait-window "Pathwick" 0 "$pid" 2>/dev/null); do
  ((SECONDS <= deadline)) || fail "no main window at the first start"
  for title in 错误 配置 还原设置; do
    if box=$("$xtool" wait-window "$title" 0 "$pid" 2>/dev/null); then
      timeout 5 xdotool windowfocus --sync "$box" && xdotool key --delay 0 Return
      sleep 0.2
    fi
  done
  sleep 0.05
done
"$xtool" close "$window"
wait "$pid" || fail "the first start failed"
# The command line opens the file's folder, which the folder list then highlights.
"$work/inst/Pathwick" "$folder/plain.txt" >>"$work/run.log" 2>&1 &
pid=$!
tips=$("$xtool" wait-window "漫游 Pathwick" 10000 "$pid") || fail "no tips window"
"$xtool" close "$tips"
"$xtool" wait-gone "漫游 Pathwick" 5000 || fail "the tips window stayed"
window=$("$xtool" wait-window "Pathwick" 10000 "$pid") || fail "no main window"
timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"
# 文件夹(&L) > 删除(&D)...
xdotool key --delay 50 alt+l d || fail "xdotool menu keys"
answer "文件夹删除"
answer "错误"
"$xtool" close "$window"
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null; do
  ((SECONDS <= deadline)) || fail "the program did not end"
  sleep 0.05
done
wait "$pid" || fail "the program failed"
pid=

[[ $(cd "$folder" 2>/dev/null && find . | sort) == "$before" ]] || fail "the folder is not whole"
[[ $(cat "$folder/内层/只读.txt") == keep ]] || fail "the read-only file changed"
grep -q "失败 文件夹删除 .*只读: $folder/内层/只读.txt" "$work/inst/Log/File.log" 2>/dev/null ||
  fail "no failure line in the file log"
grep -q "成功 文件夹删除" "$work/inst/Log/File.log" && fail "the delete was logged as done"
echo "file operations end-to-end: the folder with a read-only file stayed"
