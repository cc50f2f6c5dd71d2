#!/usr/bin/env bash
# Makes every include of a library header name it as an installed program does:
# "core/progress.h" becomes "norvane/core/progress.h", for each header under
# src/platform, src/core, src/hash, src/cipher, src/managers and src/app, in every
# C++ file of the repository. The build finds "norvane/..." through forwarding
# headers (cmake/NorvaneIncludeTree.cmake), the installed library under include/.
# Idempotent: run it again after merging work that still uses the short names.
#   bash scripts/include-norvane.sh [--check]   (--check lists what it would change, exits 1 if anything)
set -euo pipefail
cd "$(dirname "$0")/.."

script=$(mktemp)
trap 'rm -f "$script"' EXIT
# One exact substitution per library header, so that a test's own "app/..." is left alone.
git ls-files -z --cached --others --exclude-standard -- \
    src/platform src/core src/hash src/cipher src/managers src/app \
  | tr '\0' '\n' | grep '\.h$' | sed 's|^src/||' | while read -r header; do
  [ -e "src/$header" ] || continue
  escaped=$(sed 's/[.]/\\./g' <<<"$header")
  printf 's|^\\([[:space:]]*#[[:space:]]*include[[:space:]]*\\)"%s"|\\1"norvane/%s"|\n' "$escaped" "$header"
done >"$script"

mapfile -d '' files < <(git ls-files -z --cached --others --exclude-standard -- \
  '*.h' '*.hpp' '*.cpp' '*.cc' '*.rc' '*.rc.in' '*.h.in' '*.cpp.in')
changed=()
for file in "${files[@]}"; do
  [ -e "$file" ] || continue
  if ! sed -f "$script" "$file" | cmp -s - "$file"; then changed+=("$file"); fi
done
if [ "${1:-}" = --check ]; then
  printf '%s\n' "${changed[@]}"
  [ ${#changed[@]} -eq 0 ]
  exit
fi
for file in "${changed[@]}"; do sed -i -f "$script" "$file"; done
echo "${#changed[@]} files rewritten"
