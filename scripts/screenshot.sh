#!/usr/bin/env bash
# Takes a screenshot of both windows under a virtual X display, with a window
# manager on a plain desktop, and writes it to docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" xvfb x11-xserver-utils imagemagick openbox

cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=Release -DNORVANE_BUILD_TESTS=OFF
cmake --build build/app -j "$(nproc)"

screen=:97
work=$(mktemp -d)
Xvfb "$screen" -screen 0 1280x720x24 -nolisten tcp &
xvfb=$!
trap 'kill "${program:-}" "${manager:-}" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$screen
# The window manager as it comes, with its default theme.
openbox 2>/dev/null &
manager=$!
sleep 1
# A plain desktop.
xsetroot -solid '#3c6e8f'
QT_QPA_PLATFORM=xcb build/app/src/norvane 2>/dev/null &
program=$!
sleep 3
mkdir -p docs
# The main window stands at 278,150 and the dialog in the centre of the screen.
import -window root -crop 540x330+250+110 +repage docs/screenshot.png
echo "Wrote docs/screenshot.png"
