#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (about 60 s in all), starting from the seeds under tests/data/fuzz/. Any
# crash, hang or sanitizer report fails the run; the input that caused it is
# kept under build/fuzz/artifacts/ to become a regression seed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${NORVANE_FUZZ_SECONDS:-15}
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DNORVANE_BUILD_TESTS=OFF -DNORVANE_BUILD_GUI=OFF -DNORVANE_BUILD_FUZZ=ON >/dev/null
cmake --build build/fuzz -j "$(nproc)"

mkdir -p build/fuzz/artifacts
status=0
for target in text_to_bytes format_round_trip digest decipher; do
  corpus=$(mktemp -d)
  cp tests/data/fuzz/"$target"/* "$corpus"/
  echo "=== fuzz $target (${seconds}s) ==="
  if ! build/fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/artifacts/"$target"- "$corpus" 2>build/fuzz/"$target".log; then
    tail -30 build/fuzz/"$target".log
    status=1
  else
    grep -E '^Done' build/fuzz/"$target".log || true
  fi
  rm -rf "$corpus"
done
exit "$status"
