#!/usr/bin/env bash
# What recognising a half-done file costs, on files of 1 GiB: norvane-cli
# check on text and on random bytes (its first bytes, seven samples spread
# through it and its last block, decrypting those within the first MiB),
# with the file in the page cache and after the cache was dropped; then a text
# file that an encrypt killed half-way left encrypted up to 512 MiB (the test
# build of the tool stops itself there and is killed): check (which then
# halves the span between the samples that disagree) and recover
# --find-boundary, which generates the key stream up to the boundary, from a
# fresh session. Run from the source folder after a release build:
#   bash bench/half_done.sh [build/release] [SIZE-IN-MIB]
set -euo pipefail
build=${1:-build/release}
mib=${2:-1024}
cli=$build/src/norvane-cli
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf secret > "$work/pw"
python3 - "$work/text" "$mib" <<'PY'
import sys
line = b"the file was left half done when the power went out, and nothing said so\n"
block = line * (1048576 // len(line) + 1)
with open(sys.argv[1], "wb") as out:
    for _ in range(int(sys.argv[2])):
        out.write(block[:1048576])
PY
head -c "$((mib * 1048576))" /dev/urandom > "$work/random"
timed() {  # timed LABEL COMMAND...
  local start end
  start=$(date +%s.%N); "${@:2}" > /dev/null || true; end=$(date +%s.%N)
  printf '%-40s %8.3f s\n' "$1" "$(echo "$end - $start" | bc)"
}
for kind in text random; do
  timed "check, $kind, $mib MiB, cached" "$cli" check -p "$work/pw" "$work/$kind"
  if [ -w /proc/sys/vm/drop_caches ]; then
    sync; echo 1 > /proc/sys/vm/drop_caches
    timed "check, $kind, $mib MiB, from the disk" "$cli" check -p "$work/pw" "$work/$kind"
  fi
done
held=$build/tests/norvane-cli-held
if [ -x "$held" ]; then
  NORVANE_TEST_STOP_AT=$((mib / 2 * 1048576)) "$held" encrypt -q -p "$work/pw" "$work/text" &
  pid=$!
  while [ "$(ps -o stat= -p "$pid" | cut -c1)" != T ]; do sleep 0.2; done
  kill -KILL "$pid"; wait "$pid" 2>/dev/null || true
  timed "check, text half encrypted, cached" "$cli" check -p "$work/pw" "$work/text"
  "$cli" check -p "$work/pw" "$work/text" || true
  timed "recover --find-boundary, half encrypted" "$cli" recover --find-boundary -p "$work/pw" "$work/text"
  "$cli" recover --find-boundary -p "$work/pw" "$work/text" || true
fi
