#!/usr/bin/env bash
# The Debian package on a clean Debian 12: builds a minimal bookworm root with debootstrap (from
# the archive apt uses here), installs the package with its dependencies, runs Pathwick under
# Xvfb as root and as a user, and purges it again. Passes when running wrote nothing under /usr
# and the purge left nothing of the package outside the users' own folders.
# Takes minutes and downloads the dependencies: run on demand, not in the test suite.
# usage: sudo packaging/bookworm_root_test.sh PATH/TO/pathwick_VERSION_ARCH.deb
set -euo pipefail
[[ $(id -u) == 0 ]] || { echo "run as root (debootstrap, chroot)" >&2; exit 2; }
[[ $# == 1 && -f $1 ]] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
deb=$(realpath "$1")
command -v debootstrap >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap

root=$(mktemp -d /var/tmp/pathwick-bookworm.XXXXXX)
chmod 755 "$root" # the root of the new system: every user walks through it
cleanup() {
  for m in proc sys dev/pts dev; do umountpoint=$root/$m; mountpoint -q "$umountpoint" && umount -l "$umountpoint"; done
  rm -rf "$root"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
[[ -n $mirror ]] || mirror=$(awk '$1 == "deb" { print $2; exit }' /etc/apt/sources.list 2>/dev/null)
[[ -n $mirror ]] || mirror=http://deb.debian.org/debian
echo "== debootstrap bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -n 30 "$root.debootstrap.log" >&2; fail "debootstrap"; }
rm -f "$root.debootstrap.log"
mount -t proc proc "$root/proc"
mount --rbind /sys "$root/sys"
mount --rbind /dev "$root/dev"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
# Everything but what is expected to change: the package manager's own records, logs, caches,
# the users' folders and the scratch places.
snapshot() {
  in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp -o -path /root \
    -o -path /home -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \
    -o -path /var/tmp \) -prune -o -print | sort
}

echo "== tools to run it"
in_root apt-get update -qq
in_root apt-get install -y -qq --no-install-recommends xvfb xauth xdotool dbus >/dev/null
in_root useradd -m -s /bin/sh user
snapshot >"$root/tmp/before-install"

echo "== install $(basename "$deb")"
cp "$deb" "$root/tmp/pathwick.deb"
in_root apt-get install -y -qq --no-install-recommends /tmp/pathwick.deb >/dev/null || fail "the package did not install"
in_root sh -c 'test -x /usr/bin/pathwick' || fail "no /usr/bin/pathwick"
snapshot >"$root/tmp/after-install"
touch "$root/tmp/before-run"

# A start under Xvfb until the main window shows, then a close by TERM (the program's shutdown).
cat >"$root/tmp/run-pathwick.sh" <<'RUN'
#!/bin/sh
export XDG_RUNTIME_DIR=$(mktemp -d) LANG=C.UTF-8
pathwick & pid=$!
for i in $(seq 1 150); do
  xdotool search --name '^Pathwick$' >/dev/null 2>&1 && break
  sleep 0.2
done
xdotool search --name '^Pathwick$' >/dev/null 2>&1 || { echo "no main window"; kill $pid; exit 1; }
kill -TERM $pid
wait $pid
RUN
chmod 755 "$root/tmp/run-pathwick.sh"
run_as() {
  in_root su - "$1" -c 'xvfb-run -a dbus-run-session -- /tmp/run-pathwick.sh' || fail "Pathwick did not run as $1"
}
echo "== run as root"
run_as root
echo "== run as a user"
run_as user
# Xvfb compiles its keymaps into /var/lib/xkb: that one is the X server's, not Pathwick's.
written=$(in_root find /usr /etc /opt /var/lib -xdev -newer /tmp/before-run ! -path '/var/lib/dpkg/*' \
  ! -path '/var/lib/apt/*' ! -path '/var/lib/xkb' ! -path '/var/lib/xkb/*' 2>/dev/null || true)
[[ -z $written ]] || fail "running wrote where it should not: $written"
for state in /root/.config/pathwick /home/user/.config/pathwick /root/.local/state/pathwick \
  /home/user/.local/state/pathwick; do
  in_root test -d "$state" || fail "no state folder $state"
done

echo "== purge"
in_root apt-get purge -y -qq pathwick >/dev/null || fail "purge"
snapshot >"$root/tmp/after-purge"
left=$(comm -13 "$root/tmp/before-install" "$root/tmp/after-purge" | grep -v -e '^/usr/share/doc$' || true)
# What apt itself pulled in for the package stays (its dependencies); nothing of the package may.
left=$(grep -i pathwick <<<"$left" || true)
[[ -z $left ]] || fail "left after purge: $left"
echo "bookworm root: installed, ran as root and as a user, purged clean"
