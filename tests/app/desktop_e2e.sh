#!/usr/bin/env bash
# The real program as the desktop meets it: --help and --version with no display, an unknown
# option refused, "show in folder" through org.freedesktop.FileManager1 on a private session
# bus, TERM while a box waits for an answer (the box is cancelled, the shutdown runs), folders
# given on the command line, as URIs, by xdg-open and by a second start, and D-Bus activation.
# usage: desktop_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; DBUS_SESSION_BUS_ADDRESS:
# a private bus, as dbus-run-session gives)
set -uo pipefail

pathwick=$1
xtool=$2
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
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
file_manager_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.FileManager1 2>/dev/null | grep -q 'boolean true'
}
wait_for 5 file_manager_on_bus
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

# An instance that does not answer: the later start waits 2 s, then shows the "已运行" box; TERM
# while the box is up ends that second instance at once.
start first
"$xtool" wait-window "Pathwick" 10000 "$first" >/dev/null || fail "no main window (first)"
kill -STOP "$first"
start second
"$xtool" wait-window "Pathwick" 10000 "$second" >/dev/null || fail "no 'already running' box"
kill -TERM "$second"
wait_for 2 gone "$second" || fail "TERM did not end the instance showing 'already running'"
kill -CONT "$first"
gone "$first" && fail "the first instance ended"
kill -TERM "$first"
wait_for 5 gone "$first" || fail "TERM did not end the first instance"

# ---- Opened from outside, on a desktop where Pathwick is the file manager -------------------------
# A fresh installation: its first start restores the defaults, so later starts show the tips.
rm -rf "$work/inst"
install_pathwick
first_start
for d in one two three four; do mkdir -p "$work/$d"; : >"$work/$d/$d.txt"; done

# run_to_close ARGS...: starts it, closes the tips and then the main window; LastFile tells
# which folder was open.
run_to_close() {
  start run "$@"
  close_tips "$run"
  window=$("$xtool" wait-window "Pathwick" 10000 "$run") || fail "no main window for $*"
  end_by_closing "$window" "$run" "the run for $*"
}
run_to_close "$work/one"
[[ $(last_file) == "$work/one/one.txt" ]] || fail "pathwick DIR showed '$(last_file)'"
run_to_close "file://$work/two/"
[[ $(last_file) == "$work/two/two.txt" ]] || fail "pathwick file://DIR showed '$(last_file)'"

# The launcher, set as the default for folders, with xdg-open.
mkdir -p "$XDG_DATA_HOME/applications"
sed "s|^Exec=pathwick|Exec=$work/inst/Pathwick|" "$source_dir/packaging/org.pathwick.Pathwick.desktop" \
  >"$XDG_DATA_HOME/applications/org.pathwick.Pathwick.desktop"
grep -q "^Exec=$work/inst/Pathwick %U$" "$XDG_DATA_HOME/applications/org.pathwick.Pathwick.desktop" ||
  fail "the launcher does not run 'pathwick %U'"
xdg-mime default org.pathwick.Pathwick.desktop inode/directory
xdg-open "$work/three" >"$work/xdg-open.log" 2>&1 &
pids+=($!)
opened=
started_by_xdg_open() { opened=$(pgrep -f "^$work/inst/Pathwick $work/three" | head -n1) && [[ -n $opened ]]; }
await 10 "xdg-open did not start Pathwick" started_by_xdg_open
pids+=("$opened")
close_tips "$opened"
window=$("$xtool" wait-window "Pathwick" 10000 "$opened") || fail "no main window from xdg-open"

# A second start while it runs: ends within a second with status 0, no box; the running window
# shows the folder and has the focus.
: >"$work/four/zz.txt"
root_window=$(xwininfo -root | awk '/Window id:/ { print $4 }')
xdotool windowfocus "$root_window" 2>/dev/null
[[ $(xdotool getwindowfocus 2>/dev/null) != "$window" ]] || fail "could not take the focus from the main window"
started=$(date +%s%N)
"$work/inst/Pathwick" "$work/four" >"$work/second.log" 2>&1 || fail "the second start failed"
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
((elapsed_ms < 1000)) || fail "the second start took $elapsed_ms ms"
echo "a second start handed over and ended in $elapsed_ms ms"
has_focus() { [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]; }
wait_for 2 has_focus "$window" ||
  fail "the running window is not active after the second start ($(xdotool getwindowfocus 2>/dev/null), not $window)"
# Started by xdg-open, so not this shell's child: it has ended well when its closing line is there.
"$xtool" close "$window"
wait_for 10 gone "$opened" || fail "the xdg-open run did not end"
[[ $(last_log_line) == *"] 退出成功" ]] || fail "the xdg-open run did not shut down"
[[ $(last_file) == "$work/four/four.txt" ]] || fail "the hand-over showed '$(last_file)'"

# D-Bus activation with the tips window up: "show in folder" is answered at once and carried
# out once the tips window is closed.
mkdir -p "$work/services" "$work/bus"
sed "s|@PW_BIN_DIR@/pathwick|$work/inst/Pathwick|" \
  "$source_dir/packaging/org.freedesktop.FileManager1.service.in" >"$work/services/org.freedesktop.FileManager1.service"
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/bus</listen>
  <servicedir>$work/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
pids+=($!)
wait_for 5 test -s "$work/bus.address" || fail "no private bus for activation"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")
started=$(date +%s%N)
timeout 10 dbus-send --session --print-reply --dest=org.freedesktop.FileManager1 /org/freedesktop/FileManager1 \
  org.freedesktop.FileManager1.ShowItems "array:string:file://$work/two/two.txt,file://$work/one/one.txt" \
  string: >/dev/null || fail "ShowItems by activation was not answered"
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
activated=$(pgrep -f "^$work/inst/Pathwick$" | head -n1)
[[ -n $activated ]] && pids+=("$activated")
((elapsed_ms < 2000)) || fail "ShowItems by activation was answered after $elapsed_ms ms"
echo "ShowItems by D-Bus activation, tips window on: answered in $elapsed_ms ms"
"$xtool" wait-window "漫游 Pathwick" 10000 "$activated" >/dev/null || fail "no tips window at the activated start"
close_tips "$activated"
window=$("$xtool" wait-window "Pathwick" 10000 "$activated") || fail "no main window after activation"
sleep 0.5
"$xtool" close "$window"
wait_for 10 gone "$activated" || fail "the activated run did not end"
[[ $(last_log_line) == *"] 退出成功" ]] || fail "the activated run did not shut down"
[[ $(last_file) == "$work/two/two.txt" ]] || fail "ShowItems showed '$(last_file)'"
echo "desktop end-to-end: all steps passed"
