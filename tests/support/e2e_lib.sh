# Sourced by the end-to-end scripts: a run's own folder, home and clean-up, the failure report,
# and the steps a user takes in the real program on a private X display.
# The script sets pathwick (the program under test) and xtool (tests/support/xtool.cpp) first.
# shellcheck shell=bash disable=SC2154

# e2e_begin NAME [no-bus]: a work folder of its own (removed at the end, with every program the
# script started and put in pids), and a home, XDG folders and runtime folder in it, so that a
# program under test never reads or writes the user's and each copy has its own instance lock;
# with no-bus, no session bus either.
e2e_begin() {
  [[ -n ${DISPLAY:-} ]] || { echo "no DISPLAY" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  pids=()
  trap e2e_cleanup EXIT
  export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  export XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  [[ ${2:-} == no-bus ]] && export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus
  export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
}

e2e_cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  wait 2>/dev/null
  # A test may leave read-only files behind.
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}

# fail MESSAGE: says what failed, then shows every log of the run; a script that has more to
# show defines e2e_report.
fail() {
  echo "FAIL: $*" >&2
  declare -F e2e_report >/dev/null && e2e_report
  local log
  for log in "$work"/*.log "$work"/inst/Log/*.log; do
    [[ -e $log ]] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds; false when the time is up.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS <= deadline)) || return 1
    sleep 0.02
  done
}

gone() { ! kill -0 "$1" 2>/dev/null; }
# file_holds FILE TEXT: the file is there with that text.
file_holds() { [[ $(cat "$1" 2>/dev/null) == "$2" ]]; }
key() { xdotool key --delay 0 "$@" || fail "xdotool key $*"; }

# ---- Pathwick ---------------------------------------------------------------------------------

# install_pathwick [ran-before]: the program in $work/inst, a portable installation of its own
# (its state folders in it); one that has run before has its state folders, so no first-start
# messages.
install_pathwick() {
  mkdir -p "$work/inst"
  [[ ${1:-} == ran-before ]] && mkdir -p "$work/inst/Config" "$work/inst/Log" "$work/inst/Temp"
  cp "$pathwick" "$work/inst/Pathwick"
  : >"$work/inst/portable"
}

# start NAME [ARGS...]: the installed program in the background, its pid in NAME, its output in
# NAME.log.
start() {
  local name=$1
  shift
  "$work/inst/Pathwick" "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  eval "$name=$!"
}

# first_start: the first start in the empty installation restores the default settings (which
# write the file log); the boxes about the missing folders and settings, where it shows them,
# get Return, and the main window is closed again.
first_start() {
  local first window box title deadline=$((SECONDS + 20))
  start first
  until window=$("$xtool" wait-window "Pathwick" 0 "$first" 2>/dev/null); do
    ((SECONDS <= deadline)) || fail "no main window at the first start"
    gone "$first" && fail "the first start ended without a main window"
    for title in 错误 配置 还原设置; do
      if box=$("$xtool" wait-window "$title" 0 "$first" 2>/dev/null); then
        timeout 5 xdotool windowfocus --sync "$box" && xdotool key --delay 0 Return
        sleep 0.2
      fi
    done
    sleep 0.05
  done
  "$xtool" close "$window"
  wait "$first" || fail "the first start failed"
}

# close_tips PID: the restored defaults show the tips window at every later start, over the
# main window.
close_tips() {
  local tips
  tips=$("$xtool" wait-window "漫游 Pathwick" 10000 "$1") || fail "no tips window at start-up"
  "$xtool" close "$tips"
  "$xtool" wait-gone "漫游 Pathwick" 5000 || fail "the tips window stayed"
}

# end_by_closing WINDOW PID [WHAT]: the window's close button; the program ends, and ends well.
end_by_closing() {
  local what=${3:-the program}
  "$xtool" close "$1"
  wait_for 10 gone "$2" || fail "$what did not end"
  wait "$2" || fail "$what failed"
}

# answer TITLE PID: the program's box with that title gets Return (its default button).
answer() {
  local box deadline=$((SECONDS + 5))
  box=$("$xtool" wait-window "$1" 10000 "$2") || fail "no \"$1\" box"
  timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus \"$1\""
  xdotool key --delay 0 Return || fail "xdotool key Return"
  # The next box may carry the same title: wait until this one is no longer the one shown.
  while [[ $("$xtool" wait-window "$1" 0 "$2" 2>/dev/null) == "$box" ]]; do
    ((SECONDS <= deadline)) || fail "\"$1\" box stayed"
    sleep 0.02
  done
}

# The main window ($window), in front.
focus_main() { timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"; }

# The file list's first row: at start-up, the file the command line named.
click_file_list() {
  focus_main
  xdotool mousemove --window "$window" 400 96 click 1 || fail "click in the file list"
  sleep 0.3
}

# enter_address PATH: 导航(&N) > 编辑路径(&E) selects the address box's text; the typed address
# replaces it.
enter_address() {
  focus_main
  xdotool key --delay 50 alt+n e || fail "xdotool menu keys"
  sleep 0.3
  xdotool type --delay 5 "$1" || fail "xdotool type"
  sleep 0.3
  xdotool key Return || fail "xdotool Return"
}

# Config.cfg: config_offset FIELDS gives where a field starts after the fields before it, given
# as t (a text: a 16-bit length and its bytes) and f (a flag) letters.
config_offset() {
  local file=$work/inst/Config/Config.cfg offset=0 field length
  for field in $(echo "$1" | fold -w1); do
    if [[ $field == t ]]; then
      length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$file" | tr -d ' ')
      [[ -n $length ]] || return 1
      offset=$((offset + 2 + length))
    else
      offset=$((offset + 2))
    fi
  done
  echo "$offset"
}
# RightExit (-1 or 0).
right_exit() {
  local offset
  offset=$(config_offset tftfffttttffff) || return 1
  od -An -td2 --endian=little -j "$offset" -N2 "$work/inst/Config/Config.cfg" | tr -d ' '
}
last_file() {
  local offset length
  offset=$(config_offset tftfffttttfffff) || return 1
  length=$(od -An -tu2 --endian=little -j "$offset" -N2 "$work/inst/Config/Config.cfg" | tr -d ' ')
  dd if="$work/inst/Config/Config.cfg" bs=1 skip=$((offset + 2)) count="$length" status=none
}
last_log_line() { tail -n 1 "$work/inst/Log/System.log" | tr -d '\r'; }
