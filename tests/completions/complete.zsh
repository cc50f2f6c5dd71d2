# Prints what zsh offers on Tab after LINE, one a line, with the completion
# folder FOLDER on its fpath; the interactive shell runs on zsh's own pseudo-terminal.
#   zsh -f complete.zsh FOLDER LINE
zmodload zsh/zpty
export NORVANE_COMPLETIONS=$1
zpty completing zsh -f -i
zpty -w completing "source ${(q)${0:A:h}}/zsh_setup.zsh"
zpty -n -w completing "$2"$'\t'
local output
while zpty -r completing output; do
  [[ $output == *'<over>'* ]] && break
  [[ $output == *'<match>'* ]] && print -r -- "${${output#*<match>}%%[$'\r\n']*}"
done
zpty -d completing
