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
await 20 "the window manager did not start" window_manager_up
QT_QPA_PLATFORM=xcb "$1"
