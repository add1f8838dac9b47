#!/usr/bin/env bash
# A zip from an old Windows machine (names in GBK bytes, no UTF-8 flag) in the real program on
# an X display: Enter opens it as a folder whose names read as Chinese, and two entries copied
# with Ctrl+C and pasted with Ctrl+V into a folder arrive under their UTF-8 names.
# usage: archive_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; a screen reader's bus)
set -uo pipefail

pathwick=$1
xtool=$2
command -v bsdtar >/dev/null || { echo "bsdtar is not installed (scripts/install-deps.sh)" >&2; exit 1; }
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-archive-e2e

install_pathwick ran-before
src=$work/src files=$work/files out=$work/out
mkdir -p "$src" "$files" "$out"
report=$(printf '\xb1\xa8\xb8\xe6.txt')  # 报告.txt in GBK
budget=$(printf '\xd4\xa4\xcb\xe3.txt')  # 预算.txt in GBK
printf 'report' >"$src/$report"
printf 'budget' >"$src/$budget"
# Under the C locale libarchive's writer stores the names' bytes as they are, without the flag.
(cd "$src" && LC_ALL=C bsdtar --format zip -cf "$files/colleague.zip" "$report" "$budget") || fail "no zip made"
flags=$(od -An -tu1 -j7 -N1 "$files/colleague.zip" | tr -d ' ')
((flags & 8)) && fail "the zip's first name is flagged UTF-8"

start main "$files/colleague.zip"
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"
click_file_list
key Return

wait_for 15 hears "$main" "报告.txt" ||
  fail "the archive's names do not read as Chinese: $(grep -F .txt "$work/heard.txt" | head -5)"
grep -qF "预算.txt" "$work/heard.txt" || fail "the second name is not readable"

click_file_list
key ctrl+KP_Add
key ctrl+c
enter_address "$out"
await 15 "the typed folder is not shown" folder_shown "$main" "$out"
click_file_list
key ctrl+v
wait_for 15 file_holds "$out/报告.txt" report || fail "报告.txt did not arrive under its UTF-8 name: $(ls "$out")"
wait_for 15 file_holds "$out/预算.txt" budget || fail "预算.txt did not arrive under its UTF-8 name: $(ls "$out")"
[[ $(ls -A "$out" | wc -l) == 2 ]] || fail "more than the two files arrived: $(ls -A "$out")"

end_by_closing "$window" "$main"
echo "archive end-to-end: opened as a folder, names read, two entries copied out"
