#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are not installed yet;
# runs `apt-get update` once, and only when something is missing. Installing
# needs root: an ordinary user is told what is missing and how to install it,
# and runs the scripts without root once everything is there.
set -euo pipefail

missing=()
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Installing them needs root. Install them with" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  echo "(or run this command as root, or with sudo, which installs them itself);" >&2
  echo "then run it again as you are: once everything is there it installs nothing." >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
