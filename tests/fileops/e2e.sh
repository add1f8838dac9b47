#!/usr/bin/env bash
# The real program on an X display: a folder that holds a read-only file is not deleted.
# The user opens it, chooses 文件夹 › 删除 and confirms; the error box tells why, the log has
# the failure line, and the folder is whole. The program runs as whoever runs the tests,
# root included, whom the kernel would let delete the file.
# usage: e2e.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-fileops-e2e no-bus

install_pathwick
folder=$work/docs/资料
mkdir -p "$folder/内层"
echo plain >"$folder/plain.txt"
echo keep >"$folder/内层/只读.txt"
chmod a-w "$folder/内层/只读.txt"
before=$(cd "$folder" && find . | sort)

cd "$HOME"
first_start
# The command line opens the file's folder, which the folder list then highlights.
start run "$folder/plain.txt"
close_tips "$run"
window=$("$xtool" wait-window "Pathwick" 10000 "$run") || fail "no main window"
focus_main
# 文件夹(&L) > 删除(&D)...
xdotool key --delay 50 alt+l d || fail "xdotool menu keys"
answer "文件夹删除" "$run"
answer "错误" "$run"
end_by_closing "$window" "$run"

[[ $(cd "$folder" 2>/dev/null && find . | sort) == "$before" ]] || fail "the folder is not whole"
[[ $(cat "$folder/内层/只读.txt") == keep ]] || fail "the read-only file changed"
grep -q "失败 文件夹删除 .*只读: $folder/内层/只读.txt" "$work/inst/Log/File.log" 2>/dev/null ||
  fail "no failure line in the file log"
grep -q "成功 文件夹删除" "$work/inst/Log/File.log" && fail "the delete was logged as done"
echo "file operations end-to-end: the folder with a read-only file stayed"
