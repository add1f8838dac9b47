#!/usr/bin/env bash
# Runs a command against a private Xvfb on a free display number, so that no
# test ever grabs keys on or sends keys to the user's own desktop.
set -uo pipefail
# For its waits only.
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# One private X server at a time: servers started side by side by a parallel test run have
# been seen to lose their display to each other. A nested run already holds the lock.
if [[ -z ${PW_XVFB_LOCKED:-} ]]; then
  exec 9>"${TMPDIR:-/tmp}/pw-xvfb.lock"
  flock 9
  export PW_XVFB_LOCKED=1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/pw-xvfb.XXXXXX")
xvfb_pid=
stop_server() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  fi
}
cleanup() {
  stop_server
  rm -rf "$dir"
}
trap cleanup EXIT

# start_server DISPLAY: true once a server on that display answers a client. Low numbers are
# left alone (a desktop, or a server of another user whose lock files this one cannot see),
# and a server that says it is ready but takes no client is not used.
start_server() {
  : >"$dir/display"
  Xvfb ":$1" -displayfd 3 -screen 0 "${PW_XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset \
    3>"$dir/display" 2>"$dir/xvfb.log" 9>&- &
  xvfb_pid=$!
  wait_for 5 server_said_or_ended
  if [[ -s $dir/display ]] && DISPLAY=":$1" timeout 10 xdpyinfo >/dev/null 2>&1; then
    return 0
  fi
  stop_server
  return 1
}

# The server has said its display number, or has ended.
server_said_or_ended() { [[ -s $dir/display ]] || ! kill -0 "$xvfb_pid" 2>/dev/null; }

started=
first=$((100 + RANDOM % 800))
for ((n = first; n < first + 20; n++)); do
  if start_server "$n"; then
    started=$n
    break
  fi
done
if [[ -z $started ]]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$started"

# The lock stays with this script: a program the test leaves behind must not hold it.
"$@" 9>&-
status=$?
if ((status != 0)) && ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "the private X server on $DISPLAY ended during the run:" >&2
  cat "$dir/xvfb.log" >&2
fi
exit "$status"
