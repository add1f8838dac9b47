#!/usr/bin/env bash
# The window tour (windowtour.cpp) on a screen of one size at one scale, under a window manager.
# usage: windowtour_e2e.sh SCALE WIDTHxHEIGHT light|dark|bus TOUR_BINARY OUT_FOLDER
# "bus" runs it in the light palette on a screen reader's bus, so the names are checked too.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [[ -z ${DISPLAY:-} || -z ${PW_TOUR_INNER:-} ]]; then
  export QT_SCALE_FACTOR=$1 PW_XVFB_SCREEN=$2x24 PW_TOUR_INNER=1
  exec "$here/../support/xvfb_run.sh" "$0" "$@"
fi
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-deps.sh)" >&2; exit 1; }
mode=$3 tour=$4 out=$5
wm_home=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-tour.XXXXXX")
HOME=$wm_home openbox --sm-disable >"$wm_home/wm.log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null; rm -rf "$wm_home"' EXIT
# shellcheck source=../support/e2e_lib.sh
source "$here/../support/e2e_lib.sh"
wait_for 20 window_manager_up || { echo "the window manager did not start" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
case $mode in
  bus) "$here/../support/a11y_bus_run.sh" "$tour" "$out" ;;
  dark) HOME=$wm_home XDG_RUNTIME_DIR=$wm_home "$tour" "$out" dark ;;
  *) HOME=$wm_home XDG_RUNTIME_DIR=$wm_home "$tour" "$out" ;;
esac
