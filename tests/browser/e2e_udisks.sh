#!/usr/bin/env bash
# The drive list against the real UDisks2 daemon on a private system bus, with an ext4 image
# on a loop device: chosen, it is mounted and opened; unmounted from the menu, it goes.
# Needs root, udisksd and a free loop device; asked for with PW_REAL_UDISKS_E2E=1, since it
# mounts a file system on the machine. Exit 77 (skipped) otherwise.
# Where no device manager (udevd) runs, the image's file system facts are written for the
# daemon the way udevd would have, and removed again.
set -euo pipefail
tests="$1"
skip() { echo "skipped: $*"; exit 77; }
[[ "${PW_REAL_UDISKS_E2E:-}" == 1 ]] || skip "set PW_REAL_UDISKS_E2E=1 to run it"
[[ $(id -u) -eq 0 ]] || skip "needs root"
udisksd=/usr/libexec/udisks2/udisksd
[[ -x "$udisksd" ]] || skip "udisks2 is not installed"
command -v losetup >/dev/null && command -v mkfs.ext4 >/dev/null || skip "needs losetup and mkfs.ext4"

work=$(mktemp -d)
# For its waits only: this script keeps its own clean-up.
# shellcheck source=../support/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/e2e_lib.sh"
label="PWE2E$$"
loop=""
bus_pid=""
daemon_pid=""
udev_db=""
made_udev_dir=""
cleanup() {
  [[ -n "$daemon_pid" ]] && kill "$daemon_pid" 2>/dev/null || true
  [[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null || true
  if [[ -n "$loop" ]]; then
    grep -q "^$loop " /proc/self/mounts && umount "$loop" || true
    losetup -d "$loop" || true
  fi
  [[ -n "$udev_db" ]] && rm -f "$udev_db"
  [[ -n "$made_udev_dir" ]] && rm -rf "$made_udev_dir"
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/content"
echo hello >"$work/content/hello.txt"
truncate -s 32M "$work/image"
mkfs.ext4 -q -F -L "$label" -d "$work/content" "$work/image"
loop=$(losetup --find --show "$work/image") || skip "no free loop device"

if [[ ! -d /run/udev ]]; then
  made_udev_dir=/run/udev
  mkdir -p /run/udev/data
fi
if ! pgrep -x systemd-udevd >/dev/null && ! pgrep -x udevd >/dev/null; then
  udev_db="/run/udev/data/b$(cat "/sys/block/$(basename "$loop")/dev")"
  printf 'I:1\nE:ID_FS_TYPE=ext4\nE:ID_FS_USAGE=filesystem\nE:ID_FS_LABEL=%s\nE:ID_FS_LABEL_ENC=%s\nE:UDISKS_SYSTEM=0\n' \
    "$label" "$label" >"$udev_db"
fi

cat >"$work/bus.conf" <<CONF
<busconfig><type>system</type><listen>unix:dir=$work</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/address" &
bus_pid=$!
await 5 "the private system bus did not start" test -s "$work/address"
address=$(head -n1 "$work/address")
DBUS_SYSTEM_BUS_ADDRESS="$address" "$udisksd" >"$work/udisksd.log" 2>&1 &
daemon_pid=$!
await 10 "udisksd did not take its name on the bus" grep -q "Acquired the name" "$work/udisksd.log"

status=0
PW_REAL_UDISKS_ADDRESS="$address" PW_REAL_UDISKS_LABEL="$label" \
  "$tests" --gtest_filter='RealDiskServiceTest.*' || status=$?
[[ $status -eq 0 ]] || sed 's/^/udisksd: /' "$work/udisksd.log"
exit $status
