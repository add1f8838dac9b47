#!/usr/bin/env bash
# Runs the fuzz harnesses of tests/fuzz with libFuzzer, each for the time given, from seeds
# the harnesses make themselves. Builds into build-fuzz/ with clang, address and undefined
# sanitizers. Findings (crash-*, leak-*, timeout-*) land in build-fuzz/fuzz-findings/NAME/;
# run one again with: build-fuzz/tests/fuzz/NAME_seeds FILE
#   scripts/fuzz.sh [SECONDS_EACH] [NAME...]      e.g. scripts/fuzz.sh 300 fuzz_names
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

need=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${need[@]}"; do
  [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ ! -f build-fuzz/CMakeCache.txt ]]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 -DPW_FUZZ=ON
fi
mapfile -t all < <(sed -n 's/^pw_fuzz_target(\([a-z0-9_]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)
targets=("$@")
((${#targets[@]})) || targets=("${all[@]}")
build_targets=()
for t in "${targets[@]}"; do build_targets+=("$t" "${t}_seeds"); done
cmake --build build-fuzz -j "$(nproc)" --target "${build_targets[@]}"

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
summary=()
for t in "${targets[@]}"; do
  # Absolute: a harness may change its working folder.
  corpus=$PWD/build-fuzz/fuzz-corpus/$t findings=$PWD/build-fuzz/fuzz-findings/$t
  mkdir -p "$corpus" "$findings"
  "build-fuzz/tests/fuzz/${t}_seeds" --write-seeds "$corpus" >/dev/null
  log=build-fuzz/fuzz-findings/$t.log
  status=0
  "build-fuzz/tests/fuzz/$t" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found=$(find "$findings" -type f | wc -l)
  summary+=("$t: ${runs:-?} executions, $found findings, exit $status")
done
printf '%s\n' "${summary[@]}"
