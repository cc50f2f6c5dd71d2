#!/usr/bin/env bash
# Takes a screenshot of both windows under a virtual X display and writes it
# to docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" xvfb imagemagick openbox

cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF
cmake --build build/app -j "$(nproc)"

display=:97
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp &
xvfb=$!
trap 'kill "$program" "$manager" "$xvfb" 2>/dev/null || true' EXIT
sleep 1
DISPLAY="$display" openbox &
manager=$!
sleep 1
DISPLAY="$display" QT_QPA_PLATFORM=xcb build/app/src/norvane &
program=$!
sleep 3
mkdir -p docs
# The main window stands at 278,150 and the dialog in the centre of the screen.
DISPLAY="$display" import -window root -crop 540x330+250+110 +repage docs/screenshot.png
echo "Wrote docs/screenshot.png"
