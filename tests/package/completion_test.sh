#!/bin/bash
# The shell completions as a user meets them: bash through bash-completion, fish through its
# own `complete -C`, zsh through its line editor in a pseudo-terminal. Usage: completion_test.sh bash|zsh|fish SOURCE_DIR
# BUILD_DIR; the build's tarnix-widgets answers the kinds. Exit 77: that shell is not installed.
set -uo pipefail
shell=$1 source_dir=$2 build_dir=$3
completions=$source_dir/data/completions
export PATH=$build_dir:$PATH
failures=0

expect() {  # what was asked, what came, what was expected
    if [[ "$2" != "$3" ]]; then
        echo "FAIL: $1: got [$2], expected [$3]"
        failures=$((failures + 1))
    fi
}

case $shell in
bash)
    bash_completion=/usr/share/bash-completion/bash_completion
    [[ -r $bash_completion ]] || { echo "skipped: bash-completion is not installed"; exit 77; }
    # shellcheck disable=SC1090
    source "$bash_completion"
    # shellcheck disable=SC1091
    source "$completions/tarnix-widgets.bash"
    expect "complete -p" "$(complete -p tarnix-widgets)" "complete -F _tarnix_widgets tarnix-widgets"
    compopt() { :; }  # only a running completion may set its options
    complete_line() {
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        _tarnix_widgets
        echo "${COMPREPLY[*]}"
    }
    while IFS='|' read -r line expected; do
        read -ra words <<<"$line"
        [[ $line == *" " ]] && words+=("")
        expect "$line" "$(complete_line "${words[@]}")" "$expected"
    done <<'CASES'
tarnix-widgets render --kind TarnixT|TarnixTodayStatsWidget
tarnix-widgets --containers x la|layout
tarnix-widgets tap --family m|medium
tarnix-widgets desktop --place TarnixN|TarnixNeedsAttentionWidget:
tarnix-widgets desktop --place TarnixTodayStatsWidget:l|large
tarnix-widgets desktop --autostart |on off
tarnix-widgets help wa|watch
CASES
    ;;
zsh)
    command -v zsh >/dev/null || { echo "skipped: zsh is not installed"; exit 77; }
    zsh -n "$completions/_tarnix-widgets" || failures=1
    cases=("tarnix-widgets render --kind TarnixT|tarnix-widgets render --kind TarnixTodayStatsWidget"
           "tarnix-widgets ga|tarnix-widgets gallery"
           "tarnix-widgets timeline --request p|tarnix-widgets timeline --request placeholder"
           "tarnix-widgets desktop --place TarnixTodayStatsWidget:m|tarnix-widgets desktop --place TarnixTodayStatsWidget:medium"
           "tarnix-widgets desktop --focus TarnixA|tarnix-widgets desktop --focus TarnixActiveAgentsWidget")
    lines=("${cases[@]%%|*}")
    mapfile -t got < <(timeout 60 zsh -f "$(dirname "$0")/zsh_completion.zsh" "$completions" \
                       "${lines[@]}" | tr -d '\r')
    for i in "${!cases[@]}"; do
        expect "${lines[i]}" "${got[i]:-}" "${cases[i]#*|}"
    done
    ;;
fish)
    command -v fish >/dev/null || { echo "skipped: fish is not installed"; exit 77; }
    fish --no-execute "$completions/tarnix-widgets.fish" || failures=1
    while IFS='|' read -r line expected; do
        got=$(fish -c "source '$completions/tarnix-widgets.fish'; complete -C '$line'" | cut -f1 |
              tr '\n' ' ')
        expect "$line" "${got% }" "$expected"
    done <<'CASES'
tarnix-widgets render --kind TarnixT|TarnixTodayStatsWidget
tarnix-widgets desktop --place TarnixTodayStatsWidget:m|TarnixTodayStatsWidget:medium
tarnix-widgets ga|gallery
CASES
    ;;
esac
exit $((failures > 0))
