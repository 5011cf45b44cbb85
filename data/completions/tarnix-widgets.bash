# bash completion for tarnix-widgets: its commands and their options, widget kinds and families.

# The kinds come from the program itself, so they are the ones it draws.
_tarnix_widgets_kinds() {
    "$1" gallery 2>/dev/null | command grep -v '^[[:space:]]'
}

_tarnix_widgets() {
    local cur prev words cword
    _init_completion -n : || return

    local commands="check timeline render layout tap gallery watch desktop help"
    local families="small medium large"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --containers) ((i++)) ;;
            -*) ;;
            *)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --containers | --out)
            _filedir -d
            return
            ;;
        --kind | --focus)
            COMPREPLY=($(compgen -W "$(_tarnix_widgets_kinds "${words[0]}")" -- "$cur"))
            [[ $prev == --kind || ${#COMPREPLY[@]} -gt 0 ]] && return
            ;;
        --family)
            COMPREPLY=($(compgen -W "$families" -- "$cur"))
            return
            ;;
        --request)
            COMPREPLY=($(compgen -W "placeholder snapshot timeline" -- "$cur"))
            return
            ;;
        --appearance)
            COMPREPLY=($(compgen -W "dark light" -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "png svg" -- "$cur"))
            return
            ;;
        --autostart)
            COMPREPLY=($(compgen -W "on off" -- "$cur"))
            return
            ;;
        --place)
            # KIND:FAMILY, then the position is the user's own.
            if [[ $cur == *:* ]]; then
                local kind=${cur%%:*} family
                for family in $families; do
                    [[ $kind:$family == "$cur"* ]] && COMPREPLY+=("$kind:$family")
                done
            else
                COMPREPLY=($(compgen -W "$(_tarnix_widgets_kinds "${words[0]}")" -S : -- "$cur"))
                compopt -o nospace
            fi
            __ltrim_colon_completions "$cur"
            return
            ;;
        --scale | --at | --max-reloads)
            return
            ;;
    esac

    local options
    case $command in
        "")
            COMPREPLY=($(compgen -W "$commands --containers --help --version" -- "$cur"))
            return
            ;;
        help)
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
            return
            ;;
        check)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--help -" -- "$cur"))
            else
                _filedir json
            fi
            return
            ;;
        timeline) options="--kind --request" ;;
        render) options="--kind --family --out --scale --appearance --format" ;;
        layout | tap) options="--kind --family" ;;
        gallery) options="--out" ;;
        watch) options="--out --max-reloads" ;;
        desktop) options="--place --events --autostart --focus --quit" ;;
    esac
    [[ $command == tap ]] && options+=" --at"
    COMPREPLY=($(compgen -W "$options --containers --help" -- "$cur"))
}
complete -F _tarnix_widgets tarnix-widgets
