#!/usr/bin/env bash
# Checks that a shell, with norvane-cli's completion script, completes a
# command name, an option, a hash name and a cipher mode.
#   check.sh bash|zsh|fish FOLDER
set -uo pipefail
shell=$1 folder=$2
here=$(dirname "$0")
failed=0
expect() {  # expect LINE WORD: Tab after LINE offers WORD
  local offered
  offered=$(timeout 60 bash "$here/complete.sh" "$shell" "$folder" "$1" 2>&1)
  if grep -qx -- "$2" <<<"$offered"; then
    echo "ok: $shell completes '$1' with $2"
  else
    echo "FAILED: $shell does not complete '$1' with $2; it offers:"; echo "$offered"; failed=1
  fi
}
expect "norvane-cli sel" selftest
expect "norvane-cli enc" encipher
expect "norvane-cli encrypt --pass" --password-file
expect "norvane-cli encrypt --keep" --keep-key-stream
expect "norvane-cli decrypt --empty" --empty-password
expect "norvane-cli check --empty" --empty-password
expect "norvane-cli digest --hash Sne" Snefru
expect "norvane-cli digest --hash " Sapphire224
expect "norvane-cli encipher --cipher IDEA --mode cmCB" cmCBCMAC
exit $failed
