#!/usr/bin/env bash
# The real program on an X display: the user types a folder into the address box and the
# file list shows that folder's files (the first one becomes the current file, which the
# shutdown keeps as LastFile), and the typed text joins the address history.
# usage: e2e.sh PATHWICK XTOOL [SCREENSHOT]   (DISPLAY: a private X server; under a11y_bus_run.sh)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
shot=${3:-}
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-browser-e2e

install_pathwick ran-before
docs=$work/docs
mkdir -p "$docs/sub"
for name in notes.txt Alpha.txt zeta.dat; do : >"$docs/$name"; done

cd "$HOME"
start run
window=$("$xtool" wait-window "Pathwick" 10000 "$run") || fail "no main window"
enter_address "$docs"
await 15 "the typed folder is not shown with its first file current" hears "$run" "文件名称:Alpha.txt"
[[ -n $shot ]] && "$xtool" shot "$window" "$shot"
end_by_closing "$window" "$run"

[[ $(last_file) == "$docs/Alpha.txt" ]] || fail "current file after typing the folder: '$(last_file)'"
grep -qxF "$docs" <(tr -d '\r' <"$work/inst/Config/Folder.lst") || fail "the typed folder is not in the address history"
echo "browser end-to-end: the typed folder was shown"
