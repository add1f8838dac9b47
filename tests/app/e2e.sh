#!/usr/bin/env bash
# The real program on an X display, as a user meets it: the first start in an empty
# folder, a second start handed to the running instance, a killed run reported at the next start, and a run
# ended by logout, `kill` or a closed terminal shut down like one closed by the user, and a
# state folder lost from a used installation reported.
# usage: e2e.sh PATHWICK XTOOL   (DISPLAY must be a private X server)
set -uo pipefail

pathwick=$1
xtool=$2
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-e2e no-bus
log_has() { grep -q -- "$1" "$work/inst/Log/System.log" 2>/dev/null; }

install_pathwick

# First start in an empty folder: straight into the main window, with the defaults restored
# silently and no improper exit recorded. Closing it saves everything.
start first
window=$("$xtool" wait-window "Pathwick" 10000 "$first") || fail "no main window after the first start"
# The start-up has written what it made; a box it showed on the way would be up by then.
await 5 "the first start did not log what it created" log_has "完成 首次启动,已建立文件夹 $work/inst/Config"
for f in Config.cfg FileScanList.lst ShellList.lst FileFind.lst Folder.lst NewFileType.cfg; do
  await 5 "no $f after start-up" test -e "$work/inst/Config/$f"
done
for title in 错误 配置 还原设置; do
  "$xtool" wait-window "$title" 0 "$first" >/dev/null 2>&1 && fail "a \"$title\" box at the first start"
done
log_has "发生异常" && fail "the first start recorded an improper exit"
end_by_closing "$window" "$first" "the first run"
log_has "退出成功" && fail "a run that restored defaults wrote the closing line"
[[ -e $work/inst/Temp/Del.del ]] && fail "scratch files left after shutdown"

# A normal start shows no message; a second start hands over to it, without a box, and ends.
start second
window=$("$xtool" wait-window "Pathwick" 10000 "$second") || fail "no main window on the second start"
close_tips "$second"
start third
wait_for 2 gone "$third" || fail "the second start did not end"
wait "$third" || fail "the second start failed"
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
end_by_closing "$window" "$fourth" "the last run"
[[ $(last_log_line) == *"] 退出成功" ]] || fail "no closing line"

# A folder lost later from a used installation is still reported with the design's box.
rm -rf "$work/inst/Temp"
start lost
answer "错误" "$lost"
window=$("$xtool" wait-window "Pathwick" 10000 "$lost") || fail "no main window after the lost Temp folder"
close_tips "$lost"
log_has "错误 没有找到临时文件夹,软件已自动建立" || fail "the lost Temp folder was not logged"
end_by_closing "$window" "$lost" "the run after the lost folder"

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
  wait_for 10 gone "$run" || fail "SIG$sig did not end the program"
  wait "$run" || fail "SIG$sig: the program did not end normally"
  [[ $(right_exit) == -1 ]] || fail "SIG$sig: RightExit is not true"
  [[ $(tr -d '\r' <"$work/inst/Config/ShellList.lst" 2>/dev/null) == "echo $sig" ]] ||
    fail "SIG$sig: the command history was not saved"
  [[ $(last_log_line) == *"] 退出成功" ]] || fail "SIG$sig: no closing line"
  [[ -e $work/inst/Temp/Del.del ]] && fail "SIG$sig: scratch files left"
done
echo "pathwick end-to-end: all steps passed"
