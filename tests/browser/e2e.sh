#!/usr/bin/env bash
# The real program on an X display: the user types a folder into the address box and the
# file list shows that folder's files (the first one becomes the current file, which the
# shutdown keeps as LastFile), and the typed text joins the address history.
# usage: e2e.sh PATHWICK XTOOL [SCREENSHOT]   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$(realpath "$1")
xtool=$(realpath "$2")
shot=${3:-}
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-browser-e2e.XXXXXX")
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

# An installation that has run before (its folders exist), so no first-start messages.
mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
cp "$pathwick" "$work/inst/Pathwick"
docs=$work/docs
mkdir -p "$docs/sub"
for name in notes.txt Alpha.txt zeta.dat; do : >"$docs/$name"; done

cd "$HOME"
"$work/inst/Pathwick" >"$work/run.log" 2>&1 &
pid=$!
window=$("$xtool" wait-window "Pathwick" 10000 "$pid") || fail "no main window"
timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"
# 导航(&N) > 编辑路径(&E) puts the focus into the address box with its text selected.
xdotool key --delay 50 alt+n e || fail "xdotool menu keys"
sleep 0.3
xdotool type --delay 5 "$docs" || fail "xdotool type"
xdotool key Return || fail "xdotool Return"
sleep 1.5
[[ -n $shot ]] && "$xtool" shot "$window" "$shot"
"$xtool" close "$window"
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null; do
  ((SECONDS <= deadline)) || fail "the program did not end"
  sleep 0.05
done
wait "$pid" || fail "the program failed"
pid=

# LastFile: the text field after fifteen fields (a text, a flag, a text, three flags, four
# texts, five flags); a text is a 16-bit length and its bytes.
last_file() {
  local file=$work/inst/Config/Config.cfg offset=0 field length
  for field in t f t f f f t t t t f f f f f; do
    if [[ $field == t ]]; then
      length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$file" | tr -d ' ')
      offset=$((offset + 2 + length))
    else
      offset=$((offset + 2))
    fi
  done
  length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$file" | tr -d ' ')
  dd if="$file" bs=1 skip=$((offset + 2)) count="$length" status=none
}
[[ $(last_file) == "$docs/Alpha.txt" ]] || fail "current file after typing the folder: '$(last_file)'"
grep -qxF "$docs" <(tr -d '\r' <"$work/inst/Config/Folder.lst") || fail "the typed folder is not in the address history"
echo "browser end-to-end: the typed folder was shown"
