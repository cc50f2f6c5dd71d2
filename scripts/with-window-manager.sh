#!/usr/bin/env bash
# Runs a command on the X display in $DISPLAY (a virtual one from xvfb-run)
# with a window manager on it, as a desktop has: openbox, its title bars
# showing only the buttons a window asks for. Gives the command's status.
#   xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-window-manager.sh COMMAND...
set -uo pipefail
work=$(mktemp -d)
sed 's|<titleLayout>.*</titleLayout>|<titleLayout>NLC</titleLayout>|' /etc/xdg/openbox/rc.xml >"$work/rc.xml"
openbox --config-file "$work/rc.xml" 2>/dev/null &
manager=$!
trap 'kill "$manager" 2>/dev/null; rm -rf "$work"' EXIT
# Until the manager has taken the screen (a bound only against a hang).
for _ in $(seq 600); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xsetroot -solid '#3c6e8f' 2>/dev/null || true
"$@"
