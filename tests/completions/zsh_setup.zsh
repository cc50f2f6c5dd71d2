# Sourced by the interactive zsh that complete.zsh drives: norvane-cli's
# completion found on the fpath by compinit, every match printed as it is
# added, and the shell ended once the completion is over.
PS1=
fpath=($NORVANE_COMPLETIONS $fpath)
autoload -Uz compinit && compinit -u -D
compadd() {
  # Calls that only ask for the matches (-O, -A, -D) pass through.
  if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then
    builtin compadd "$@"
    return
  fi
  local -a hits
  builtin compadd -A hits "$@"
  local hit
  for hit in $hits; do print -r -- "<match>$hit"; done
  builtin compadd "$@"
}
norvane-completion-over() { print -r -- "<over>"; exit }
comppostfuncs=(norvane-completion-over)
