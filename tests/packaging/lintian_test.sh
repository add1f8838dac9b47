#!/usr/bin/env bash
# The Debian package as `cpack -G DEB` builds it from the build tree passes lintian without an
# error or a warning.
# usage: lintian_test.sh BUILD_DIR
set -uo pipefail
build=$1
out=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v lintian >/dev/null || fail "lintian is not installed (scripts/install-deps.sh)"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$out"/pathwick_*.deb 2>/dev/null | head -n1)
[[ -n $deb ]] || fail "no package built"

version=$(dpkg-deb -f "$deb" Version)
[[ $version =~ ^[0-9.]+-[0-9]+$ ]] || fail "no Debian revision in the version: $version"
dpkg-deb -f "$deb" Recommends | grep -q 'qt6-image-formats-plugins' || fail "qt6-image-formats-plugins not recommended"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed -E 's/^ *//; s/ *\(.*//; s/ *\|.*//')
dupes=$(sort <<<"$depends" | uniq -d)
[[ -z $dupes ]] || fail "named more than once in Depends: $dupes"
[[ $(dpkg-deb -f "$deb" Description | wc -l) -gt 3 ]] || fail "no extended description"

lintian --no-tag-display-limit --display-level '>=warning' "$deb" >"$out/lintian.log" 2>&1
grep -E '^[EW]: ' "$out/lintian.log" && fail "lintian reports errors or warnings (above)"
echo "package $(basename "$deb"): lintian clean"
