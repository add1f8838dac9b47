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
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-folders-e2e no-bus

w=$work/w
mkdir -p "$w/data/many" "$w/scan" "$w/P/A/inner" "$w/P/S"
for file in data/d.txt data/many/m.txt scan/alert.txt P/p.txt P/A/a.txt P/S/s.txt; do echo x >"$w/$file"; done
# An installation that has run before, with an address history and a scan keyword.
install_pathwick ran-before
: >"$work/inst/Temp/Del.del"
printf '%s\r\n' "$w/data/many" "$w/P" "$w/scan" >"$work/inst/Config/Folder.lst"
printf 'alert.txt\r\n' >"$work/inst/Config/FileScanList.lst"

cd "$HOME"
start run
window=$("$xtool" wait-window "Pathwick" 10000 "$run") || fail "no main window"

keys() {
  focus_main
  xdotool key --delay 60 "$@" || fail "xdotool key $*"
}
# 文件夹 > 查看属性 (the menu's third item) must show the properties of this folder name.
properties_show() {
  keys alt+l Down Down Return
  local shown
  shown=$("$xtool" wait-window "$1 属性" 5000 "$run") || fail "文件夹 > 查看属性 did not show \"$1\" ($2)"
  "$xtool" close "$shown"
  "$xtool" wait-gone "$1 属性" 5000 || fail "the properties window stayed"
}
deleted() { wait_for 5 test ! -e "$1" || fail "$1 was not deleted"; }

enter_address "$w/data"
properties_show data "an address that starts a longer history entry"

enter_address "$w/scan"
scan=$("$xtool" wait-window "文件扫描" 5000 "$run") || fail "no scan window"
"$xtool" close "$scan"
"$xtool" wait-gone "文件扫描" 5000 || fail "the scan window stayed or came again"
"$xtool" wait-window "文件扫描" 1500 "$run" >/dev/null && fail "a second scan window for one Enter"

enter_address "$w/P"
# A click into the folder list's empty lower part gives it the focus; Down highlights the
# first subfolder.
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --sync $((X + 40)) $((Y + HEIGHT * 3 / 4)) click 1 || fail "xdotool click"
keys Down ctrl+Delete
answer "文件夹删除" "$run"
deleted "$w/P/A"
properties_show P "after deleting a subfolder"

keys Down ctrl+shift+Delete
answer "安全删除" "$run"
answer "安全删除" "$run"
deleted "$w/P/S"
answer "安全删除" "$run"
properties_show P "after securely deleting a subfolder"

keys ctrl+Delete
answer "文件夹删除" "$run"
deleted "$w/P"
properties_show w "after deleting the open folder"

end_by_closing "$window" "$run"
echo "folder end-to-end: typed addresses, one scan per Enter, folder commands after deletes"
