#!/usr/bin/env bash
# Takes a screenshot of the Windows desktop program's two windows under Wine,
# on a virtual X display with a window manager on a plain desktop, and writes
# it to docs/screenshot-windows.png (beside the Linux one).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh imagemagick
bash scripts/windows.sh --build-only >/dev/null
export WINEPREFIX=$PWD/build/wine WINEDEBUG=-all
mkdir -p docs
# The main window stands at 278,150 and the dialog in the centre of the screen.
xvfb-run -a -s "-screen 0 1280x720x24" scripts/with-window-manager.sh bash -c '
  wine build/windows/src/norvane.exe &
  sleep 5
  status=0
  import -window root -crop 540x330+250+110 +repage docs/screenshot-windows.png || status=$?
  wineserver -k
  exit "$status"'
echo "Wrote docs/screenshot-windows.png"
