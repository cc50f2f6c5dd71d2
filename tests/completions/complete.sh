#!/usr/bin/env bash
# Prints, one a line, what a shell offers when Tab is pressed after LINE, with
# norvane-cli's completion script for that shell loaded the way the shell
# loads it: bash sources it, zsh finds it on its fpath through compinit (see
# complete.zsh), fish sources it.
#   complete.sh bash|zsh|fish FOLDER LINE
set -euo pipefail
shell=$1 folder=$2 line=$3

case $shell in
bash)
  bash --norc --noprofile -c '
    source "$1/norvane-cli"
    line=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line}
    function=$(complete -p norvane-cli | sed -E "s/.*-F ([^ ]+).*/\1/")
    "$function" norvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' complete "$folder" "$line"
  ;;
zsh)
  zsh -f "$(dirname "$0")/complete.zsh" "$folder" "$line"
  ;;
fish)
  fish --no-config -c 'source $argv[1]/norvane-cli.fish; complete -C $argv[2] | cut -f1' "$folder" "$line"
  ;;
esac
