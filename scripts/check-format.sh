#!/usr/bin/env bash
# Fails when a C++ source of the project differs from what .clang-format makes of it.
# Fast (one clang-format run over every file), so it goes before the build.
set -euo pipefail
cd "$(dirname "$0")/.."
formatter=$(command -v clang-format-14 || command -v clang-format || true)
[[ -n $formatter ]] || { echo "clang-format is not installed (scripts/install-deps.sh)" >&2; exit 1; }
mapfile -t files < <(git ls-files 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if ! "$formatter" --dry-run --Werror "${files[@]}" 2>/tmp/pathwick-format.$$; then
  grep -E "^[^ ].*: error:" /tmp/pathwick-format.$$ | cut -d: -f1 | sort -u | sed 's/^/  /' >&2
  rm -f /tmp/pathwick-format.$$
  echo "These files differ from .clang-format; run: $formatter -i <file>" >&2
  exit 1
fi
rm -f /tmp/pathwick-format.$$
