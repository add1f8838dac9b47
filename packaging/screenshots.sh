#!/usr/bin/env bash
# Takes the screenshots the AppStream metadata names, from the real main window on a private
# X server with a window manager drawing its frame, into packaging/screenshots/.
#   packaging/screenshots.sh [BUILD_DIR]   (build/ unless given; needs its pw_ui_shots)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$(cd "${1:-$root/build}" && pwd)
shots="$build/tests/support/pw_ui_shots"
[[ -x $shots ]] || { echo "no $shots: build the pw_ui_shots target first" >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is needed to draw the window frame" >&2; exit 1; }
out=$(mktemp -d "${TMPDIR:-/tmp}/pw-shots.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The window manager runs beside the program on the same private server; a fixed size and
# locale so that the pictures do not depend on who takes them.
PW_XVFB_SCREEN=1280x800x24 "$root/tests/support/xvfb_run.sh" bash -c '
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  sleep 1
  LANG=C.UTF-8 QT_QPA_PLATFORM=xcb "$0" "$1" >/dev/null
  status=$?
  kill $wm 2>/dev/null
  exit $status' "$shots" "$out"

for pair in main.png:main-window.png main-attributes.png:attributes.png; do
  from=${pair%%:*} to=${pair##*:}
  [[ -s $out/$from ]] || { echo "no $from was taken" >&2; exit 1; }
  cp "$out/$from" "$here/screenshots/$to"
  echo "$here/screenshots/$to"
done
