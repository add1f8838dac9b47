#!/usr/bin/env bash
# The window geometry tests on a 1280x900 screen under a window manager, at one scale.
# usage: screenfit_e2e.sh SCALE TEST_BINARY
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export QT_SCALE_FACTOR=$1 PW_XVFB_SCREEN=1280x900x24
exec "$here/../support/xvfb_run.sh" "$here/../viewer/placement_e2e.sh" "$2"
