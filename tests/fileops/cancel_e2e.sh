#!/usr/bin/env bash
# The real program on an X display: a big file pasted beside itself is copied beside the
# window; the progress box appears, its 取消 button stops the copy, and the disk holds the
# source whole and no part of the copy. The window stays usable and closes normally.
# usage: cancel_e2e.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-cancel-e2e.XXXXXX")
pid=
cleanup() {
  [[ -n $pid ]] && kill -9 "$pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  cat "$work/run.log" >&2
  ls -la "$folder" >&2
  for log in "$work"/inst/Log/*.log; do [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }; done
  exit 1
}

# shellcheck source=../support/privatehome.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/privatehome.sh"
use_private_home "$work"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

mkdir -p "$work/inst"
cp "$pathwick" "$work/inst/Pathwick"
folder=$work/大文件
mkdir -p "$folder"
# Holes read as zeros: the copy writes every byte, which takes seconds, while the source
# costs no disk.
truncate -s 6G "$folder/big.bin"
printf 'head' | dd of="$folder/big.bin" conv=notrunc status=none
size=$(stat -c %s "$folder/big.bin")

cd "$HOME"
# A first start in the empty installation restores the default settings, which write the
# file log; the tips window greets every later start.
"$work/inst/Pathwick" >"$work/run.log" 2>&1 &
pid=$!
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
"$work/inst/Pathwick" "$folder/big.bin" >>"$work/run.log" 2>&1 &
pid=$!
tips=$("$xtool" wait-window "漫游 Pathwick" 10000 "$pid") || fail "no tips window"
"$xtool" close "$tips"
"$xtool" wait-gone "漫游 Pathwick" 5000 || fail "the tips window stayed"
window=$("$xtool" wait-window "Pathwick" 10000 "$pid") || fail "no main window"
timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"
# The file list, first row: the file the command line named.
xdotool mousemove --window "$window" 400 96 click 1 || fail "click in the file list"
sleep 0.3
xdotool key ctrl+c || fail "ctrl+c"
sleep 0.2
# Pasted where it is: a numbered copy beside it.
xdotool key ctrl+v || fail "ctrl+v"
box=$("$xtool" wait-window "复制文件" 10000 "$pid") || fail "no progress box"
eval "$(xdotool getwindowgeometry --shell "$box")"
# The 取消 button: centred under the text, at the foot of the box.
xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 18)) click 1 || fail "click on 取消"
"$xtool" wait-gone "复制文件" 5000 || fail "the progress box stayed after 取消"

grep -q "取消 粘贴 已复制 0/1 个项目" "$work/inst/Log/File.log" 2>/dev/null || fail "no cancel line in the file log"
grep -q "成功 粘贴" "$work/inst/Log/File.log" && fail "the paste was logged as done"
[[ $(ls -A "$folder") == big.bin ]] || fail "something of the copy is left"
[[ $(stat -c %s "$folder/big.bin") == "$size" && $(head -c 4 "$folder/big.bin") == head ]] ||
  fail "the source changed"

"$xtool" close "$window"
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null; do
  ((SECONDS <= deadline)) || fail "the program did not end"
  sleep 0.05
done
wait "$pid" || fail "the program failed"
pid=
echo "cancel end-to-end: the copy stopped at 取消 and left only the whole source"
