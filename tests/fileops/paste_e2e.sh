#!/usr/bin/env bash
# Paste from other programs in the real window: an X program offers two files as a URI list
# whose names are taken here; the clash question's 自动改名 with "以后的重名文件都这样处理" answers
# both. Then a folder it offers is copied whole.
# usage: paste_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server)
set -uo pipefail

pathwick=$1
xtool=$2
command -v xclip >/dev/null || { echo "xclip is not installed (scripts/install-deps.sh)" >&2; exit 1; }
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-paste-e2e
e2e_report() { [[ -n ${window:-} ]] && "$xtool" shot "$window" "$work/pathwick.png" 2>/dev/null; }

install_pathwick
ours=$work/这边 theirs=$work/那边
mkdir -p "$ours" "$theirs/相册/内层"
echo old1 >"$ours/同名1.txt"
echo old2 >"$ours/同名2.txt"
echo new1 >"$theirs/同名1.txt"
echo new2 >"$theirs/同名2.txt"
echo one >"$theirs/相册/1.txt"
echo two >"$theirs/相册/内层/2.txt"

# The restored defaults write the file log.
first_start
start main "$ours/同名1.txt"
close_tips "$main"
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"

offer_uris "$theirs/同名1.txt" "$theirs/同名2.txt"
click_file_list
key ctrl+v
box=$("$xtool" wait-window "粘贴" 10000 "$main") || fail "no clash question"
timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus the clash question"
# From 确定, which has the focus: past 跳过, 自动改名 and 取消 to the check box, tick it, back to 自动改名.
key Tab Tab Tab Tab space shift+Tab shift+Tab space
wait_for 15 file_holds "$ours/同名2 (2).txt" new2 || fail "the answer for all later clashes was not kept"
file_holds "$ours/同名1 (2).txt" new1 || fail "the first clash was not renamed"
file_holds "$ours/同名1.txt" old1 || fail "a file there was replaced"
file_holds "$ours/同名2.txt" old2 || fail "a file there was replaced"
wait_for 5 grep -q "成功 粘贴复制到 $ours (完成 2 个,跳过 0 个,失败 0 个)" "$work/inst/Log/File.log" ||
  fail "the log does not count the renamed copies"

# A folder offered by another program arrives whole, and the program closes normally.
offer_uris "$theirs/相册"
click_file_list
key ctrl+v
wait_for 15 file_holds "$ours/相册/内层/2.txt" two || fail "the folder was not pasted"
file_holds "$ours/相册/1.txt" one || fail "the folder was not pasted whole"
file_holds "$theirs/相册/1.txt" one || fail "the paste took the other program's folder away"
end_by_closing "$window" "$main"
echo "paste end-to-end: the clash question renamed both, and the folder arrived whole"
