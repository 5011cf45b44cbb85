#!/bin/bash
# The Debian package as a user gets it: built with `make deb`, checked by lintian, installed with
# apt, its programs run from /usr (one desktop test group against them, on Xvfb), its entries and
# metainfo validated and its completions found by each shell; then removed again.
set -euo pipefail
cd "$(dirname "$0")/../.."

sudo=()
if [[ $(id -u) -ne 0 ]]; then sudo=(sudo); fi
step() { echo "-- $*"; }

make deb
deb=$(ls build/deb/tarnix-widgets_*.deb)
changes=$(ls build/deb/tarnix-widgets_*.changes)

step "lintian (fails on any error or warning)"
lintian --fail-on error,warning "$changes"

step "apt install ./$deb"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "./$deb"
remove() {
  step "apt-get remove"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get remove --purge -y -q tarnix-widgets >/dev/null
}
trap remove EXIT

command=/usr/bin/tarnix-widgets
version=$(sed -n 's/^project(tarnix_widgets VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
step "tarnix-widgets --version"
[[ $("$command" --version) == "tarnix-widgets $version" ]]
hosts=(/usr/libexec/tarnix-widgets/tarnix-widgets-headless
       /usr/libexec/tarnix-widgets/tarnix-widgets-desktop)
for host in "${hosts[@]}"; do
  [[ ! -e /usr/bin/$(basename "$host") && -x $host ]]
done
step "the command loads nothing but the C library"
[[ $(readelf -d "$command" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p') == libc.so.6 ]]

step "gallery of the bundled example, in English and in German"
"$command" --containers examples/group-containers gallery | grep -q "name: Tarnix Agents"
LANGUAGE=de LANG=C.UTF-8 "$command" --containers examples/group-containers gallery |
  grep -q "name: Tarnix-Agenten"

step "no build path in the installed programs"
if strings "$command" "${hosts[@]}" | grep -F "$PWD"; then
  exit 1
fi

step "appstreamcli validate, desktop-file-validate"
appstreamcli validate --no-net /usr/share/metainfo/org.example.tarnix.widgets.metainfo.xml
config=$(mktemp -d)
XDG_CONFIG_HOME=$config "$command" desktop --autostart on
desktop-file-validate /usr/share/applications/tarnix-widgets-desktop.desktop \
  "$config/autostart/tarnix-widgets-desktop.desktop"
rm -rf "$config"

step "completions, where each shell looks"
# shellcheck disable=SC2016
bash -c 'source /usr/share/bash-completion/bash_completion && __load_completion tarnix-widgets &&
         complete -p tarnix-widgets' | grep -q "_tarnix_widgets"
[[ $(fish -c 'complete -C "tarnix-widgets render --kind TarnixT"' | cut -f1) == \
   TarnixTodayStatsWidget ]]
# shellcheck disable=SC2016
zsh -fc 'for d in $fpath; do [[ -e $d/_tarnix-widgets ]] && exit 0; done; exit 1'

step "the desktop host's command line, against the installed programs on Xvfb"
TARNIX_WIDGETS=$command TARNIX_SOURCE_DIR=$PWD /usr/bin/python3 tests/desktop/desktop_test.py \
  CommandLine
echo "package test passed"
