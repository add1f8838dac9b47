#!/usr/bin/env bash
# Traymate as the user meets it, on an X display: hot keys, the second
# instance, the close question, and the keys being free again after quitting.
# usage: e2e.sh TRAYMATE XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

traymate=$1
xtool=$2
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
# The child gets a home of its own and no session bus.
e2e_begin traymate-e2e no-bus
export TRAYMATE_TEST_DRIVE_RECORD=$work/drive.log

skip=0
record() { tail -n "+$((skip + 1))" "$work/drive.log" 2>/dev/null | tr '\n' ' ' | sed 's/ $//'; }
last_is() { [[ $(tail -n 1 "$work/drive.log" 2>/dev/null) == "$1" ]]; }
record_is() { [[ $(record) == "$1" ]]; }
expect_record() {
  wait_for 5 record_is "$1" || fail "drive record is '$(record)', expected '$1'"
}

# Another program already owns Caps Lock + Shift + F8: Traymate must still
# take everything else.
"$xtool" hold F8 shift+lock >"$work/holder.out" 2>&1 &
pids+=($!)
wait_for 5 grep -q held "$work/holder.out" || fail "could not hold Caps Lock+Shift+F8"

"$traymate" >"$work/traymate.log" 2>&1 &
first=$!
pids+=("$first")
# Ready once Shift+F8 works. X delivers keys in order, so once the Shift+F9
# behind the presses is recorded, every earlier press has been handled.
pressed_and_recorded() {
  key shift+F8
  [[ -s $work/drive.log ]]
}
await 5 "Shift+F8 never reached Traymate" pressed_and_recorded
key shift+F9
wait_for 5 last_is close || fail "Shift+F9 never reached Traymate"
skip=$(wc -l <"$work/drive.log")
"$xtool" wait-window "Traymate 2.0 Beta" 0 >/dev/null && fail "window shown at start"

key shift+F8
expect_record "open"
key shift+F9
expect_record "open close"

# Extra modifiers do nothing; the Shift+F9 behind them proves they were handled.
key ctrl+shift+F8 alt+shift+F9 ctrl+shift+F11 shift+F9
expect_record "open close close"
"$xtool" wait-window "Traymate 2.0 Beta" 0 >/dev/null && fail "Ctrl+Shift+F11 showed the window"

key Num_Lock shift+F8 Num_Lock
expect_record "open close close open"
# With Caps Lock on, Shift+F8 belongs to the other program; Shift+F9 is ours.
key Caps_Lock shift+F8 shift+F9 Caps_Lock
expect_record "open close close open close"

key shift+F11
window=$("$xtool" wait-window "Traymate 2.0 Beta" 5000) || fail "Shift+F11 did not show the window"
"$xtool" shot "$window" /tmp/traymate-window.png || fail "window screenshot"
# The hot keys also work while Traymate's own window has the focus.
timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the window"
key shift+F9 ctrl+shift+F9
expect_record "open close close open close close"

# A second instance says so and leaves the first alone.
"$traymate" >"$work/second.log" 2>&1 &
second=$!
pids+=("$second")
box=$("$xtool" wait-window "Traymate" 5000 "$second") || fail "second instance showed no message"
timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus the message"
key Return
wait_for 5 gone "$second" || fail "second instance did not end"
wait "$second" || fail "second instance failed"
gone "$first" && fail "first instance ended"
key shift+F8
expect_record "open close close open close close open"

# Cancel at the close question only hides the window.
"$xtool" close "$window"
question=$("$xtool" wait-window "退出" 5000 "$first") || fail "no close question for Cancel"
"$xtool" shot "$question" /tmp/traymate-close.png || fail "close question screenshot"
timeout 5 xdotool windowfocus --sync "$question" || fail "could not focus the question"
key Escape
"$xtool" wait-gone "退出" 5000 || fail "question stayed after Cancel"
"$xtool" wait-gone "Traymate 2.0 Beta" 5000 || fail "window stayed after Cancel"
gone "$first" && fail "Cancel ended Traymate"
key shift+F9
expect_record "open close close open close close open close"

# OK quits and frees the hot keys.
key shift+F11
window=$("$xtool" wait-window "Traymate 2.0 Beta" 5000) || fail "window not shown again"
"$xtool" close "$window"
question=$("$xtool" wait-window "退出" 5000 "$first") || fail "no close question for OK"
timeout 5 xdotool windowfocus --sync "$question" || fail "could not focus the question"
key Return
wait_for 5 gone "$first" || fail "OK did not end Traymate"
wait "$first" || fail "Traymate exited with an error"

for combination in "F8 shift" "F8 shift+mod2" "F9 shift" "F9 shift+lock" "F11 shift" "F11 shift+lock+mod2"; do
  "$xtool" probe $combination >/dev/null || fail "$combination still grabbed after quitting"
done
expect_record "open close close open close close open close"
echo "PASS"
