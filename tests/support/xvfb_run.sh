#!/usr/bin/env bash
# Runs a command against a private Xvfb on a free display number, so that no
# test ever grabs keys on or sends keys to the user's own desktop.
set -uo pipefail

# One private X server at a time: servers started side by side by a parallel test run have
# been seen to lose their display to each other. A nested run already holds the lock.
if [[ -z ${PW_XVFB_LOCKED:-} ]]; then
  exec 9>"${TMPDIR:-/tmp}/pw-xvfb.lock"
  flock 9
  export PW_XVFB_LOCKED=1
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/pw-xvfb.XXXXXX")
xvfb_pid=
cleanup() {
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

# -displayfd picks a free display and reports it once the server accepts clients.
Xvfb -displayfd 3 -screen 0 "${PW_XVFB_SCREEN:-1024x768x24}" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" 9>&- &
xvfb_pid=$!
for ((i = 0; i < 250; i++)); do
  [[ -s $dir/display ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.02
done
if [[ ! -s $dir/display ]]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"

# The lock stays with this script: a program the test leaves behind must not hold it.
"$@" 9>&-
