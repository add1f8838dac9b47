#!/usr/bin/env bash
# Shared set-up of ./run and ./run-tests: dependencies, configure, build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# PW_WERROR=ON (as ./run-tests sets it) makes warnings errors; a plain ./run builds without.
werror="${PW_WERROR:-OFF}"
if [[ ! -f build/CMakeCache.txt ]]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPW_WERROR="$werror"
elif ! grep -qx "PW_WERROR:BOOL=$werror" build/CMakeCache.txt; then
  cmake -S . -B build -DPW_WERROR="$werror"
fi
cmake --build build -j "$(nproc)"
