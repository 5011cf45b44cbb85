# Drives zsh's own completion in a pseudo-terminal, as a user's TAB does: each line given is typed
# and completed, then zsh prints the completed line. Usage: zsh -f zsh_completion.zsh DIR LINE...
# (DIR holding the completion function; run it under a timeout).
zmodload zsh/zpty
zpty shell 'zsh -f -i'
zpty -w shell "PS1='> '; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D; bindkey -e"
local line output
for line in "${@[2,-1]}"; do
  # Ctrl-A goes back to the start of the completed line, to print it.
  zpty -w shell "$line"$'\t\x01print -r -- COMPLETED: '
  zpty -r -m shell output $'*\nCOMPLETED: *\n*'
  output=${output##*$'\n'COMPLETED: }
  print -r -- ${output%%$'\r'*}
done
zpty -d shell
