#!/usr/bin/env bash
# The window opens where it was closed and wholly on the screen: three starts and quits keep its
# top-left, on a bare X server and under a window manager (openbox), and a place saved off the
# screen opens on it.
set -u
app="$1"
window_tool="$2"
test_name="window test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
cp "$settings" "$work/fresh.settings"

# The window's place and frame (x y width height left right top bottom), and that the whole
# frame lies on the 1280 x 1024 screen.
place_on_screen() {
    read -r x y w h l r t b <<< "$("$window_tool" where "$wid")"
    [ $(( x - l )) -ge 0 ] && [ $(( y - t )) -ge 0 ] && [ $(( x + w + r )) -le 1280 ] && [ $(( y + h + b )) -le 1024 ] \
        || fail "$1: the window ($x $y $w $h, frame $l $r $t $b) is not wholly on the screen"
}

start_servers
for wm in none openbox; do
    [ "$wm" = openbox ] && start_window_manager
    cp "$work/fresh.settings" "$settings"
    first=""
    for run in 1 2 3; do
        start_app
        wait_settled
        place_on_screen "$wm, run $run"
        echo "$test_name: $wm, run $run: at $x $y, frame $l $r $t $b"
        [ -z "$first" ] && first="$x $y"
        [ "$x $y" = "$first" ] || fail "$wm, run $run: the window moved from $first to $x $y"
        quit_app
    done

    # A place kept from a larger screen, or another one, now off this one.
    for off in "3000 -400" "-2000 900"; do
        read -r sx sy <<< "$off"
        sed -i -e "s|<VALUE name=\"windowX\" val=\"[-0-9]*\"/>|<VALUE name=\"windowX\" val=\"$sx\"/>|" \
               -e "s|<VALUE name=\"windowY\" val=\"[-0-9]*\"/>|<VALUE name=\"windowY\" val=\"$sy\"/>|" "$settings"
        grep -q "val=\"$sx\"" "$settings" || fail "the settings hold no place to change"
        start_app
        wait_settled
        place_on_screen "$wm, kept at $off"
        quit_app
    done
    [ "$wm" = openbox ] && stop_window_manager
done
echo "$test_name: passed"
