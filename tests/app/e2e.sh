#!/usr/bin/env bash
# The real program on an X display, as a user meets it: the first start in an empty
# folder, a second instance refused, a killed run reported at the next start, and a run
# ended by logout, `kill` or a closed terminal shut down like one closed by the user, and a
# state folder lost from a used installation reported.
# usage: e2e.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$1
xtool=$2
[[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-e2e.XXXXXX")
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
wait_gone() {
  local deadline=$((SECONDS + 10))
  until gone "$1"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.02
  done
}
# answer TITLE PID: the message box of that process with that title gets Return.
answer() {
  local box
  box=$("$xtool" wait-window "$1" 10000 "$2") || fail "no \"$1\" box"
  timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus \"$1\""
  xdotool key --delay 0 Return || fail "xdotool key Return"
  # The next box may carry the same title: wait until this one is no longer the one shown.
  local deadline=$((SECONDS + 5))
  while [[ $("$xtool" wait-window "$1" 0 "$2" 2>/dev/null) == "$box" ]]; do
    ((SECONDS <= deadline)) || fail "\"$1\" box stayed"
    sleep 0.02
  done
}
# The restored defaults show the tips window at every later start, over the main window.
close_tips() {
  local tips
  tips=$("$xtool" wait-window "漫游 Pathwick" 10000 "$1") || fail "no tips window at start-up"
  "$xtool" close "$tips"
  "$xtool" wait-gone "漫游 Pathwick" 5000 || fail "the tips window stayed"
}
log_has() { grep -q -- "$1" "$work/inst/Log/System.log" 2>/dev/null; }
last_log_line() { tail -n 1 "$work/inst/Log/System.log" | tr -d '\r'; }
# right_exit: the RightExit flag of Config.cfg (-1 or 0). The fields before it: a text,
# a flag, a text, three flags, four texts, four flags; a text is a 16-bit length and its bytes.
right_exit() {
  local file=$work/inst/Config/Config.cfg offset=0 field length
  for field in t f t f f f t t t t f f f f; do
    if [[ $field == t ]]; then
      length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$file" | tr -d ' ')
      [[ -n $length ]] || return 1
      offset=$((offset + 2 + length))
    else
      offset=$((offset + 2))
    fi
  done
  od -An -td2 --endian=little -j "$offset" -N2 "$file" | tr -d ' '
}
start() {
  "$pathwick_copy" >"$work/$1.log" 2>&1 &
  pids+=($!)
  eval "$1=$!"
}

# shellcheck source=../support/privatehome.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/privatehome.sh"
use_private_home "$work"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

mkdir -p "$work/inst"
cp "$pathwick" "$work/inst/Pathwick"
pathwick_copy=$work/inst/Pathwick

# First start in an empty folder: straight into the main window, with the defaults restored
# silently and no improper exit recorded. Closing it saves everything.
start first
window=$("$xtool" wait-window "Pathwick" 10000 "$first") || fail "no main window after the first start"
sleep 0.5
for title in 错误 配置 还原设置; do
  "$xtool" wait-window "$title" 0 "$first" >/dev/null 2>&1 && fail "a \"$title\" box at the first start"
done
log_has "发生异常" && fail "the first start recorded an improper exit"
log_has "完成 首次启动,已建立文件夹 $work/inst/Config" || fail "the first start did not log what it created"
[[ -e $work/inst/Config/Config.cfg ]] || fail "no Config.cfg after start-up"
for f in FileScanList.lst ShellList.lst FileFind.lst Folder.lst NewFileType.cfg; do
  [[ -e $work/inst/Config/$f ]] || fail "no $f"
done
"$xtool" close "$window"
wait_gone "$first" || fail "the first run did not end"
wait "$first" || fail "the first run failed"
log_has "退出成功" && fail "a run that restored defaults wrote the closing line"
[[ -e $work/inst/Temp/Del.del ]] && fail "scratch files left after shutdown"

# A normal start shows no message; a second instance is refused and leaves it running.
start second
window=$("$xtool" wait-window "Pathwick" 10000 "$second") || fail "no main window on the second start"
close_tips "$second"
start third
answer "Pathwick" "$third"
wait_gone "$third" || fail "the refused instance did not end"
wait "$third" || fail "the refused instance failed"
gone "$second" && fail "the running instance ended"

# Killed: the next start reports it with the error report window.
kill -9 "$second"
wait "$second" 2>/dev/null
start fourth
report=$("$xtool" wait-window "上次没有正确关闭" 10000 "$fourth") || fail "no error report after a killed run"
"$xtool" close "$report"
window=$("$xtool" wait-window "Pathwick" 10000 "$fourth") || fail "no main window after the error report"
close_tips "$fourth"
log_has "发生异常,上次没有正确关闭软件" || fail "the improper exit was not logged"
"$xtool" close "$window"
wait_gone "$fourth" || fail "the last run did not end"
wait "$fourth" || fail "the last run failed"
[[ $(last_log_line) == *"] 退出成功" ]] || fail "no closing line"

# A folder lost later from a used installation is still reported with the design's box.
rm -rf "$work/inst/Temp"
start lost
answer "错误" "$lost"
window=$("$xtool" wait-window "Pathwick" 10000 "$lost") || fail "no main window after the lost Temp folder"
close_tips "$lost"
log_has "错误 没有找到临时文件夹,软件已自动建立" || fail "the lost Temp folder was not logged"
"$xtool" close "$window"
wait_gone "$lost" || fail "the run after the lost folder did not end"
wait "$lost" || fail "the run after the lost folder failed"

# Logout or reboot (SIGTERM), a closed terminal (SIGHUP), Ctrl+C (SIGINT): each is the main
# window's close request, and the whole shutdown runs.
for sig in TERM HUP INT; do
  printf 'echo %s\r\n' "$sig" >"$work/inst/Config/ShellList.lst"
  # A script's background job starts with SIGINT ignored; job control gives it the default.
  [[ $sig == INT ]] && set -m
  start run
  set +m
  "$xtool" wait-window "Pathwick" 10000 "$run" >/dev/null || fail "no main window before SIG$sig"
  close_tips "$run"
  [[ $(right_exit) == 0 ]] || fail "the running program's Config.cfg does not say so (SIG$sig)"
  # The list is written from memory at the shutdown: remove the file the start read.
  rm -f "$work/inst/Config/ShellList.lst"
  kill -"$sig" "$run"
  wait_gone "$run" || fail "SIG$sig did not end the program"
  wait "$run" || fail "SIG$sig: the program did not end normally"
  [[ $(right_exit) == -1 ]] || fail "SIG$sig: RightExit is not true"
  [[ $(tr -d '\r' <"$work/inst/Config/ShellList.lst" 2>/dev/null) == "echo $sig" ]] ||
    fail "SIG$sig: the command history was not saved"
  [[ $(last_log_line) == *"] 退出成功" ]] || fail "SIG$sig: no closing line"
  [[ -e $work/inst/Temp/Del.del ]] && fail "SIG$sig: scratch files left"
done
echo "pathwick end-to-end: all steps passed"
