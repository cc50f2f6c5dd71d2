#!/usr/bin/env bash
# Checks what a user and a developer get: installs build/release into a
# temporary prefix and compares the files with packaging/installed-files.txt,
# runs the installed tool, validates the desktop entry, metainfo and manual
# pages, reads and runs the file managers' actions as each file manager does
# (tests/file-managers/check.py), builds the examples against the prefix (CMake and pkg-config)
# and checks decrypt_file against norvane-cli decrypt,
# compiles every installed header alone and a program with its own core/ and
# platform/ headers against the prefix (pkg-config in both flag orders and
# find_package), then builds the Debian source and binary packages of the
# release build (scripts/package.sh), runs lintian on them, checks their
# hardening, installs them on this machine, uses them (gio offers NORVANE for
# every file type), runs their autopkgtest
# against them, and purges them without leftovers.
#   --update-list   rewrites packaging/installed-files.txt from this build (review the diff)
#   --reproducible  builds the packages a second time, from nothing, without the compiler
#                   cache and in another folder, and compares them bit for bit with those of
#                   the release build, which the cache compiled (a cold build of the
#                   packages: left out of the test command for its time, run before a release)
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

# An ordinary user is told that a missing package needs root, and is not
# stopped when everything is there.
step "an ordinary user: told that missing packages need root, not stopped when all are there"
if command -v setpriv >/dev/null; then
  as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups -- "$@"; }
  as_nobody bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" \
    || fail "ensure-packages.sh stops an ordinary user although every package is installed"
  status=0
  as_nobody bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" norvane-not-a-package >"$work/hint.txt" 2>&1 || status=$?
  [ "$status" -ne 0 ] && grep -q "needs root" "$work/hint.txt" && grep -qF "sudo apt-get install" "$work/hint.txt" \
    && ! grep -qi "permission denied" "$work/hint.txt" \
    || { cat "$work/hint.txt"; fail "ensure-packages.sh does not tell an ordinary user that installing needs root"; }
fi

# The files under a tree, relative to it, one a line, in a fixed order.
files_under() { (cd "$1" && find . \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }

step "build (reusing build/release)"
configure_release build/release >/dev/null
build_release build/release -j "$(nproc)" >/dev/null
# The release build installs into lib/<multiarch>/, as the packages do; the
# list names it lib/.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=lib/$multiarch

step "install into a temporary prefix"
cmake --install build/release --prefix "$prefix" >/dev/null
files_under "$prefix" | sed "s|^$libdir/|lib/|" >"$work/installed.txt"
if [ "${1:-}" = "--update-list" ]; then
  { echo "# Every file that cmake --install writes, relative to the prefix, lib/<multiarch>/ written lib/;"
    echo "# the Debian packages hold the same but for share/doc/, where each carries its own."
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
for url in homepage bugtracker vcs-browser; do
  grep -q "<url type=\"$url\">" "$metainfo" || fail "the metainfo has no $url URL"
done
grep -q '<content_rating type="oars-1.1"' "$metainfo" || fail "the metainfo has no content rating"
grep -qF "$app_id" "$prefix/bin/norvane" || fail "the program does not name its desktop file $app_id"

step "zsh finds the completion under /usr/local and, with its fpath, under another prefix"
zsh_finds() {  # zsh_finds FOLDER: zsh with FOLDER first on its fpath completes norvane-cli with _norvane-cli
  [ "$(zsh -fc 'fpath=("$1" $fpath); autoload -Uz compinit; compinit -u -D; print -r -- ${_comps[norvane-cli]}' \
         zsh "$1")" = _norvane-cli ]
}
zsh_finds "$share/zsh/site-functions" || fail "zsh does not complete norvane-cli from $share/zsh/site-functions"
DESTDIR=$work/local cmake --install build/release --component cli --prefix /usr/local >/dev/null
[ -f "$work/local/usr/local/share/zsh/site-functions/_norvane-cli" ] \
  || fail "the zsh completion under /usr/local is not in share/zsh/site-functions"
zsh -fc 'print -l $fpath' | grep -qx /usr/local/share/zsh/site-functions \
  || fail "zsh does not look in /usr/local/share/zsh/site-functions"

step "desktop entry, metainfo and icons"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
for size in 16 32 48 64 128 256; do
  file "$share/icons/hicolor/${size}x$size/apps/$app_id.png" | grep -q "PNG image data, $size x $size," \
    || fail "the ${size}x$size icon is not a PNG of that size"
done

step "the file managers' actions and the desktop entry, as installed: read and run as each file manager does"
/usr/bin/python3 tests/file-managers/check.py --desktop-entry "$desktop" \
  --dolphin "$share/kio/servicemenus/norvane.desktop" \
  --nemo "$share/nemo/actions/norvane-encrypt.nemo_action" "$share/nemo/actions/norvane-decrypt.nemo_action" \
  --nautilus "$share/nautilus-python/extensions/norvane.py" --thunar "$share/norvane/thunar-actions.xml" \
  --thunar-default tests/file-managers/thunar-default-uca.xml --readme README.md >"$work/file-managers.txt" 2>&1 \
  || { grep -v '^ok: ' "$work/file-managers.txt"; fail "the installed file managers' actions"; }
tail -1 "$work/file-managers.txt"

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

step "norvane(1) names the files that the desktop program writes"
# A run with a home and a runtime folder of its own, until it is ended: each
# file it left there is named in the page's FILES, its number as N.
mkdir -p "$work/home" && mkdir -m 700 "$work/run"
status=0
(cd "$work/home" && env -u XDG_CONFIG_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen \
   timeout 3 "$prefix/bin/norvane" >/dev/null 2>&1) || status=$?
[ "$status" -eq 124 ] || fail "norvane under $prefix ended by itself with status $status"
gui_files=$(zcat "$share/man/man1/norvane.1.gz" | groff -man -Tutf8 2>/dev/null | col -b | sed -n '/^FILES$/,/^[A-Z]/p')
written=$(find "$work/home" "$work/run" -type f | sed "s|^$work/home/|~/|; s|^$work/run/|\$XDG_RUNTIME_DIR/|")
grep -q 'XDG_RUNTIME_DIR' <<<"$written" || fail "norvane wrote no lock file in its runtime folder"
while read -r file; do
  grep -qF -- "$(sed -E 's/-[0-9]+\.lock$/-N.lock/' <<<"$file")" <<<"$gui_files" || fail "norvane(1) does not name $file"
done <<<"$written"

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
# decrypt_file's result must equal norvane-cli decrypt's on the same file and
# password, and be the plaintext: the password's UTF-8 file and the same text
# typed on standard input both become its Windows-1252 bytes. The password is
# one whose UTF-8 bytes, taken as they stand, give another key (checked), so
# that an example that skipped the conversion would fail.
seq 1 60000 >"$work/plain.txt"
printf 'caf\303\251\n' >"$work/password.txt"
check_decrypt() {  # check_decrypt PROGRAM NORVANE-CLI
  local folder
  folder=$(mktemp -d "$work/decrypt-XXXXXX")
  cp "$work/plain.txt" "$folder/encrypted"
  "$2" encrypt -q --password-file "$work/password.txt" "$folder/encrypted" || fail "$2 encrypt"
  cmp -s "$folder/encrypted" "$work/plain.txt" && fail "$2 encrypt left the file as it was"
  "$2" decrypt -q --password-file "$work/password.txt" -o "$folder/by-cli" "$folder/encrypted" || fail "$2 decrypt"
  "$1" "$work/password.txt" "$folder/encrypted" "$folder/by-example" || fail "$1 failed"
  cmp "$folder/by-example" "$folder/by-cli" || fail "$1: the decrypted file differs from norvane-cli decrypt's"
  cmp "$folder/by-example" "$work/plain.txt" || fail "$1: the decrypted file is not the plaintext"
  head -1 "$work/password.txt" | "$1" - "$folder/encrypted" "$folder/typed" || fail "$1 with the password typed failed"
  cmp "$folder/typed" "$work/plain.txt" || fail "$1: the password typed does not decrypt the file"
  "$1" "$work/password.txt" "$folder/encrypted" "$folder/by-cli" 2>/dev/null && fail "$1 replaced an existing output"
  printf 'caf\303\251' >"$folder/raw-password"
  "$2" decrypt -q --raw-password --password-file "$folder/raw-password" -o "$folder/raw" "$folder/encrypted" \
    || fail "$2 decrypt --raw-password"
  cmp -s "$folder/raw" "$work/plain.txt" && fail "the password's UTF-8 bytes give the same key: the check proves nothing"
  return 0
}
cmake -S examples -B "$work/example-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
grep -q "^Norvane_DIR:PATH=$prefix/" "$work/example-cmake/CMakeCache.txt" || fail "find_package found another Norvane"
cmake --build "$work/example-cmake" >/dev/null
check_example "$work/example-cmake/digest_and_encipher" "$prefix/bin/norvane-cli"
check_decrypt "$work/example-cmake/decrypt_file" "$prefix/bin/norvane-cli"
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
[ "$(pkg-config --modversion norvane)" = "$version" ] || fail "pkg-config gives another version"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/example-pkg-config" examples/digest_and_encipher.cpp \
  $(pkg-config --cflags --libs norvane)
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/decrypt-pkg-config" examples/decrypt_file.cpp \
  $(pkg-config --cflags --libs norvane)
unset PKG_CONFIG_PATH
check_example "$work/example-pkg-config" "$prefix/bin/norvane-cli"
check_decrypt "$work/decrypt-pkg-config" "$prefix/bin/norvane-cli"

step "the installed headers: each alone, and a consumer with its own core/ and platform/"
# Only include/ on the path, as pkg-config and the CMake package give it.
(cd "$prefix/include" && find norvane -name '*.h' | LC_ALL=C sort) >"$work/headers.txt"
[ -s "$work/headers.txt" ] || fail "no headers installed"
# One file including each header, compiled through the compiler cache (names
# relative to the temporary folder), so that a header unchanged since its last
# successful check costs nothing.
mkdir -p "$work/headers"
while read -r header; do
  printf '#include <%s>\n' "$header" >"$work/headers/$(echo "$header" | tr / _).cpp"
done <"$work/headers.txt"
compiler=g++
if command -v ccache >/dev/null; then compiler="ccache g++"; fi
(cd "$work" && find headers -name '*.cpp' | CCACHE_BASEDIR=$work CCACHE_NOHASHDIR=1 xargs -P "$(nproc)" -I{} sh -c \
  '$0 -std=c++20 -Wall -Wextra -Werror -Iprefix/include -c -o {}.o {} 2>{}.txt || { cat {}.txt; exit 255; }' \
  "$compiler") || fail "an installed header does not compile alone"
echo "$(wc -l <"$work/headers.txt") headers compile alone"
consumer=tests/install/consumer
check_consumer() {  # check_consumer PROGRAM
  [ "$("$1")" = "consumer progress, consumer stream, NORVANE $version" ] || fail "$1 does not run as it should"
}
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
cflags=$(pkg-config --cflags norvane)
[ "${cflags% }" = "-I$prefix/include" ] || fail "pkg-config gives more than include/: $cflags"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/consumer-1" -I"$consumer/include" "$consumer/consumer.cpp" \
  $(pkg-config --cflags --libs norvane) || fail "the consumer with its own headers first (pkg-config)"
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/consumer-2" $(pkg-config --cflags norvane) -I"$consumer/include" \
  "$consumer/consumer.cpp" $(pkg-config --libs norvane) || fail "the consumer with the library's flags first (pkg-config)"
unset PKG_CONFIG_PATH
cmake -S "$consumer" -B "$work/consumer-cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null || fail "the consumer with find_package"
for program in "$work"/consumer-{1,2} "$work/consumer-cmake/consumer"; do check_consumer "$program"; done

step "a build without Qt: the desktop program left out, said, and refused when asked for"
# Configured as the release build, whose library it shares through the compiler cache.
without_qt=(-DNORVANE_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON)
if configure_release "$work/gui-on" "${without_qt[@]}" -DNORVANE_BUILD_GUI=ON >"$work/gui-on.txt" 2>&1; then
  fail "a configure that asks for the desktop program succeeds without Qt"
fi
grep -q "The desktop program was asked for" "$work/gui-on.txt" || { cat "$work/gui-on.txt"; fail "no reason given"; }
# The CLI-only build runs where rsvg-convert is hidden (a mount namespace of its
# own), as on a machine without librsvg; where that cannot be had, its build
# must at least never name rsvg-convert.
cli_only() {
  configure_release build/cli-only -DNORVANE_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
    >"$work/cli-only.txt" 2>&1 && build_release build/cli-only -j "$(nproc)" >>"$work/cli-only.txt" 2>&1
}
rsvg=$(command -v rsvg-convert)
if unshare -m true 2>/dev/null; then
  export -f cli_only
  export work
  unshare -m bash -c "mount --bind /dev/null $rsvg && source scripts/common.sh && cli_only" \
    || { tail -20 "$work/cli-only.txt"; fail "the build without Qt and rsvg-convert"; }
else
  echo "(no mount namespace here: rsvg-convert stays visible)"
  cli_only || { tail -20 "$work/cli-only.txt"; fail "the build without Qt"; }
fi
grep -q "the desktop program norvane is left out" "$work/cli-only.txt" || fail "the configure without Qt says nothing"
if grep -q rsvg build/cli-only/CMakeCache.txt build/cli-only/build.ninja; then fail "the CLI-only build uses rsvg-convert"; fi
[ -x build/cli-only/src/norvane-cli ] && [ ! -e build/cli-only/src/norvane ] || fail "the CLI-only build's programs"
build/cli-only/src/norvane-cli selftest >/dev/null || fail "the CLI-only norvane-cli"

jobs=${NORVANE_JOBS:-$(nproc)}
step "Debian packages: source and binaries with dpkg-buildpackage, of the release build (its tests ran on it)"
prebuilt=(NORVANE_PREBUILT="$PWD/build/release")
# A file that git does not track (a password, say) stays out of the original tarball.
untracked=$(mktemp ./untracked-XXXXXX)
trap 'rm -f "$untracked"; rm -rf "$work"' EXIT
env "${prebuilt[@]}" NORVANE_PACKAGE_DIR=build/package bash scripts/package.sh -Pnocheck -j"$jobs" >"$work/package.log" 2>&1 \
  || { tail -30 "$work/package.log"; fail "building the packages"; }
rm -f "$untracked"
source_name=$(dpkg-parsechangelog -S Source)
tar -tJf build/package/"${source_name}_$version".orig.tar.xz | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort >"$work/tarball.txt"
git ls-files | grep -v '^debian/' | while IFS= read -r file; do [ -e "$file" ] && echo "$file"; done \
  | LC_ALL=C sort >"$work/tracked.txt"
diff -u "$work/tracked.txt" "$work/tarball.txt" || fail "the original tarball holds other files than git tracks"
debian_version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
packages=(build/package/{norvane,norvane-cli,libnorvane-dev}_"${debian_version}_$arch".deb)
for deb in "${packages[@]}" build/package/{norvane,norvane-cli}-dbgsym_"${debian_version}_$arch".deb \
           build/package/norvane_"$debian_version".dsc; do
  [ -f "$deb" ] || fail "no $deb"
done
changes=build/package/norvane_"${debian_version}_$arch".changes

step "lintian --pedantic on $changes"
# No warnings and no errors; an accepted tag is overridden in debian/ with its reason.
status=0
lintian --pedantic --display-info --fail-on error,warning "$changes" >"$work/lintian.txt" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$status" -eq 0 ] || fail "lintian"
dpkg-deb -f "${packages[0]}" Depends | grep -q libqt6widgets6 || fail "norvane does not depend on Qt 6 Widgets"
if dpkg-deb -f "${packages[1]}" Depends | grep -i qt; then fail "norvane-cli depends on Qt"; fi

step "the packaged programs: stack clash and control-flow protection"
# Every unit compiled into the programs says so in its debug information;
# the count of endbr64, the mark that control-flow protection puts where an
# indirect branch may land, is shown.
for program in norvane norvane-cli; do
  mkdir -p "$work/unpacked/$program"
  dpkg-deb -x build/package/"${program}_${debian_version}_$arch".deb "$work/unpacked/$program"
  dpkg-deb -x build/package/"${program}-dbgsym_${debian_version}_$arch".deb "$work/unpacked/$program"
  binary=$work/unpacked/$program/usr/bin/$program
  id=$(readelf -n "$binary" | sed -n 's/^ *Build ID: //p')
  debug=$work/unpacked/$program/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
  [ -f "$debug" ] || fail "$program-dbgsym holds no debug file for the build-id $id"
  readelf --debug-dump=info "$debug" 2>/dev/null | grep 'DW_AT_producer' >"$work/producers.txt"
  [ -s "$work/producers.txt" ] || fail "$program: no compiled units in its debug information"
  for flag in -fstack-clash-protection -fcf-protection; do
    if grep -v -- "$flag" "$work/producers.txt"; then fail "$program has units compiled without $flag"; fi
  done
  echo "$program: $(wc -l <"$work/producers.txt") units with both, $(objdump -d "$binary" | grep -c endbr64) endbr64"
done

if [ "${1:-}" = "--reproducible" ]; then
step "a build from nothing, without the compiler cache and in another folder, gives the same packages"
# The release build went through the compiler cache; the packages' own build must not.
grep -q 'CCACHE_BASEDIR=.*ccache' build/release/CMakeFiles/rules.ninja \
  || fail "the release build did not use the compiler cache: the comparison would prove nothing"
elsewhere=$work/another/folder
NORVANE_PACKAGE_DIR=$elsewhere bash scripts/package.sh -Pnocheck -b -j"$jobs" >"$work/package-2.log" 2>&1 \
  || { tail -30 "$work/package-2.log"; fail "building the packages a second time"; }
if grep -q 'ccache' "$elsewhere"/*/build/release/CMakeFiles/rules.ninja; then fail "the packages' own build used the compiler cache"; fi
for deb in build/package/*.deb; do
  cmp "$deb" "$elsewhere/$(basename "$deb")" || fail "$(basename "$deb") differs between the two builds"
done
echo "$(find build/package -maxdepth 1 -name '*.deb' | wc -l) packages bit-identical"
rm -rf "$work/another"
fi

step "the packages hold the installed files"
docs_of() {  # docs_of PACKAGE: what every package carries in its documentation folder
  local file
  for file in README.md.gz changelog.Debian.gz changelog.gz copyright; do echo "share/doc/$1/$file"; done
}
for deb in "${packages[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  dpkg-deb -c "$deb" | awk '{print $NF}' | grep -v '/$' | sed 's|^\./usr/||' >"$work/contents.txt"
  missing=$(docs_of "$name" | grep -vxFf "$work/contents.txt" || true)
  [ -z "$missing" ] || fail "$name lacks $missing"
  # Besides the documents, Debian's own: lintian's overrides.
  grep -v "^share/doc/\|^share/lintian/overrides/" "$work/contents.txt" >>"$work/packaged.txt"
done
# Read whole first: grep -q stops early, and pipefail would count dpkg-deb's broken pipe.
dev_contents=$(dpkg-deb -c "${packages[2]}")
for example in digest_and_encipher.cpp decrypt_file.cpp; do
  grep -q "/usr/share/doc/libnorvane-dev/examples/$example\$" <<<"$dev_contents" \
    || fail "libnorvane-dev lacks the example $example"
done
# Under /usr the zsh completion goes to vendor-completions, elsewhere to site-functions.
diff -u <(grep -v "^share/doc/" "$work/installed.txt") \
        <(sed "s|^$libdir/|lib/|; s|^share/zsh/vendor-completions/|share/zsh/site-functions/|" "$work/packaged.txt" \
            | LC_ALL=C sort) \
  || fail "the packages do not hold the files that cmake --install writes"

step "install the packages, use them, purge them"
for name in norvane norvane-cli libnorvane-dev; do
  if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q installed; then
    fail "$name is installed already; the check installs and purges its own build"
  fi
done
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "${packages[@]/#/./}" >"$work/apt.txt" 2>&1 || { cat "$work/apt.txt"; fail "apt-get install"; }
purge() { apt-get purge -y norvane norvane-cli libnorvane-dev >"$work/purge.txt" 2>&1; }
trap 'purge || true; rm -rf "$work"' EXIT
/usr/bin/norvane-cli selftest | tail -1
[ "$(norvane-cli --version)" = "norvane-cli $version" ] || fail "the installed norvane-cli --version"
if ldd /usr/bin/norvane | grep 'not found'; then fail "norvane misses a library"; fi
# The package's desktop entry, indexed by desktop-file-utils' trigger, offers
# NORVANE under "Open with" for any file.
gio mime application/octet-stream >"$work/gio-mime.txt" 2>&1 || { cat "$work/gio-mime.txt"; fail "gio mime"; }
grep -qxF "$(printf '\t')$app_id.desktop" "$work/gio-mime.txt" \
  || { cat "$work/gio-mime.txt"; fail "gio mime application/octet-stream does not list $app_id.desktop"; }
man -w norvane-cli >/dev/null || fail "man finds no norvane-cli(1)"
[ "$(zsh -fc 'autoload -Uz compinit; compinit -u -D; print -r -- ${_comps[norvane-cli]}')" = _norvane-cli ] \
  || fail "zsh does not complete the installed norvane-cli"
# The desktop program runs until it is closed: still running after three seconds is the pass.
status=0
QT_QPA_PLATFORM=offscreen timeout 3 /usr/bin/norvane || status=$?
[ "$status" -eq 124 ] || fail "the installed norvane ended by itself with status $status"
cmake -S examples -B "$work/example-package" -G Ninja >/dev/null
grep -q "^Norvane_DIR:PATH=/usr/lib/$multiarch/cmake/Norvane$" "$work/example-package/CMakeCache.txt" \
  || fail "find_package did not find the installed Norvane"
cmake --build "$work/example-package" >/dev/null
check_example "$work/example-package/digest_and_encipher" /usr/bin/norvane-cli
check_decrypt "$work/example-package/decrypt_file" /usr/bin/norvane-cli
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/example-system" examples/digest_and_encipher.cpp \
  $(pkg-config --cflags --libs norvane)
check_example "$work/example-system" /usr/bin/norvane-cli
# shellcheck disable=SC2046
g++ -std=c++20 -Wall -Wextra -Werror -o "$work/decrypt-system" examples/decrypt_file.cpp \
  $(pkg-config --cflags --libs norvane)
check_decrypt "$work/decrypt-system" /usr/bin/norvane-cli
step "autopkgtest against the installed packages (null virtualisation)"
autopkgtest --no-built-binaries --output-dir "$work/autopkgtest" "build/package/$source_name-$version/" -- null \
  >"$work/autopkgtest.txt" 2>&1 || { tail -40 "$work/autopkgtest.txt"; fail "autopkgtest"; }
sed -n '/@@@@ summary$/,$p' "$work/autopkgtest.txt" | tail -n +2
purge || { cat "$work/purge.txt"; fail "apt-get purge"; }
for deb in "${packages[@]}"; do
  dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\.||; s|/$||' >>"$work/package-paths.txt"
done
# What remains of the packages' paths is a folder that other packages share.
while read -r path; do
  [ -e "$path" ] || continue
  [ -d "$path" ] && [ -n "$(dpkg -S "$path" 2>/dev/null)" ] && continue
  fail "$path is left after purging"
done <"$work/package-paths.txt"

echo "install check passed"
