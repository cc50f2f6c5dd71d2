#!/usr/bin/env bash
# Checks what a user and a developer get: installs build/release into a
# temporary prefix and compares the files with packaging/installed-files.txt,
# runs the installed tool, validates the desktop entry, metainfo and manual
# pages, builds the example against the prefix (CMake and pkg-config), then
# builds the Debian packages, runs lintian on them, unpacks them into a
# throwaway root and runs the programs there.
#   --update-list  rewrites packaging/installed-files.txt from this build (review the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

list=packaging/installed-files.txt
source scripts/common.sh
version=$norvane_version app_id=$norvane_app_id
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# The files under a tree, relative to it, one a line, in a fixed order.
files_under() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

step "build (reusing build/release)"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)" >/dev/null

step "install into a temporary prefix"
cmake --install build/release --prefix "$prefix" >/dev/null
files_under "$prefix" >"$work/installed.txt"
if [ "${1:-}" = "--update-list" ]; then
  { echo "# Every file that cmake --install writes, relative to the prefix; the Debian packages"
    echo "# hold the same (lib/ there is lib/<multiarch>/) and their copyright and changelog."
    echo "# Rewrite with: bash scripts/install-check.sh --update-list; review the diff."
    cat "$work/installed.txt"; } >"$list"
  echo "Wrote $list"
fi
diff -u <(grep -v '^#' "$list") "$work/installed.txt" \
  || fail "the installed files differ from $list (bash scripts/install-check.sh --update-list rewrites it)"

step "the installed norvane-cli"
"$prefix/bin/norvane-cli" selftest >"$work/selftest.txt" || { cat "$work/selftest.txt"; fail "selftest"; }
tail -1 "$work/selftest.txt"
[ "$("$prefix/bin/norvane-cli" --version)" = "norvane-cli $version" ] || fail "norvane-cli --version is not $version"
if readelf -d "$prefix/bin/norvane-cli" | grep NEEDED | grep -i qt; then fail "norvane-cli links Qt"; fi

step "one application id everywhere: $app_id"
share=$prefix/share
desktop=$share/applications/$app_id.desktop
metainfo=$share/metainfo/$app_id.metainfo.xml
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "launchable"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
grep -qF "$app_id" "$prefix/bin/norvane" || fail "the program does not name its desktop file $app_id"

step "desktop entry, metainfo and icons"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
for size in 16 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x$size/apps/$app_id.png" | grep -q "PNG image data, $size x $size," \
    || fail "the ${size}x$size icon is not a PNG of that size"
done

step "manual pages"
for page in "$share"/man/man1/*.1.gz; do
  zcat "$page" | groff -ww -man -Tutf8 >/dev/null 2>"$work/groff.txt"
  [ ! -s "$work/groff.txt" ] || { cat "$work/groff.txt"; fail "groff warns about $page"; }
done
cli_page=$(zcat "$share/man/man1/norvane-cli.1.gz" | groff -man -Tutf8 2>/dev/null | col -b)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS INTERRUPTS "EXIT STATUS" FILES SECURITY EXAMPLES; do
  grep -q "^$section\$" <<<"$cli_page" || fail "norvane-cli(1) has no $section section"
done
# Every command that the tool's own help lists, and every option that each
# command's help names ("-p, --password-file" or "--atomic"), is in its manual page.
commands=$("$prefix/bin/norvane-cli" --help | awk '/^Commands:$/ {listed = 1; next} /^$/ {listed = 0} listed {print $1}')
[ -n "$commands" ] || fail "norvane-cli --help lists no commands"
for command in $commands; do
  grep -qE -- "^ +$command( |$)" <<<"$cli_page" || fail "norvane-cli(1) does not describe the command $command"
  "$prefix/bin/norvane-cli" "$command" --help >"$work/help.txt" || fail "norvane-cli $command --help"
  while read -r option; do
    grep -qF -- "$option" <<<"$cli_page" || fail "norvane-cli(1) does not describe $option of $command"
  done < <(awk '/^Options:$/ {listed = 1; next} /^$/ {listed = 0} listed' "$work/help.txt" \
             | grep -oE -- '^ {2,6}(-[a-zA-Z], )?--[a-z][a-z-]*' | sed -E 's/^ +//')
done
for option in "-h, --help" "-V, --version"; do
  grep -qF -- "$option" <<<"$cli_page" || fail "norvane-cli(1) does not describe $option"
done

step "the example against the prefix"
example_input=$work/input.txt
key=$work/key.txt
printf 'The quick brown fox jumps over the lazy dog' >"$example_input"
printf 'a key text' >"$key"
text="Hello, NORVANE"
# The example's results must equal those of tools we did not write or of another path.
check_example() {  # check_example PROGRAM NORVANE-CLI
  local output expected
  output=$("$1" "$example_input" "$key" "$text")
  expected=$(md5sum "$example_input")
  [ "$(sed -n 1p <<<"$output")" = "$expected" ] || fail "$1: the MD5 digest differs from md5sum's"
  expected=$(printf '%s' "$text" | "$2" encipher --cipher IDEA --key-file "$key")
  [ "$(sed -n 2p <<<"$output")" = "$expected" ] || fail "$1: the enciphered text differs from norvane-cli's"
  [ "$(sed -n 3p <<<"$output")" = "$text" ] || fail "$1: deciphering did not give the text back"
  [ "$(sed -n 4p <<<"$output")" = "NORVANE $version" ] || fail "$1: the version header is not $version"
}
cmake -S examples -B "$work/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
grep -q "^Norvane_DIR:PATH=$prefix/" "$work/example-cmake/CMakeCache.txt" || fail "find_package found another Norvane"
cmake --build "$work/example-cmake" >/dev/null
check_example "$work/example-cmake/digest_and_encipher" "$prefix/bin/norvane-cli"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
[ "$(pkg-config --modversion norvane)" = "$version" ] || fail "pkg-config gives another version"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/example-pkg-config" examples/digest_and_encipher.cpp \
  $(pkg-config --cflags --libs norvane)
unset PKG_CONFIG_PATH
check_example "$work/example-pkg-config" "$prefix/bin/norvane-cli"

step "Debian packages"
bash scripts/package.sh >"$work/package.log" 2>&1 || { tail -30 "$work/package.log"; fail "building the packages"; }
packages=(build/package/packages/{norvane,norvane-cli,libnorvane-dev}_"$version"_*.deb)
for deb in "${packages[@]}"; do [ -f "$deb" ] || fail "no package $deb"; done
# No warnings and no errors: a warning to be accepted goes into --suppress-tags with its reason.
# Two notes (informational, not warnings) stay: extra-license-file, for the issue asks for
# the LICENSE beside the README in doc/norvane/; hardening-no-fortify-functions on norvane,
# whose own code calls none of the fortified functions (it is built with the same flags).
status=0
lintian --fail-on error,warning --display-info "${packages[@]}" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian"
dpkg-deb -f "${packages[0]}" Depends | grep -q libqt6widgets6 || fail "norvane does not depend on Qt 6 Widgets"
if dpkg-deb -f "${packages[1]}" Depends | grep -i qt; then fail "norvane-cli depends on Qt"; fi

step "the packages hold the installed files"
root=$work/root
for deb in "${packages[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sed 's|^\./usr/||' \
    | grep -vx "share/doc/$name/copyright\|share/doc/$name/changelog.gz" >>"$work/packaged.txt"
  [ "$(dpkg-deb -c "$deb" | grep -c "/usr/share/doc/$name/\(copyright\|changelog.gz\)$")" -eq 2 ] \
    || fail "$name lacks its copyright or changelog"
  dpkg -x "$deb" "$root"
done
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
diff -u "$work/installed.txt" <(sed "s|^lib/$arch/|lib/|" "$work/packaged.txt" | LC_ALL=C sort) \
  || fail "the packages do not hold the files that cmake --install writes"

step "the programs from the unpacked packages"
"$root/usr/bin/norvane-cli" selftest | tail -1
[ "$("$root/usr/bin/norvane-cli" --version)" = "norvane-cli $version" ] || fail "packaged norvane-cli --version"
if ldd "$root/usr/bin/norvane" | grep 'not found'; then fail "norvane misses a library"; fi
# The desktop program runs until it is closed: still running after three seconds is the pass.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 "$root/usr/bin/norvane" || status=$?
[ "$status" -eq 124 ] || fail "the packaged norvane ended by itself with status $status"
cmake -S examples -B "$work/example-package" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" >/dev/null
cmake --build "$work/example-package" >/dev/null
check_example "$work/example-package/digest_and_encipher" "$root/usr/bin/norvane-cli"

echo "install check passed"
