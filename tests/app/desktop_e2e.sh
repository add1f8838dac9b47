#!/usr/bin/env bash
# The real program as the desktop meets it: --help and --version with no display, an unknown
# option refused, "show in folder" through org.freedesktop.FileManager1 on a private session
# bus, and TERM while a box waits for an answer (the box is cancelled, the shutdown runs).
# usage: desktop_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; DBUS_SESSION_BUS_ADDRESS:
# a private bus, as dbus-run-session gives)
set -uo pipefail

pathwick=$1
xtool=$2
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }
[[ -n ${DBUS_SESSION_BUS_ADDRESS:-} ]] || { echo "no session bus" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-desktop-e2e.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  for log in "$work"/*.log "$work"/inst/Log/System.log; do
    [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# wait_gone PID SECONDS
wait_gone() {
  local deadline=$((SECONDS + $2))
  until gone "$1"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.02
  done
}
start() {
  local name=$1
  shift
  "$work/inst/Pathwick" "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  eval "$name=$!"
}
last_log_line() { tail -n 1 "$work/inst/Log/System.log" | tr -d '\r'; }
# A field of Config.cfg after the fields before it, given as t (text) and f (flag) letters.
config_offset() {
  local file=$work/inst/Config/Config.cfg offset=0 field length
  for field in $(echo "$1" | fold -w1); do
    if [[ $field == t ]]; then
      length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$file" | tr -d ' ')
      offset=$((offset + 2 + length))
    else
      offset=$((offset + 2))
    fi
  done
  echo "$offset"
}
right_exit() {
  od -An -td2 --endian=little -j "$(config_offset tftfffttttffff)" -N2 "$work/inst/Config/Config.cfg" | tr -d ' '
}
last_file() {
  local offset length
  offset=$(config_offset tftfffttttfffff)
  length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$work/inst/Config/Config.cfg" | tr -d ' ')
  dd if="$work/inst/Config/Config.cfg" bs=1 skip=$((offset + 2)) count="$length" status=none
}

# shellcheck source=../support/privatehome.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/privatehome.sh"
use_private_home "$work"
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
cp "$pathwick" "$work/inst/Pathwick"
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
timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"
# 文件夹(&L) > 删除(&D)...
xdotool key --delay 50 alt+l d || fail "xdotool menu keys"
"$xtool" wait-window "文件夹删除" 10000 "$main" >/dev/null || fail "no folder delete question"
kill -TERM "$main"
wait_gone "$main" 2 || fail "TERM with a question open did not end the program"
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
wait_gone "$second" 2 || fail "TERM did not end the instance showing 'already running'"
gone "$first" && fail "the first instance ended"
kill -TERM "$first"
wait_gone "$first" 5 || fail "TERM did not end the first instance"
echo "desktop end-to-end: all steps passed"
