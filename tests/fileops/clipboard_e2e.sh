#!/usr/bin/env bash
# Files travel through the desktop's clipboard between Pathwick and other programs: copied in
# Pathwick and pasted in pcmanfm-qt, then offered by another X program and pasted in Pathwick.
# usage: clipboard_e2e.sh PATHWICK XTOOL   (DISPLAY: a private X server; a private session bus)
set -uo pipefail

pathwick=$1
xtool=$2
for tool in pcmanfm-qt xclip; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)" >&2; exit 1; }
done
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
e2e_begin pathwick-clipboard-e2e
# GIO's daemons and FUSE mount would outlive the private session bus: local files only.
export GIO_USE_VFS=local GIO_USE_VOLUME_MONITOR=unix GVFS_DISABLE_FUSE=1
e2e_report() { [[ -n ${window:-} ]] && "$xtool" shot "$window" "$work/pathwick.png" 2>/dev/null; }

install_pathwick ran-before
ours=$work/这边 theirs=$work/那边
mkdir -p "$ours" "$theirs"
echo from-pathwick >"$ours/我的 文件.txt"
echo from-peer >"$theirs/their file.txt"

start main "$ours/我的 文件.txt"
window=$("$xtool" wait-window "Pathwick" 15000 "$main") || fail "no Pathwick window"
click_file_list
key ctrl+c
await_clipboard_offers "$ours/我的 文件.txt" "Pathwick did not put the file on the clipboard"

pcmanfm-qt "$theirs" >"$work/peer.log" 2>&1 &
pids+=($!)
peer=$!
peer_window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$peer" | head -n1) || fail "no pcmanfm-qt window"
sleep 1
timeout 5 xdotool windowfocus --sync "$peer_window" || fail "could not focus pcmanfm-qt"
key ctrl+v
wait_for 15 file_holds "$theirs/我的 文件.txt" from-pathwick || fail "pcmanfm-qt did not paste what Pathwick copied"

# The other way: another X program offers a file as a URI list (pcmanfm-qt's own copy
# command cannot be reached by keys on a display without a window manager), and it is pasted.
xdotool windowunmap --sync "$peer_window" || fail "could not hide pcmanfm-qt"
offer_uris "$theirs/their file.txt"
click_file_list
key ctrl+v
wait_for 15 file_holds "$ours/their file.txt" from-peer || fail "Pathwick did not paste what the other program offered"
file_holds "$theirs/their file.txt" from-peer || fail "the copy took the peer's file away"
echo "clipboard end-to-end: both ways passed"
