#!/usr/bin/env bash
# Files offered by another X program (tests/support/xpeer.cpp) reach the real window through
# the real protocols: a folder dragged onto the file list and dropped without keys is copied
# whole; files put on the clipboard and pasted onto names already there ask the clash question
# once, when 跳过 is chosen with "以后的重名文件都这样处理", and the log's closing line counts what
# was copied and what was skipped.
# usage: peer_e2e.sh PATHWICK XTOOL XPEER   (DISPLAY: a private X server)
set -uo pipefail

pathwick=$1
xtool=$2
xpeer=$(realpath "$3")
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-peer-e2e no-bus
e2e_report() {
  [[ -n ${window:-} ]] && "$xtool" shot "$window" "$work/pathwick.png" 2>/dev/null
  local out
  for out in "$work"/peer-*.out; do
    [[ -e $out ]] && { echo "--- $out" >&2; cat "$out" >&2; }
  done
}

install_pathwick
ours=$work/这边 theirs=$work/那边
mkdir -p "$ours" "$theirs/相册/内层"
echo old1 >"$ours/同名1.txt"
echo old2 >"$ours/同名2.txt"
echo new1 >"$theirs/同名1.txt"
echo new2 >"$theirs/同名2.txt"
echo fresh >"$theirs/新来的.txt"
echo one >"$theirs/相册/1.txt"
echo two >"$theirs/相册/内层/2.txt"
file_log=$work/inst/Log/File.log

# The restored defaults write the file log.
first_start
start main "$ours/同名1.txt"
close_tips "$main"
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"

# ---- A folder dragged from the other program and dropped with no key held ---------------------
"$xpeer" drag 880 680 "$theirs/相册" >"$work/peer-drag.out" 2>&1 &
pids+=($!)
dragger=$!
wait_for 10 grep -q '^shown' "$work/peer-drag.out" || fail "the dragging program showed no window"
source_window=$("$xtool" wait-window "pw_xpeer drag" 5000 "$dragger") || fail "no window to drag from"
xdotool mousemove --sync --window "$source_window" 30 30 mousedown 1 || fail "press in the drag source"
# The pointer goes on moving over the file list until the list takes the drag.
x=380
over_file_list() {
  x=$((x == 380 ? 420 : 380))
  xdotool mousemove --window "$window" "$x" 160 || return 1
  grep -q '^accepted copy' "$work/peer-drag.out"
}
wait_for 10 over_file_list || { xdotool mouseup 1; fail "the file list did not take the drag"; }
xdotool mouseup 1 || fail "release over the file list"
wait_for 10 grep -q '^dropped copy' "$work/peer-drag.out" || fail "the drop did not end as a copy"
wait_for 15 file_holds "$ours/相册/内层/2.txt" two || fail "the dropped folder was not copied"
file_holds "$ours/相册/1.txt" one || fail "the dropped folder was not copied whole"
file_holds "$theirs/相册/内层/2.txt" two || fail "the drop took the other program's folder away"
wait_for 5 grep -q "完成 拖拽复制. (完成 1 个,跳过 0 个,失败 0 个)" "$file_log" ||
  fail "the log does not count the dropped folder"

# ---- Files on the clipboard pasted onto names already there ---------------------------------
"$xpeer" clipboard copy "$theirs/同名1.txt" "$theirs/新来的.txt" "$theirs/同名2.txt" \
  >"$work/peer-clipboard.out" 2>&1 &
pids+=($!)
offerer=$!
wait_for 10 grep -q '^offered' "$work/peer-clipboard.out" || fail "the other program did not take the clipboard"
click_file_list
key ctrl+v
box=$("$xtool" wait-window "粘贴" 10000 "$main") || fail "no clash question"
timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus the clash question"
# From 确定, which has the focus: past 跳过, 自动改名 and 取消 to the check box, tick it, back to 跳过.
key Tab Tab Tab Tab space shift+Tab shift+Tab shift+Tab space
# A second question would hold the paste, and its closing line would never come.
wait_for 15 grep -q "成功 粘贴复制到 $ours (完成 1 个,跳过 2 个,失败 0 个)" "$file_log" ||
  fail "the paste did not end with one copied and two skipped"
"$xtool" wait-window "粘贴" 0 "$main" >/dev/null 2>&1 && fail "a clash question is still up"
file_holds "$ours/新来的.txt" fresh || fail "the file without a clash was not pasted"
file_holds "$ours/同名1.txt" old1 || fail "a skipped clash replaced the file there"
file_holds "$ours/同名2.txt" old2 || fail "the answer for all later clashes was not kept"
[[ -e "$ours/同名1 (2).txt" || -e "$ours/同名2 (2).txt" ]] && fail "a skipped clash was renamed instead"

end_by_closing "$window" "$main"
# The other program stays until it is ended, as a file manager would.
kill "$dragger" "$offerer" 2>/dev/null
wait "$dragger" "$offerer" 2>/dev/null
echo "peer end-to-end: the dragged folder was copied, and one answer skipped both clashes"
