#!/usr/bin/env bash
# Builds and runs every test twice: optimised as the Debian packages are
# built, then under AddressSanitizer and UndefinedBehaviorSanitizer; checks
# the installed files and the Debian packages, made of that first build; then
# runs the GUI tests under valgrind and the fuzz targets for a bounded time;
# then cross-builds the tool and the tests for Windows and runs them under
# Wine; last, builds the source package in a clean chroot when what that
# proves can have changed (scripts/chroot-build.sh). Exits non-zero when
# anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/common.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}" \
  "${PACKAGE_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${CHROOT_PACKAGES[@]}"

jobs=$(nproc)
passed=0
failed=0
tally() {  # tally NAME STATUS: counts a stage that has ended
  if [ "$2" -eq 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "*** $1 failed"; fi
}
record() {  # record NAME COMMAND...: runs a stage, counts it and says how long it took
  local name=$1 start=$SECONDS status=0; shift
  echo "=== $name ==="
  "$@" || status=$?
  tally "$name" "$status"
  echo "=== $name: $((SECONDS - start)) s"
}
# A stage that runs beside the next one, for it waits on its tools, on the
# package manager and on the disk more than it computes: its output goes to
# a log, shown with its time when the stage is awaited.
record_beside() {  # record_beside NAME COMMAND...
  beside_name=$1 beside_log=build/beside.log
  mkdir -p build
  (start=$SECONDS status=0; "${@:2}" >"$beside_log" 2>&1 || status=$?
   echo "=== $beside_name: $((SECONDS - start)) s (beside the stage after it)" >>"$beside_log"; exit "$status") &
  beside_pid=$!
}
await_beside() {
  local status=0
  wait "$beside_pid" || status=$?
  echo "=== $beside_name ==="
  cat "$beside_log"
  tally "$beside_name" "$status"
}
release_stage() { configure_release build/release && build_release build/release -j "$jobs"; }
sanitizer_stage() {
  cmake -S . -B build/sanitize -G Ninja "${unity_build[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORVANE_SANITIZE=ON \
    && cmake --build build/sanitize -j "$jobs"
}
# Twice as many suites at once as there are cores: many wait on the programs
# they start, on signals and on the disk more than they compute.
run_ctest() { (cd "build/$1" && ctest --output-on-failure -j "$((2 * jobs))"); }
valgrind_gui() {
  QT_QPA_PLATFORM=offscreen run_sharded build/valgrind valgrind --quiet --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=definite --suppressions=tests/gui/qt_threads.supp build/release/tests/norvane_gui_tests --gtest_brief=1
}

record "release build" release_stage
record "release tests" run_ctest release
record_beside "install and packages" bash scripts/install-check.sh
record "sanitizer build" sanitizer_stage
await_beside
record "sanitizer tests" run_ctest sanitize
record "GUI tests under valgrind" valgrind_gui
record "fuzzing" bash scripts/fuzz.sh
record "Windows build and tests under Wine" bash scripts/windows.sh
record "the source package in a clean chroot" bash scripts/chroot-build.sh

echo "stages: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
