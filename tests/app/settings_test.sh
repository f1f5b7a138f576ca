#!/usr/bin/env bash
# A settings file the gate refuses never stops the application: nested 30,000 deep, a FIFO in
# its place, bytes that are not text, over its size limit, or with text beside its elements, as
# the shell's settings or as the editor's. The application starts, the file is kept beside its place under ".damaged" as it
# was, and the status line says so once.
set -u
app="$1"
test_name="settings test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
cp "$settings" "$work/fresh.settings"
editor_settings="$HOME/.config/Brisvane/VORN TESSIVA.settings"
mkdir -p "$(dirname "$editor_settings")"

# Writes one kind of damaged file at a place.
damage() {
    rm -f "$2"
    case "$1" in
        deep) { printf '<?xml version="1.0"?><PROPERTIES>'
                for _ in $(seq 300); do printf '%0.s<VALUE>' $(seq 100); done
                for _ in $(seq 300); do printf '%0.s</VALUE>' $(seq 100); done
                printf '</PROPERTIES>'; } > "$2" ;;
        fifo) mkfifo "$2" ;;
        binary) head -c 4096 /dev/urandom > "$2"; printf '\xff' >> "$2" ;;
        large) truncate -s 100M "$2" ;;
        # Text beside an element with a long line: the framework's property file crashed on it.
        text) printf '<?xml version="1.0"?><PROPERTIES><VALUE name="audioSetup"><DEVICESETUP a="1">0<MIDIINPUT identifier="%s" b="2"/></DEVICESETUP></VALUE></PROPERTIES>' \
                  "$(printf 'x%.0s' $(seq 200))" > "$2" ;;
    esac
}

start_servers
for which in shell editor; do
    for kind in deep fifo binary large text; do
        cp "$work/fresh.settings" "$settings"
        rm -f "$editor_settings" "$settings.damaged" "$editor_settings.damaged"
        if [ "$which" = shell ]; then place="$settings"; name="VORN MIRREL.SETTINGS"
        else place="$editor_settings"; name="VORN TESSIVA.SETTINGS"; fi
        damage "$kind" "$place"
        [ -p "$place" ] || cp "$place" "$work/damaged.copy"

        : > "$work/app.log"
        VORN_WINDOW_CHECK=1 VORN_TEXT_CHECK=1 start_app
        find_window
        for _ in $(seq 100); do grep -q "^VORN STATUS  SETTINGS" "$work/app.log" && break; sleep 0.1; done
        sleep 0.3
        lines=$(grep -c "^VORN STATUS  SETTINGS" "$work/app.log")
        [ "$lines" = 1 ] || fail "$which settings $kind: $lines status lines about the settings, not one"
        grep -q "^VORN STATUS  SETTINGS  |  $name COULD NOT BE READ  |  KEPT AS $name.DAMAGED, STARTED FRESH$" "$work/app.log" \
            || fail "$which settings $kind: the status line does not say it was kept aside"
        if [ "$kind" = fifo ]; then
            [ -p "$place.damaged" ] || fail "$which settings $kind: the pipe was not kept aside"
        else
            cmp -s "$work/damaged.copy" "$place.damaged" || fail "$which settings $kind: the damaged file was not kept as it was"
        fi
        quit_app
        if [ "$which" = shell ]; then
            grep -q '<VALUE name="filterState"' "$settings" || fail "shell settings $kind: the fresh settings were not saved"
        fi
        echo "$test_name: $which settings $kind: kept aside, started fresh"
    done
done
echo "$test_name: passed"
