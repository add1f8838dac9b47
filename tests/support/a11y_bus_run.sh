#!/usr/bin/env bash
# Runs a command with a screen reader's bus: a private session bus with the accessibility
# bus launcher on it, and Qt's bridge switched on as a screen reader would switch it on.
# usage: a11y_bus_run.sh COMMAND... (DISPLAY: a private X server)
set -uo pipefail
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || { echo "at-spi2-core is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-a11y.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 PW_ACCESSIBILITY_BUS=1 QT_QPA_PLATFORM=xcb
PW_E2E_LIB=$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh dbus-run-session -- bash -c '
  source "$PW_E2E_LIB"
  "$0" --launch-immediately & launcher=$!
  a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"
  }
  wait_for 5 a11y_bus_up
  "$@"; status=$?
  kill $launcher 2>/dev/null
  exit $status' "$launcher" "$@"
