# fish completion for tarnix-widgets: its commands and their options, widget kinds and families.

# The kinds come from the program itself, so they are the ones it draws.
function __tarnix_widgets_kinds
    set -l command (commandline -opc)[1]
    $command gallery 2>/dev/null | string match -rv '^\s'
end

function __tarnix_widgets_places
    for kind in (__tarnix_widgets_kinds)
        printf '%s:%s\n' $kind small $kind medium $kind large
    end
end

set -l commands check timeline render layout tap gallery watch desktop help
set -l c tarnix-widgets

complete -c $c -f
complete -c $c -l containers -x -a '(__fish_complete_directories)' -d 'The group-containers root'
complete -c $c -s h -l help -d 'Print the help'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version'

complete -c $c -n "not __fish_seen_subcommand_from $commands" -a check -d 'Decode a snapshot document'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a timeline -d 'Ask a widget provider'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a render -d 'Draw the widgets'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a layout -d 'Lay out one widget'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a tap -d 'The URL a tap opens'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a gallery -d 'The widget gallery'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a watch -d 'Run like the widget host'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a desktop -d 'The widgets on the desktop'
complete -c $c -n "not __fish_seen_subcommand_from $commands" -a help -d 'The help of a command'
complete -c $c -n "__fish_seen_subcommand_from help" -a "$commands"

complete -c $c -n "__fish_seen_subcommand_from check" -F -a - -d 'A document, or - for standard input'
complete -c $c -n "__fish_seen_subcommand_from timeline render layout tap" -l kind -x -a '(__tarnix_widgets_kinds)' -d 'The widget kind'
complete -c $c -n "__fish_seen_subcommand_from render layout tap" -l family -x -a 'small medium large' -d 'The widget family'
complete -c $c -n "__fish_seen_subcommand_from timeline" -l request -x -a 'placeholder snapshot timeline'
complete -c $c -n "__fish_seen_subcommand_from render gallery watch" -l out -x -a '(__fish_complete_directories)' -d 'The folder to write into'
complete -c $c -n "__fish_seen_subcommand_from render" -l scale -x -d 'Pixels per point'
complete -c $c -n "__fish_seen_subcommand_from render" -l appearance -x -a 'dark light'
complete -c $c -n "__fish_seen_subcommand_from render" -l format -x -a 'png svg'
complete -c $c -n "__fish_seen_subcommand_from tap" -l at -x -d 'X,Y in points'
complete -c $c -n "__fish_seen_subcommand_from watch" -l max-reloads -x -d 'Stop after N reloads'
complete -c $c -n "__fish_seen_subcommand_from desktop" -l place -x -a '(__tarnix_widgets_places)' -d 'KIND:FAMILY[@X,Y[@MONITOR]]'
complete -c $c -n "__fish_seen_subcommand_from desktop" -l events -d 'Print one JSON object a line'
complete -c $c -n "__fish_seen_subcommand_from desktop" -l autostart -x -a 'on off' -d 'Start with the session'
complete -c $c -n "__fish_seen_subcommand_from desktop" -l focus -a '(__tarnix_widgets_kinds)' -d 'Give the keyboard to a widget'
complete -c $c -n "__fish_seen_subcommand_from desktop" -l quit -d 'End the running host'
