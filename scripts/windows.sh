#!/usr/bin/env bash
# Cross-builds norvane.exe, norvane-cli.exe and the tests for 64-bit Windows
# with MinGW-w64 (into build/windows), with libmagic built from Debian's
# sources (once per machine, under ~/.cache/norvane/), checks that the
# programs need no DLL beyond the system's, runs the tests under Wine on a
# virtual display, the desktop program's with a window manager, then moves
# files of the key chain's vectors and password files between the Linux and
# the Windows tool. Also builds the installer
# (build/windows/norvane-VERSION-x64.msi) and the portable zip beside it, and
# installs, upgrades (with the same package one patch version on, built here
# from the same programs) and uninstalls the package under Wine.
#   --build-only  stops once the programs and the tests are built
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
source scripts/common.sh
bash scripts/ensure-packages.sh "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"

jobs=$(nproc)
toolchain=$PWD/cmake/mingw-w64-x86_64.cmake
# GoogleTest and libmagic for Windows are built once per machine, under the
# user's cache folder, and again only when what they are made of changes:
# the scripts that build them, the cross compiler or Debian's packages.
deps_key=$( { cat scripts/windows-libmagic.sh scripts/windows-libmagic/* "$toolchain"
              dpkg-query -W g++-mingw-w64-x86-64-posix googletest libmagic-mgc; } | sha256sum | cut -c1-16)
deps=${XDG_CACHE_HOME:-$HOME/.cache}/norvane/windows-deps-$deps_key

if [ ! -f "$deps/complete" ]; then
  # Older builds of them go; a build cut short starts again from nothing.
  rm -rf "$(dirname "$deps")"/windows-deps-*
  step "GoogleTest for Windows, from Debian's sources, into $deps"
  cmake -S /usr/src/googletest -B "$deps/googletest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$deps/prefix" >/dev/null
  cmake --build "$deps/googletest" -j "$jobs" >/dev/null
  cmake --install "$deps/googletest" >/dev/null
  step "libmagic for Windows, from Debian's sources"
  bash scripts/windows-libmagic.sh "$deps/prefix" "$deps/libmagic"
  touch "$deps/complete"
else
  step "GoogleTest and libmagic for Windows as built before, from $deps"
fi

# Wine keeps its own Windows installation in the build folder, quietly. It
# is made whole before the first test, while the programs build: Wine
# otherwise makes it on the first program's start and goes on updating it
# while the tests start others, which it then cannot always start. Without
# the .NET and HTML runtimes, which nothing here needs and which Wine would
# offer to download. A copy as it is then is for the installer's check,
# which starts from a Windows that nothing has used and takes the copy.
export WINEPREFIX=$PWD/build/wine WINEDEBUG=-all
# Made anew each run: the programs' runs of an earlier one leave their state
# folder in it (%LOCALAPPDATA%\NORVANE), which a fresh Windows has not.
make_wine_installation() {
  rm -rf build/wine && WINEDLLOVERRIDES="mscoree,mshtml=" xvfb-run -a wineboot --init && wineserver -w \
    && rm -rf build/wine-fresh && cp -a build/wine build/wine-fresh
}
if [ "${1:-}" != --build-only ]; then
  mkdir -p build
  make_wine_installation >build/wine-init.log 2>&1 &
  wine_init=$!
fi

step "norvane-cli.exe and the tests"
cmake -S . -B build/windows -G Ninja "${unity_build[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DNORVANE_BUILD_GUI=OFF -DGTest_DIR="$deps/prefix/lib/cmake/GTest" \
  -DNORVANE_MAGIC_INCLUDE_DIR="$deps/prefix/include" -DNORVANE_MAGIC_LIBRARY="$deps/prefix/lib/libmagic.a" \
  -DNORVANE_REGEX_LIBRARY="$deps/prefix/lib/libgnurx.a" -DNORVANE_MAGIC_DATABASE="$deps/prefix/share/magic.mgc" \
  >/dev/null
cmake --build build/windows -j "$jobs"
[ "${1:-}" = --build-only ] && exit 0

step "the programs import only the system's DLLs; norvane.exe is a desktop (GUI) program"
for program in norvane-cli norvane; do
  imports=$(x86_64-w64-mingw32-objdump -p "build/windows/src/$program.exe" | sed -n 's/^\s*DLL Name: //p')
  echo "$program.exe:" $imports
  if echo "$imports" | grep -viqE '^(kernel32|advapi32|shell32|shlwapi|user32|gdi32|comctl32|comdlg32|ole32|msvcrt|ws2_32|bcrypt|ntdll)\.dll$'; then
    echo "FAILED: $program.exe needs a DLL that Windows does not have" >&2
    exit 1
  fi
done
# Read whole first: grep -q stops reading early, and pipefail would count objdump's broken pipe.
headers=$(x86_64-w64-mingw32-objdump -p build/windows/src/norvane.exe)
if ! grep -qE '^Subsystem\s+00000002' <<<"$headers"; then
  echo "FAILED: norvane.exe is not a GUI-subsystem program" >&2
  exit 1
fi

step "Wine's Windows installation, made while the programs built"
wait "$wine_init" || { cat build/wine-init.log; fail "Wine could not make its Windows installation"; }
step "the tests under Wine, in shards side by side (the long random soak runs on Linux only)"
# On a virtual display, where Wine gives a console of its own a screen that
# the console tests read back.
xvfb-run -a bash -c 'source scripts/common.sh && run_sharded build/windows/tests/wine \
  wine build/windows/tests/norvane_tests.exe --gtest_brief=1 --gtest_filter=-Soak.*'
wineserver -w

step "the desktop program under Wine, on an X server with a window manager"
xvfb-run -a -s "-screen 0 1280x1024x24" scripts/with-window-manager.sh \
  wine build/windows/tests/norvane_desktop_tests.exe --gtest_brief=1
wineserver -w

step "the installer: installed, run, upgraded and uninstalled under Wine, for all users and for one; the portable zip"
rm -rf build/windows/upgrade && cmake --build build/windows --target norvane_next_msi >/dev/null
next_msi=$(ls build/windows/upgrade/norvane-*-x64.msi)
xvfb-run -a scripts/windows-installer-check.sh "build/windows/norvane-$norvane_version-x64.msi" "$next_msi" build/wine-fresh
cmake -E tar tf "build/windows/norvane-$norvane_version-x64.zip"

step "files move between the Linux and the Windows tool"
configure_release build/release >/dev/null
build_release build/release -j "$jobs" --target norvane_tests >/dev/null
# Wine's own processes (its services, its desktop) start with the first
# program and keep its output open until Wine ends them, seconds after the
# last program: started first, here, with a server that stays, they hold
# no test's output, and each run of the tool ends when the tool does.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT  # a test may have ended it already
wine cmd /c exit </dev/null >/dev/null 2>&1
NORVANE_WINDOWS_CLI=$PWD/build/windows/src/norvane-cli.exe build/release/tests/norvane_tests \
  --gtest_filter=CrossPlatform.* --gtest_brief=1
