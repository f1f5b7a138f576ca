#!/usr/bin/env bash
# Every normal end keeps the session: from settings that hold no saved state, a preset stepped and
# a knob moved in the window and a link read from "MIDI Map.xml" are all in the state the shell
# saved when it ended by Ctrl+C, by SIGTERM or by the window's close request; a second run, with
# the map file gone, finds them all again and ends the same way keeping them.
set -u
app="$1"
tool="$2"
window_tool="$3"
test_name="session test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
cp "$settings" "$work/fresh.settings"
map_file="$HOME/Music/Brisvane/VORN TESSIVA/MIDI Map.xml"
cc=20
target=40   # VOLUME

start_servers
for way in INT TERM close; do
    cp "$work/fresh.settings" "$settings"
    grep -q filterState "$settings" && fail "the settings hold a state before the first run"
    "$tool" link "$cc" "$target" || fail "could not write the MIDI map file"

    VORN_WINDOW_CHECK=1 start_app
    wait_settled
    # ">" steps from INIT to the first factory preset; then SPRAY is dragged upward.
    read -r x y <<< "$(at 501 29)"
    xdotool mousemove --window "$wid" "$x" "$y" click 1
    sleep 0.5
    read -r x y <<< "$(at 318 393)"
    xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
    for step in 1 2 3 4 5 6; do
        xdotool mousemove --window "$wid" "$x" $(( y - 10 * step )); sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.3
    end_app "$way"
    "$tool" session "$settings" 1 "$cc" "$target" || fail "ended by $way, the first run kept nothing of the session"

    rm -f "$map_file"
    VORN_WINDOW_CHECK=1 start_app
    find_window
    sleep 0.5
    end_app "$way"
    "$tool" session "$settings" 1 "$cc" "$target" || fail "ended by $way, the second run lost the session"
    echo "$test_name: ended by $way: kept"
done
echo "$test_name: passed"
