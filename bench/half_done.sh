#!/usr/bin/env bash
# What recognising a half-done file costs: norvane-cli check on a file of
# 1 GiB (text, and random bytes), which reads its first bytes, seven samples
# spread through it and its last block, and decrypts samples within the first
# MiB; and the same file's check after its page cache was dropped, where the
# samples are read from the disk. Run from the source folder after a release
# build:  bash bench/half_done.sh [build/release] [SIZE-IN-MIB]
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
