#!/usr/bin/env bash
# Installs the Windows Installer package under Wine as a user would, silently,
# in a Windows installation of its own: the files in the install folder, the
# Start-menu shortcut, Explorer's two verbs for every file, the two "Send to"
# shortcuts, "Open with" and the entry among the installed programs with the
# version, the publisher, the folder and the icon; both installed programs
# run. The package one patch version on (cmake target norvane_next_msi, made
# of the same programs) then replaces it, leaving one entry; the older one is
# refused over it; uninstalling leaves nothing of NORVANE behind. The same
# for the user alone, in a folder of the user's choice, which the newer
# package takes again.
#   scripts/windows-installer-check.sh PACKAGE.msi NEXT.msi [FRESH-INSTALLATION]
# A Windows installation that Wine has made and nothing has used yet, given
# as the folder of its prefix, is taken (moved here) instead of made again.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
package=$1 next=$2 fresh=${3:-} version=$norvane_version
next_version=$(basename "$next" | sed -n 's/^norvane-\([0-9.]*\)-x64\.msi$/\1/p')
[ -n "$next_version" ] && [ "$next_version" != "$version" ] || fail "$next is not another version's package"
export WINEPREFIX=$PWD/build/wine-installer WINEDEBUG=-all
rm -rf "$WINEPREFIX"
uninstall='Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Everything the package may leave: files, registry entries naming it, in
# the machine's hive and the user's.
traces() {
  find "$WINEPREFIX/drive_c" -iname '*norvane*' 2>/dev/null | grep -v -e '/windows/Installer/' -e '/AppData/Roaming/Microsoft/Installer/' || true
  for hive in HKLM HKCU; do
    for key in "$uninstall" 'Software\Classes\*' 'Software\Classes\Applications'; do
      wine reg query "$hive\\$key" /s 2>/dev/null | tr -d '\r' | grep -i norvane || true
    done
    if wine reg query "$hive\\Software\\NORVANE" >/dev/null 2>&1; then echo "$hive\\Software\\NORVANE"; fi
  done
}
# The entries of the installed programs that name NORVANE, in both hives
# (Wine keeps those of a per-user install under HKLM as well).
entries() {
  for hive in HKLM HKCU; do
    wine reg query "$hive\\$uninstall" /s 2>/dev/null | tr -d '\r' | grep 'DisplayName.*NORVANE' || true
  done | wc -l
}
# What `reg query KEY /s` writes, without Windows' line ends.
dump() {
  wine reg query "$1" /s 2>/dev/null | tr -d '\r' || true
}
# The value NAME ("(Default)": the key's own) of the key KEY in DUMP, where
# each key's line is followed by its values: four spaces, the name, the
# type and the value, four spaces apart.
value() {
  key=$2 name=$3 awk '
    /^[^ ]/ { here = tolower($0) == tolower(ENVIRON["key"]); next }
    here && split($0, field, "    ") >= 3 && field[2] == ENVIRON["name"] { print field[4]; exit }' <<<"$1"
}

# What an install of VERSION in FOLDER (Windows' form, ending in \) for HIVE
# (HKLM or HKCU) holds.
check_installed() {
  local version=$1 folder=$2 hive=$3 unix root
  unix=$(winepath -u "$folder")
  for file in norvane.exe norvane-cli.exe README.md LICENSE.txt; do
    [ -f "$unix/$file" ] || fail "$file is not installed in $folder"
  done
  # The Start menu's programs and Send To: the installing user's, as Wine has it.
  [ -n "$(find "$WINEPREFIX/drive_c" -path '*/Start Menu/Programs/NORVANE.lnk')" ] || fail "no Start-menu shortcut"
  for shortcut in 'Encrypt with NORVANE' 'Decrypt with NORVANE'; do
    [ -n "$(find "$WINEPREFIX/drive_c" -path "*/SendTo/$shortcut.lnk")" ] || fail "no \"$shortcut\" in Send To"
  done
  [ "$hive" = HKLM ] && root=HKEY_LOCAL_MACHINE || root=HKEY_CURRENT_USER
  local classes="$root\\Software\\Classes" all applications
  all=$(dump "$hive\\Software\\Classes\\*")
  for verb in Encrypt Decrypt; do
    local key="$classes\\*\\shell\\NORVANE.$verb" option
    option=--$(tr '[:upper:]' '[:lower:]' <<<"$verb")
    [ "$(value "$all" "$key" '(Default)')" = "$verb with NORVANE" ] || fail "Explorer has no \"$verb with NORVANE\" in $hive"
    [ "$(value "$all" "$key" MultiSelectModel)" = Player ] || fail "\"$verb with NORVANE\" is not offered for many files"
    [ "$(value "$all" "$key\\command" '(Default)')" = "\"${folder}norvane.exe\" $option \"%1\"" ] ||
      fail "\"$verb with NORVANE\" runs $(value "$all" "$key\\command" '(Default)')"
  done
  grep -qixF "$classes\\*\\OpenWithList\\norvane.exe" <<<"$all" || fail "\"Open with\" does not offer NORVANE"
  applications=$(dump "$hive\\Software\\Classes\\Applications\\norvane.exe")
  [ "$(value "$applications" "$classes\\Applications\\norvane.exe\\shell\\open\\command" '(Default)')" = \
    "\"${folder}norvane.exe\" \"%1\"" ] || fail "\"Open with\" does not know norvane.exe"
  [ "$(value "$(dump "$hive\\Software\\NORVANE")" "$root\\Software\\NORVANE" InstallFolder)" = "$folder" ] ||
    fail "the install folder is not remembered"
  [ "$(entries)" = 1 ] || fail "$(entries) entries among the installed programs, not one"
  local entry
  entry=$(dump "HKLM\\$uninstall")
  echo "$entry" | grep -q "DisplayVersion.*$version\$" || fail "the installed programs' list lacks the version $version"
  echo "$entry" | grep -q "Publisher.*The NORVANE developers" || fail "the installed programs' list lacks the publisher"
  echo "$entry" | grep -qF "InstallLocation    REG_SZ    $folder" || fail "the installed programs' list lacks the folder"
  # The icon of the entry: ARPPRODUCTICON, which Windows Installer keeps with the product.
  { dump 'HKLM\Software\Classes\Installer\Products'; dump 'HKCU\Software\Microsoft\Installer\Products'; } |
    grep -qi 'ProductIcon.*norvane\.ico' || fail "the installed programs' entry has no icon"
  [ "$(wine "${folder}norvane.exe" --version | tr -d '\r')" = "norvane $norvane_version" ] ||
    fail "the installed norvane.exe does not run"
  wine "${folder}norvane-cli.exe" --version | tr -d '\r' | grep -q "$norvane_version" ||
    fail "the installed norvane-cli.exe does not run"
  echo "$version installed in $folder: the programs, the shortcuts, Explorer's verbs and \"Open with\" under $hive; one entry; both programs run"
}

if [ -n "$fresh" ]; then
  mv "$fresh" "$WINEPREFIX"
else
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# Wine's server stays for the whole check: each program then starts at once.
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
[ -z "$(traces)" ] || fail "NORVANE is there before it is installed"
package_w=$(winepath -w "$package") next_w=$(winepath -w "$next")

# The default. Wine, as Windows Installer before 5.0, installs the package
# (ALLUSERS=2) for all users; Windows 7 and later for the user alone
# (MSIINSTALLPERUSER=1), as below.
wine msiexec /i "$package_w" /qn
check_installed "$version" 'C:\Program Files\NORVANE\' HKLM
wine msiexec /i "$next_w" /qn
check_installed "$next_version" 'C:\Program Files\NORVANE\' HKLM
# The older package is refused: its launch condition fails, nothing changes.
if wine msiexec /i "$package_w" /qn; then fail "the older package installed over the newer"; fi
check_installed "$next_version" 'C:\Program Files\NORVANE\' HKLM
wine msiexec /x "$next_w" /qn
left=$(traces)
[ -z "$left" ] || fail "uninstalling left: $left"
echo "uninstalled: nothing of NORVANE is left"

# For the user alone (ALLUSERS empty, last: Wine's msiexec takes an empty
# value's next argument for it; and on the uninstall too,
# where Windows keeps the install's own), in a folder of the user's choice.
# The entries go to the user's hive.
wine msiexec /i "$package_w" /qn 'INSTALLDIR=C:\Tools\NORVANE\' ALLUSERS=
check_installed "$version" 'C:\Tools\NORVANE\' HKCU
wine msiexec /i "$next_w" /qn ALLUSERS=
check_installed "$next_version" 'C:\Tools\NORVANE\' HKCU
! wine reg query 'HKLM\Software\NORVANE' >/dev/null 2>&1 || fail "the user's install wrote HKLM\\Software\\NORVANE"
wine msiexec /x "$next_w" /qn ALLUSERS=
left=$(traces)
[ -z "$left" ] || fail "uninstalling the user's install left: $left"
# Without a folder chosen, the user's Programs folder.
wine msiexec /i "$package_w" /qn ALLUSERS=
programs="$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')\\Programs\\NORVANE\\"
check_installed "$version" "$programs" HKCU
wine msiexec /x "$package_w" /qn ALLUSERS=
left=$(traces)
[ -z "$left" ] || fail "uninstalling the user's install left: $left"
echo "for the user alone: installed, upgraded in the folder chosen first, uninstalled; nothing of NORVANE is left"
