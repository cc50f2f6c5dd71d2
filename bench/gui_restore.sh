#!/usr/bin/env bash
# Measures the desktop program's "Restoring ..." as a user meets it: under a
# virtual display with a window manager, a 200 MiB file is encrypted through
# the real windows, Cancel (Esc) is pressed once 90 % of it is rewritten, and
# the time from the cancel to the "Cancelled" message is printed.
#   bash bench/gui_restore.sh [--keep-key-stream SIZE]   (0: nothing kept, as before)
# Builds build/release first when the program is not there.
set -euo pipefail
cd "$(dirname "$0")/.."
program=build/release/src/norvane
[ -x "$program" ] || { cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null &&
  cmake --build build/release -j "$(nproc)" --target norvane >/dev/null; }
size=$((200 << 20))
screen=:${NORVANE_BENCH_DISPLAY:-93}
work=$(mktemp -d)
Xvfb "$screen" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "${norvane:-}" "${manager:-}" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
export DISPLAY=$screen
openbox >/dev/null 2>&1 &
manager=$!
sleep 1
head -c "$size" /dev/urandom >"$work/big"
mkdir -p "$work/config"
HOME=$work XDG_CONFIG_HOME=$work/config QT_QPA_PLATFORM=xcb "$program" "$@" >/dev/null 2>&1 &
norvane=$!
sleep 3
visible() { xdotool search --onlyvisible --name . | sort; }
# The password dialog has the keyboard; then "Encrypt file" has it (Enter
# presses it).
xdotool type --delay 20 "benchmark password"
xdotool key Return
sleep 1
xdotool key Return
sleep 2
# The file dialog opens in the home folder: the name typed into its field;
# then the first encrypt asks for the password again.
xdotool type --delay 5 big
xdotool key Return
sleep 1
xdotool type --delay 20 "benchmark password"
xdotool key Return
started=$(date +%s.%N)

# 90 % is rewritten once the block at 90 % has changed.
block=$((size * 9 / 10 / 4096))
sample() { dd if="$work/big" bs=4096 skip="$block" count=1 status=none | md5sum; }
original=$(sample)
until [ "$(sample)" != "$original" ]; do sleep 0.02; done
reached=$(date +%s.%N)
before=$(visible)
xdotool key Escape
cancelled=$(date +%s.%N)
# The message box that says the file was left unchanged is the new window.
until [ -n "$(comm -13 <(echo "$before") <(visible))" ]; do sleep 0.01; done
ended=$(date +%s.%N)
echo "rewriting up to 90 %: $(echo "$reached - $started" | bc) s"
echo "Restoring ...: $(echo "$ended - $cancelled" | bc) s (from Cancel to the message)"
