#!/usr/bin/env bash
# Runs the window placement tests under a window manager, so that windows get the frame
# and title bar a user sees. usage: placement_e2e.sh TEST_BINARY (DISPLAY: a private X server)
set -uo pipefail
command -v openbox >/dev/null || { echo "openbox is not installed (scripts/install-deps.sh)" >&2; exit 1; }
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-placement no-bus

openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
# The manager is up once it has claimed the screen's selection.
for ((i = 0; i < 1000; i++)); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.02
done
QT_QPA_PLATFORM=xcb "$1"
