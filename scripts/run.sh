#!/usr/bin/env bash
# Builds the desktop program and starts it. Without a display the desktop
# program cannot start: it says so first and builds only the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the desktop program"
  echo "cannot start. Run this command in a graphical session, or over ssh -X."
  echo "The command-line tool does the same work without one; building it now."
  bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"
  cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF
  cmake --build build/app -j "$(nproc)" --target norvane-cli
  echo
  echo "Built build/app/src/norvane-cli; try: build/app/src/norvane-cli --help"
  exit 1
fi

bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}"
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF -DNORVANE_BUILD_GUI=ON
cmake --build build/app -j "$(nproc)"
exec build/app/src/norvane
