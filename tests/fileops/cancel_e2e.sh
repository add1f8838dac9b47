#!/usr/bin/env bash
# The real program on an X display: a big file pasted beside itself is copied beside the
# window; the progress box appears, its 取消 button stops the copy, and the disk holds the
# source whole and no part of the copy. The window stays usable and closes normally.
# usage: cancel_e2e.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
command -v xclip >/dev/null || { echo "xclip is not installed (scripts/install-deps.sh)" >&2; exit 1; }
e2e_begin pathwick-cancel-e2e no-bus
e2e_report() { ls -la "$folder" >&2; }

install_pathwick
folder=$work/大文件
mkdir -p "$folder"
# Holes read as zeros: the copy writes every byte, which takes seconds, while the source
# costs no disk.
truncate -s 6G "$folder/big.bin"
printf 'head' | dd of="$folder/big.bin" conv=notrunc status=none
size=$(stat -c %s "$folder/big.bin")

cd "$HOME"
first_start
start run "$folder/big.bin"
close_tips "$run"
window=$("$xtool" wait-window "Pathwick" 10000 "$run") || fail "no main window"
click_file_list
key ctrl+c
await_clipboard_offers "$folder/big.bin" "the copy did not put the file on the clipboard"
# Pasted where it is: a numbered copy beside it.
key ctrl+v
box=$("$xtool" wait-window "复制文件" 10000 "$run") || fail "no progress box"
eval "$(xdotool getwindowgeometry --shell "$box")"
# The 取消 button: centred under the text, at the foot of the box.
xdotool mousemove --window "$box" $((WIDTH / 2)) $((HEIGHT - 18)) click 1 || fail "click on 取消"
"$xtool" wait-gone "复制文件" 5000 || fail "the progress box stayed after 取消"

grep -q "取消 粘贴 已复制 0/1 个项目" "$work/inst/Log/File.log" 2>/dev/null || fail "no cancel line in the file log"
grep -q "成功 粘贴" "$work/inst/Log/File.log" && fail "the paste was logged as done"
[[ $(ls -A "$folder") == big.bin ]] || fail "something of the copy is left"
[[ $(stat -c %s "$folder/big.bin") == "$size" && $(head -c 4 "$folder/big.bin") == head ]] ||
  fail "the source changed"

end_by_closing "$window" "$run"
echo "cancel end-to-end: the copy stopped at 取消 and left only the whole source"
