#!/usr/bin/env bash
# A file named in GBK bytes, as it comes from an old Windows machine, in the real program on an
# X display: the information panel reads its size and dates, a copy through the clipboard
# arrives under the same bytes, and a rename gives it a UTF-8 name that keeps its content.
# usage: gbknames_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; a screen reader's bus)
set -uo pipefail

pathwick=$1
xtool=$2
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-gbk-e2e

install_pathwick ran-before
gbk=$(printf 'gbk_\xd6\xd0\xce\xc4.txt')
old=$work/old out=$work/out
mkdir -p "$old" "$out"
printf 'abc' >"$old/$gbk"
touch -d '2020-05-06 07:08:09' "$old/$gbk"

start main "$old/$gbk"
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"

await 15 "the information panel does not name the file readably" hears "$main" "文件名称:gbk_中文.txt"
grep -qF "文件大小:3 字节" "$work/heard.txt" || fail "the information panel has no size: $(grep -F 文件大小 "$work/heard.txt")"
grep -qF "修改日期:2020" "$work/heard.txt" || grep -qF "修改日期:6 May 2020" "$work/heard.txt" ||
  fail "the information panel has no date: $(grep -F 修改日期 "$work/heard.txt")"

click_file_list
key ctrl+c
enter_address "$out"
await 15 "the typed folder is not shown" folder_shown "$main" "$out"
click_file_list
key ctrl+v
wait_for 15 file_holds "$out/$gbk" abc || fail "the copy did not arrive under the same bytes: $(ls "$out")"
file_holds "$old/$gbk" abc || fail "the copy changed its source"

enter_address "$old"
await 15 "the typed folder is not shown" folder_shown "$main" "$old"
click_file_list
key ctrl+alt+e
box=$("$xtool" wait-window "文件重命名" 5000 "$main") || fail "no rename box"
timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus the rename box"
xdotool key Home || fail "xdotool Home"
xdotool type --delay 5 "ok_" || fail "xdotool type"
xdotool key Return || fail "xdotool Return"
wait_for 15 file_holds "$old/ok_gbk_中文.txt" abc || fail "the rename did not give the file its UTF-8 name: $(ls "$old")"
[[ ! -e $old/$gbk ]] || fail "the GBK name is still there"

end_by_closing "$window" "$main"
echo "GBK names end-to-end: read, copied and renamed"
