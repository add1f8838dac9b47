#!/usr/bin/env bash
# Runs the window placement tests under a window manager, so that windows get the frame
# and title bar a user sees. usage: placement_e2e.sh TEST_BINARY (DISPLAY: a private X server)
set -uo pipefail
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-placement.XXXXXX")
wm=
cleanup() {
  [[ -n $wm ]] && kill "$wm" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
# The manager is up once it has claimed the screen's selection.
for ((i = 0; i < 1000; i++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.02
done
QT_QPA_PLATFORM=xcb "$1"
