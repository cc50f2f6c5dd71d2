#!/usr/bin/env bash
# Takes screenshots of the Windows installer's pages under Wine, on a virtual
# X display with a window manager: welcome, folder, the install's progress
# and finish, side by side, into docs/screenshot-installer.png. Builds the
# package first (scripts/windows.sh --build-only) and installs it in a Wine
# installation of its own (build/wine-screenshot), going through the pages
# with the keyboard as a user would.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/common.sh
bash scripts/ensure-packages.sh imagemagick xdotool
bash scripts/windows.sh --build-only >/dev/null
export WINEPREFIX=$PWD/build/wine-screenshot WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX" build/screenshot-installer
xvfb-run -a wineboot --init >/dev/null 2>&1
wineserver -w
mkdir -p build/screenshot-installer docs
package=$(winepath -w "build/windows/norvane-$norvane_version-x64.msi")
# Ended before the installer starts: Wine started here has no display.
wineserver -w
# The dialog (370 by 270 units) stands in the middle of the 800 by 600 screen.
xvfb-run -a -s "-screen 0 800x600x24" scripts/with-window-manager.sh bash -c '
  shot() { import -window root -crop 500x385+150+98 +repage "build/screenshot-installer/$1.png"; }
  wine msiexec /i "$1" &
  for _ in $(seq 300); do xdotool search --name "Setup" >/dev/null 2>&1 && break; sleep 0.2; done
  sleep 2; shot 1
  xdotool key Return; sleep 1.5; shot 2
  # The install is short: pictures taken one after the other, the one with
  # the most colours (the page drawn, the bar begun) kept.
  xdotool key Return
  for i in $(seq 12); do shot "3-$i"; done
  sleep 3; shot 4
  xdotool key Return
  wait
  wineserver -k' _ "$package"
cd build/screenshot-installer
progress=$(for f in 3-*.png; do echo "$(identify -format %k "$f") $f"; done | sort -n | tail -1 | cut -d' ' -f2)
convert 1.png 2.png +append top.png
convert "$progress" 4.png +append bottom.png
convert top.png bottom.png -append ../../docs/screenshot-installer.png
echo "Wrote docs/screenshot-installer.png"
