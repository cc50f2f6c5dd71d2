#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (15 s each, as many at once as there are cores), starting from the seeds
# under tests/data/fuzz/. Any crash, hang or sanitizer report fails the run;
# the input that caused it is kept under build/fuzz/artifacts/ to become a
# regression seed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/common.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${NORVANE_FUZZ_SECONDS:-15}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja "${unity_build[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORVANE_BUILD_TESTS=OFF -DNORVANE_BUILD_GUI=OFF -DNORVANE_BUILD_FUZZ=ON >/dev/null
# A target of each fuzz/NAME_fuzz.cpp.
mapfile -t targets < <(cd fuzz && ls -- *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
# Only the targets and the library under them: the programs have their own tests.
cmake --build build/fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build/fuzz/artifacts
# fuzz_one TARGET: runs one target from its seeds; its log is printed when it fails.
fuzz_one() {
  local target=$1 corpus status=0
  corpus=$(mktemp -d)
  cp tests/data/fuzz/"$target"/* "$corpus"/
  if ! build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/artifacts/"$target"- "$corpus" 2>build/fuzz/"$target".log; then
    echo "=== fuzz $target failed:"
    tail -30 build/fuzz/"$target".log
    status=1
  else
    echo "=== fuzz $target (${seconds}s): $(grep -E '^Done' build/fuzz/"$target".log || true)"
  fi
  rm -rf "$corpus"
  return "$status"
}
export -f fuzz_one
export seconds
# As many targets at once as the machine has cores, each for its own time.
printf '%s\n' "${targets[@]}" | xargs -P "$(nproc)" -I{} bash -c 'fuzz_one {}'
