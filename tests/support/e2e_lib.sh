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

# await SECONDS WHAT COMMAND...: waits until COMMAND succeeds; when the time is up the run
# fails, saying that WHAT did not come. The scripts wait for what they check next, never for
# a fixed time.
await() {
  local seconds=$1 what=$2
  shift 2
  wait_for "$seconds" "$@" || fail "$what (not within $seconds s)"
}

gone() { ! kill -0 "$1" 2>/dev/null; }
# A window manager has claimed the screen.
window_manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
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
  local first window
  start first
  # One step: the main window is there, or a box is answered (and gone) on the way to it.
  first_start_step() {
    window=$("$xtool" wait-window "Pathwick" 0 "$first" 2>/dev/null) && return 0
    gone "$first" && fail "the first start ended without a main window"
    local title box
    for title in 错误 配置 还原设置; do
      if box=$("$xtool" wait-window "$title" 0 "$first" 2>/dev/null); then
        timeout 5 xdotool windowfocus --sync "$box" && xdotool key --delay 0 Return
        await 5 "the \"$title\" box of the first start stayed" box_gone "$title" "$box" "$first"
      fi
    done
    return 1
  }
  await 20 "no main window at the first start" first_start_step
  "$xtool" close "$window"
  wait "$first" || fail "the first start failed"
}

# box_gone TITLE BOX PID: the program no longer shows that box (another may carry its title).
box_gone() { [[ $("$xtool" wait-window "$1" 0 "$3" 2>/dev/null) != "$2" ]]; }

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
  local box
  box=$("$xtool" wait-window "$1" 10000 "$2") || fail "no \"$1\" box"
  timeout 5 xdotool windowfocus --sync "$box" || fail "could not focus \"$1\""
  xdotool key --delay 0 Return || fail "xdotool key Return"
  # The next box may carry the same title: wait until this one is no longer the one shown.
  await 5 "the \"$1\" box stayed" box_gone "$1" "$box" "$2"
}

# The main window ($window), in front.
focus_main() { timeout 5 xdotool windowfocus --sync "$window" || fail "could not focus the main window"; }

# The file list's first row: at start-up, the file the command line named. The keys that
# follow reach the program after the click (X keeps its events in order); a second click on
# the same row within the double-click time would open the row instead.
last_click_ms=0
click_file_list() {
  focus_main
  await 2 "the double-click time did not pass" double_click_time_passed
  xdotool mousemove --window "$window" 400 96 click 1 || fail "click in the file list"
  last_click_ms=$(now_ms)
}
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Qt's double-click time is 400 ms unless the desktop sets another.
double_click_time_passed() { (($(now_ms) - last_click_ms > 450)); }

# enter_address PATH: 导航(&N) > 编辑路径(&E) selects the address box's text; the typed address
# replaces it. The keys reach the program in order: the menu's, then the text, then Return.
# Whoever checks the folder waits for it (folder_shown, with a screen reader's bus).
enter_address() {
  focus_main
  xdotool key --delay 50 alt+n e || fail "xdotool menu keys"
  xdotool type --delay 5 "$1" || fail "xdotool type"
  xdotool key Return || fail "xdotool Return"
}

# ---- Through a screen reader's bus (scripts run under a11y_bus_run.sh) -------------------------

# hears PID TEXT: a screen reader reads TEXT somewhere in the program's windows now; what it
# read is left in $work/heard.txt.
hears() {
  "$(dirname "${BASH_SOURCE[0]}")/atspi_texts.py" "$1" 5000 >"$work/heard.txt" 2>>"$work/atspi.log" &&
    grep -qF -- "$2" "$work/heard.txt"
}
# folder_shown PID PATH: the folder is the open one: the command line's prompt names it.
folder_shown() { hears "$1" "$2>"; }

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
# ---- The desktop's clipboard (xclip) ----------------------------------------------------------

# file_uri PATH: the path as a file URI, the way file managers put it in a URI list.
file_uri() { python3 -c 'import sys, urllib.parse; print("file://" + urllib.parse.quote(sys.argv[1]))' "$1"; }
# offer_uris PATH...: another X program holds the clipboard with these files as a URI list, and
# serves it until another program takes the clipboard or the display ends.
offer_uris() {
  local path uris=()
  for path in "$@"; do uris+=("$(file_uri "$path")"); done
  printf '%s\r\n' "${uris[@]}" | xclip -quiet -selection clipboard -t text/uri-list >/dev/null 2>&1 &
  pids+=($!)
  await 5 "the clipboard does not offer $1" clipboard_holds_uri "${uris[0]}"
}
# await_clipboard_offers PATH WHAT: waits until the clipboard's URI list names that file.
await_clipboard_offers() { await 5 "$2" clipboard_holds_uri "$(file_uri "$1")"; }
clipboard_holds_uri() { xclip -o -selection clipboard -t text/uri-list 2>/dev/null | tr -d '\r' | grep -qxF "$1"; }

last_log_line() { tail -n 1 "$work/inst/Log/System.log" | tr -d '\r'; }
