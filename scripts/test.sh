#!/usr/bin/env bash
# Builds and runs every test twice: optimised, then under AddressSanitizer and
# UndefinedBehaviorSanitizer. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

jobs=$(nproc)
status=0
run_suite() {
  local name=$1; shift
  echo "=== $name build ==="
  cmake -S . -B "build/$name" -G Ninja "$@"
  cmake --build "build/$name" -j "$jobs"
  echo "=== $name tests ==="
  (cd "build/$name" && ctest --output-on-failure -j "$jobs") || status=1
}

run_suite release -DCMAKE_BUILD_TYPE=Release
run_suite sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_SANITIZE=ON

if [ "$status" -ne 0 ]; then echo "Some tests failed."; fi
exit "$status"
