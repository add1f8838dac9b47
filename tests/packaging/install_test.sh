#!/usr/bin/env bash
# usage: install_test.sh BUILD_DIR
set -uo pipefail
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/pathwick-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; rm -f "$prefix.log"; fail "cmake --install"; }
rm -f "$prefix.log"

lib=$prefix/lib/pathwick
expected=(
  "$lib/Pathwick" "$lib/plugins/libpw_webview.so" "$lib/Tools/Entitor/Entitor" "$lib/Tools/Entitor/Readme.txt"
  "$lib/Tools/Traymate/Traymate" "$lib/Tools/Traymate/Readme.txt"
  "$lib/Readme.txt" "$lib/History.txt" "$lib/License.txt" "$lib/ShortcutKey.txt" "$lib/Thanks.txt"
  "$lib/Tips.tip" "$lib/FileModel/text.txt" "$lib/FileModel/html.html"
  "$prefix/share/applications/org.pathwick.Pathwick.desktop"
  "$prefix/share/applications/org.pathwick.Entitor.desktop"
  "$prefix/share/applications/org.pathwick.Traymate.desktop"
  "$prefix/share/metainfo/org.pathwick.Pathwick.metainfo.xml"
  "$prefix/share/dbus-1/services/org.pathwick.FileManager1.service"
  "$prefix/share/doc/pathwick/copyright" "$prefix/share/doc/pathwick/changelog.Debian.gz"
)
for program in pathwick entitor traymate; do
  expected+=("$prefix/share/man/man1/$program.1.gz" "$prefix/share/icons/hicolor/scalable/apps/$program.svg")
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("$prefix/share/icons/hicolor/${size}x${size}/apps/$program.png")
  done
done
for f in "${expected[@]}"; do
  [[ -e $f ]] || fail "not installed: ${f#"$prefix"/}"
done
# Nothing of the build's own: no tests, benchmarks or state folders.
extra=$(find "$prefix" -type f \( -name '*_tests' -o -name '*bench*' -o -path '*/Config/*' -o -path '*/Log/*' \
  -o -name portable \))
[[ -z $extra ]] || fail "installed what it should not: $extra"

# The commands are links into the installation folder, and work from there.
for pair in pathwick:Pathwick entitor:Tools/Entitor/Entitor traymate:Tools/Traymate/Traymate; do
  command=${pair%%:*}
  [[ -L $prefix/bin/$command ]] || fail "bin/$command is not a link"
  [[ $(realpath "$prefix/bin/$command") == "$(realpath "$lib/${pair#*:}")" ]] || fail "bin/$command points elsewhere"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$prefix/bin/$command" --version) || fail "$command --version"
  [[ $out == *"(Build "* ]] || fail "$command --version printed: $out"
done

grep -qx "Exec=$prefix/bin/pathwick" "$prefix/share/dbus-1/services/org.pathwick.FileManager1.service" ||
  fail "the D-Bus service does not start the installed command"
grep -qx 'Name=org.freedesktop.FileManager1' "$prefix/share/dbus-1/services/org.pathwick.FileManager1.service" ||
  fail "the D-Bus service names another bus name"
grep -q '^MimeType=inode/directory;' "$prefix/share/applications/org.pathwick.Pathwick.desktop" ||
  fail "Pathwick's launcher does not open folders"
grep -q '^Name\[zh_CN\]=' "$prefix/share/applications/org.pathwick.Pathwick.desktop" || fail "no Chinese name"
grep -qx 'Exec=pathwick %U' "$prefix/share/applications/org.pathwick.Pathwick.desktop" ||
  fail "Pathwick's launcher does not take URIs"
grep -qx 'Name\[zh_CN\]=主文件夹' "$prefix/share/applications/org.pathwick.Pathwick.desktop" ||
  fail "Pathwick's launcher has no 主文件夹 action"
grep -qx 'Name\[zh_CN\]=回收站' "$prefix/share/applications/org.pathwick.Pathwick.desktop" &&
  grep -qx 'Exec=pathwick trash:///' "$prefix/share/applications/org.pathwick.Pathwick.desktop" &&
  grep -qx 'Actions=home;trash;' "$prefix/share/applications/org.pathwick.Pathwick.desktop" ||
  fail "Pathwick's launcher has no 回收站 action"

# Debian's forms: a machine-readable copyright with the licence, compressed changelog and pages.
head -n1 "$prefix/share/doc/pathwick/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "copyright is not DEP-5"
grep -q '^License: Pathwick-freeware$' "$prefix/share/doc/pathwick/copyright" || fail "copyright names no licence"
for gz in "$prefix/share/doc/pathwick/changelog.Debian.gz" "$prefix"/share/man/man1/*.gz; do
  gzip -t "$gz" || fail "not gzip: $gz"
done

desktop-file-validate "$prefix"/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.pathwick.Pathwick.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$prefix/share/metainfo/org.pathwick.Pathwick.metainfo.xml" || fail "appstreamcli validate"
# Each screenshot the metadata names is kept in the source tree at the size it states.
source_root=$(cd "$(dirname "$0")/../.." && pwd)
shots=0
while read -r image; do
  width=$(sed -n 's/.*width="\([0-9]*\)".*/\1/p' <<<"$image")
  height=$(sed -n 's/.*height="\([0-9]*\)".*/\1/p' <<<"$image")
  png=$source_root/packaging/screenshots/${image##*/}
  [[ -s $png ]] || fail "screenshot ${image##*/} is not in packaging/screenshots"
  [[ $(od -An -j16 -N8 -tx1 "$png" | tr -d ' \n') == $(printf '%08x%08x' "$width" "$height") ]] ||
    fail "screenshot ${image##*/} is not ${width}x${height}"
  shots=$((shots + 1))
done < <(grep -o '<image[^>]*>[^<]*' "$prefix/share/metainfo/org.pathwick.Pathwick.metainfo.xml")
((shots > 0)) || fail "the metadata names no screenshot"
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "man page $page: $warnings"
done
for svg in "$prefix"/share/icons/hicolor/scalable/apps/*.svg; do
  grep -q '<svg' "$svg" || fail "not an SVG: $svg"
done
for png in "$prefix"/share/icons/hicolor/*/apps/*.png; do
  size=${png#"$prefix"/share/icons/hicolor/}
  size=${size%%x*}
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' ') == 89504e470d0a1a0a ]] || fail "not a PNG: $png"
  # Width and height, big-endian at bytes 16 and 20 of the header.
  [[ $(od -An -tu1 -j 16 -N 8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}') == "${size}x${size}" ]] ||
    fail "wrong size: $png"
done
echo "install tree: all entries present and valid"
