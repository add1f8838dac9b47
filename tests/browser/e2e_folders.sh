#!/usr/bin/env bash
# The real program on an X display, driven by keys as a user would:
# - an address that is the start of a longer history entry opens what was typed;
# - Enter on an address from the history with a scan alert there shows one scan window;
# - after deleting a subfolder, securely deleting one, and deleting the open folder itself,
#   文件夹 > 查看属性 names the open folder, never the root at the top of the folder list.
# usage: e2e_folders.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-folders-e2e.XXXXXX")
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
  exit 1
}

# shellcheck source=../support/privatehome.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/privatehome.sh"
use_private_home "$work"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

w=$work/w
mkdir -p "$w/data/many" "$w/scan" "$w/P/A/inner" "$w/P/S"
for file in data/d.txt data/many/m.txt scan/alert.txt P/p.txt P/A/a.txt P/S/s.txt; do echo x >"$w/$file"; done
# An installation that has run before, with an address history and a scan keyword.
mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
: >"$work/inst/Temp/Del.del"
printf '%s\r\n' "$w/data/many" "$w/P" "$w/scan" >"$work/inst/Config/Folder.lst"
printf 'alert.txt\r\n' >"$work/inst/Config/FileScanList.lst"
cp "$pathwick" "$work/inst/Pathwick"

cd "$HOME"
"$work/inst/Pathwick" >"$work/run.log" 2>&1 &
pid=$!
window=$("$xtool" wait-window "Pathwick" 10000 "$pid") || fail "no main window"

keys() {
  timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"
  xdotool key --delay 60 "$@" || fail "xdotool key $*"
}
# 导航 > 编辑路径 selects the address box's text; the typed address replaces it.
enter_address() {
  keys alt+n e
  xdotool type --delay 5 "$1" || fail "xdotool type"
  sleep 0.3
  xdotool key Return || fail "xdotool Return"
}
# answer TITLE: the box with that title gets Return (its default button).
answer() {
  local box
  box=$("$xtool" wait-window "$1" 5000 "$pid") || fail "no \"$1\" box"
  timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus \"$1\""
  xdotool key Return || fail "xdotool Return"
  local deadline=$((SECONDS + 5))
  while [[ $("$xtool" wait-window "$1" 0 "$pid" 2>/dev/null) == "$box" ]]; do
    ((SECONDS <= deadline)) || fail "\"$1\" box stayed"
    sleep 0.02
  done
}
# 文件夹 > 查看属性 (the menu's third item) must show the properties of this folder name.
properties_show() {
  keys alt+l Down Down Return
  local shown
  shown=$("$xtool" wait-window "$1 属性" 5000 "$pid") || fail "文件夹 > 查看属性 did not show \"$1\" ($2)"
  "$xtool" close "$shown"
  "$xtool" wait-gone "$1 属性" 5000 || fail "the properties window stayed"
}
gone() {
  local deadline=$((SECONDS + 5))
  while [[ -e $1 ]]; do
    ((SECONDS <= deadline)) || fail "$1 was not deleted"
    sleep 0.05
  done
}

enter_address "$w/data"
properties_show data "an address that starts a longer history entry"

enter_address "$w/scan"
scan=$("$xtool" wait-window "文件扫描" 5000 "$pid") || fail "no scan window"
"$xtool" close "$scan"
"$xtool" wait-gone "文件扫描" 5000 || fail "the scan window stayed or came again"
"$xtool" wait-window "文件扫描" 1500 "$pid" >/dev/null && fail "a second scan window for one Enter"

enter_address "$w/P"
# A click into the folder list's empty lower part gives it the focus; Down highlights the
# first subfolder.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 40)) $((Y + HEIGHT * 3 / 4)) click 1 || fail "xdotool click"
keys Down ctrl+Delete
answer "文件夹删除"
gone "$w/P/A"
properties_show P "after deleting a subfolder"

keys Down ctrl+shift+Delete
answer "安全删除"
answer "安全删除"
gone "$w/P/S"
answer "安全删除"
properties_show P "after securely deleting a subfolder"

keys ctrl+Delete
answer "文件夹删除"
gone "$w/P"
properties_show w "after deleting the open folder"

"$xtool" close "$window"
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null; do
  ((SECONDS <= deadline)) || fail "the program did not end"
  sleep 0.05
done
wait "$pid" || fail "the program failed"
pid=
echo "folder end-to-end: typed addresses, one scan per Enter, folder commands after deletes"
