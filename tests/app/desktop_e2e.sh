#!/usr/bin/env bash
# The real program as the desktop meets it: --help and --version with no display, an unknown
# option refused, "show in folder" through org.freedesktop.FileManager1 on a private session
# bus, and TERM while a box waits for an answer (the box is cancelled, the shutdown runs).
# usage: desktop_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; DBUS_SESSION_BUS_ADDRESS:
# a private bus, as dbus-run-session gives)
set -uo pipefail

pathwick=$1
xtool=$2
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus" >&2; exit 1; }
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-desktop-e2e

install_pathwick ran-before
docs=$work/docs
mkdir -p "$docs/sub"
: >"$docs/a.txt"
: >"$docs/sub/b.txt"
: >"$docs/sub/c.txt"

# --help and --version answer at once with no display and start no window.
help=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 5 "$work/inst/Pathwick" --help) || fail "--help failed"
[[ $help == *"用法: pathwick"* ]] || fail "--help printed: $help"
version=$(env -u DISPLAY timeout 5 "$work/inst/Pathwick" --version) || fail "--version failed"
[[ $version =~ ^Pathwick\ 1\.1\ Beta\ \(Build\ [0-9]+\)$ ]] || fail "--version printed: $version"
env -u DISPLAY timeout 5 "$work/inst/Pathwick" --no-such-option 2>"$work/option.err" >/dev/null
[[ $? == 2 ]] || fail "an unknown option did not fail with 2"
grep -q -- '--no-such-option' "$work/option.err" || fail "no message for the unknown option"
[[ -e $work/inst/Log/System.log ]] && fail "the command-line answers started the program"

# The desktop's "show in folder": the folder opens with the item current.
start main "$docs/a.txt"
window=$("$xtool" wait-window "Pathwick" 10000 "$main") || fail "no main window"
for ((i = 0; i < 250; i++)); do
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.FileManager1 2>/dev/null | grep -q 'boolean true' && break
  sleep 0.02
done
dbus-send --session --print-reply --dest=org.freedesktop.FileManager1 /org/freedesktop/FileManager1 \
  org.freedesktop.FileManager1.ShowItems "array:string:file://$docs/sub/c.txt" string: >/dev/null ||
  fail "ShowItems was not answered"

# TERM while the folder delete asks: the question is cancelled (nothing deleted), the shutdown runs.
focus_main
# 文件夹(&L) > 删除(&D)...
xdotool key --delay 50 alt+l d || fail "xdotool menu keys"
"$xtool" wait-window "文件夹删除" 10000 "$main" >/dev/null || fail "no folder delete question"
kill -TERM "$main"
wait_for 2 gone "$main" || fail "TERM with a question open did not end the program"
wait "$main" || fail "the program did not end normally"
[[ -d $docs/sub ]] || fail "the folder was deleted"
[[ $(right_exit) == -1 ]] || fail "RightExit is not true after TERM"
[[ $(last_log_line) == *"] 退出成功" ]] || fail "no closing line after TERM"
[[ $(last_file) == "$docs/sub/c.txt" ]] || fail "ShowItems: the current file was '$(last_file)'"

# TERM while the "already running" box is up ends that second instance at once.
start first
"$xtool" wait-window "Pathwick" 10000 "$first" >/dev/null || fail "no main window (first)"
start second
"$xtool" wait-window "Pathwick" 10000 "$second" >/dev/null || fail "no 'already running' box"
kill -TERM "$second"
wait_for 2 gone "$second" || fail "TERM did not end the instance showing 'already running'"
gone "$first" && fail "the first instance ended"
kill -TERM "$first"
wait_for 5 gone "$first" || fail "TERM did not end the first instance"
echo "desktop end-to-end: all steps passed"
