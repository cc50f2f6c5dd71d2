#!/usr/bin/env bash
# Installs the Windows Installer package under Wine as a user would, silently,
# in a Windows installation of its own: the files under Program Files, the
# Start-menu shortcut and the entry among the installed programs with the
# version and the publisher; both installed programs run; uninstalling leaves
# nothing of NORVANE behind.
#   scripts/windows-installer-check.sh PACKAGE.msi [FRESH-INSTALLATION]
# A Windows installation that Wine has made and nothing has used yet, given
# as the folder of its prefix, is taken (moved here) instead of made again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
package=$1 fresh=${2:-} version=$norvane_version
export WINEPREFIX=$PWD/build/wine-installer WINEDEBUG=-all
rm -rf "$WINEPREFIX"
folder="$WINEPREFIX/drive_c/Program Files/NORVANE"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Everything the package may leave: files, registry entries naming it.
traces() {
  find "$WINEPREFIX/drive_c" -iname '*norvane*' 2>/dev/null | grep -v '/windows/Installer/' || true
  wine reg query "$uninstall" /s 2>/dev/null | grep -i norvane || true
  if wine reg query 'HKLM\Software\NORVANE' >/dev/null 2>&1; then echo 'HKLM\Software\NORVANE'; fi
}

if [ -n "$fresh" ]; then
  mv "$fresh" "$WINEPREFIX"
else
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
[ -z "$(traces)" ] || fail "NORVANE is there before it is installed"
wine msiexec /i "$(winepath -w "$package")" /qn
wineserver -w
for file in norvane.exe norvane-cli.exe README.md LICENSE.txt; do
  [ -f "$folder/$file" ] || fail "$file is not installed"
done
# The Start menu's programs: all users' or (as Wine has it) the installing user's.
[ -n "$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/NORVANE.lnk')" ] || fail "no Start-menu shortcut"
entry=$(wine reg query "$uninstall" /s 2>/dev/null | tr -d '\r')
echo "$entry" | grep -q "DisplayName.*NORVANE" || fail "not among the installed programs"
echo "$entry" | grep -q "DisplayVersion.*$version" || fail "the installed programs' list lacks the version"
echo "$entry" | grep -q "Publisher.*The NORVANE developers" || fail "the installed programs' list lacks the publisher"
[ "$(wine 'C:\Program Files\NORVANE\norvane.exe' --version | tr -d '\r')" = "norvane $version" ] ||
  fail "the installed norvane.exe does not run"
wine 'C:\Program Files\NORVANE\norvane-cli.exe' --version | tr -d '\r' | grep -q "$version" ||
  fail "the installed norvane-cli.exe does not run"
echo "installed: $(ls "$folder" | tr '\n' ' ')and the shortcut; both programs run"

wine msiexec /x "$(winepath -w "$package")" /qn
wineserver -w
left=$(traces)
[ -z "$left" ] || fail "uninstalling left: $left"
echo "uninstalled: nothing of NORVANE is left"
