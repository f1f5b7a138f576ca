# Shared by the application tests: a private HOME, JACK server (dummy driver) and X display, the
# shell's settings naming JACK with the input unmuted, and starting and quitting the application.
# Source it, then call start_servers; `work`, `HOME` and `DISPLAY` are set for the caller.

work=$(mktemp -d)
export HOME="$work/home"
unset XDG_CONFIG_HOME
# The one-copy lock lives in the runtime folder: a private one, never the real user's.
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/.config" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export JACK_DEFAULT_SERVER="vorn-app-$$"
export JACK_NO_AUDIO_RESERVATION=1
settings="$HOME/.config/VORN MIRREL.settings"
pids=()
cleanup() {
    # An application a failed test left running would hold the wait below for ever.
    if [ -n "${app_pid:-}" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid"; fi
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$test_name: $*"; [ -f "$work/app.log" ] && tail -20 "$work/app.log"; exit 1; }

cat > "$settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="Auto-connect ON" audioInputDeviceName="Auto-connect ON"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

start_servers() {
    start_jack
    start_display
}

# JACK servers share one registry in /dev/shm with room for only a few servers: while others on
# the machine come and go ("Too many servers already active"), a new server can die at once. So a
# server that is gone is started again, a little later.
start_jack() {
    for _ in 1 2 3; do
        jackd --no-realtime -d dummy -r 48000 -p 256 >> "$work/jack.log" 2>&1 &
        jack_pid=$!
        pids+=($jack_pid)
        local answered=no
        for _ in $(seq 50); do
            kill -0 "$jack_pid" 2>/dev/null || break
            timeout 5 jack_lsp > /dev/null 2>&1 && { answered=yes; break; }
            sleep 0.1
        done
        sleep 0.2
        [ "$answered" = yes ] && kill -0 "$jack_pid" 2>/dev/null && return 0
        kill "$jack_pid" 2>/dev/null
        wait "$jack_pid" 2>/dev/null
        sleep "$(awk -v r=$RANDOM 'BEGIN { printf "%.2f", 1 + r / 32768 }')"
    done
    tail -5 "$work/jack.log"
    fail "the JACK server did not start"
}

start_display() {
    # Xvfb picks a free display itself and writes its number once it is ready; like a desktop's
    # server it keeps what clients made (atoms among it) when the last one goes.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$work/display")"
    # The window-manager protocol atoms exist from the start, as on a desktop, so the application
    # takes close requests.
    if [ -n "${window_tool:-}" ]; then "$window_tool" atoms || fail "could not reach the display"; fi
}

# Starts the application and waits until its JACK client has registered its ports.
start_app() {
    "$app" >> "$work/app.log" 2>&1 &
    app_pid=$!
    # Up to 30 s: a loaded machine can take long to start it; a quiet one takes about a second.
    for _ in $(seq 300); do
        kill -0 "$app_pid" 2>/dev/null || fail "the application exited early"
        timeout 5 jack_lsp 2>/dev/null | grep -q "VORN MIRREL" && return 0
        sleep 0.1
    done
    fail "the application never opened its audio device"
}

# Quits the application with SIGINT, as a desktop session would, and expects a clean exit.
quit_app() { end_app INT; }

# The application's window, once it is mapped (up to 10 s).
find_window() {
    wid=""
    for _ in $(seq 100); do
        wid=$(xdotool search --onlyvisible --name "^VORN MIRREL$" 2>/dev/null | head -1)
        [ -n "$wid" ] && return 0
        sleep 0.1
    done
    fail "no window appeared"
}

# Where the 1000 x 864 canvas lies in the window: scaled as a whole and centred (ox, oy, scale).
canvas_place() {
    local geometry
    # A window that was made again (a title bar switched later) is looked for anew.
    geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null) || { find_window; geometry=$(xdotool getwindowgeometry --shell "$wid" 2>/dev/null); }
    eval "$geometry"
    read -r ox oy scale <<< "$(awk -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN {
        s = w / 1000; if (h / 864 < s) s = h / 864
        printf "%d %d %f\n", int((w - 1000 * s) / 2), int((h - 864 * s) / 2), s }')"
}
# A canvas point in the window's pixels.
at() { awk -v x="$1" -v y="$2" -v ox="$ox" -v oy="$oy" -v s="$scale" 'BEGIN { printf "%d %d\n", ox + x * s, oy + y * s }'; }

# A look at the header (the preset's name and its arrows): a hash of its pixels and its number
# of colours. Only that part travels from the X server, which a busy machine can spare.
header_look() {
    local hx hy hw hh
    read -r hx hy <<< "$(at 262 10)"
    read -r hw hh <<< "$(awk -v s="$scale" 'BEGIN { printf "%d %d\n", 400 * s, 40 * s }')"
    if [ -n "${window_tool:-}" ]; then
        "$window_tool" look "$wid" "$hx" "$hy" "$hw" "$hh" 2>/dev/null
    else
        import -window "$wid" -crop "${hw}x$hh+$hx+$hy" +repage ppm:- 2>/dev/null | md5sum | sed 's/ .*/ 65/'
    fi
}

# Waits until the window is painted and holds still: its editor has ticked (the window check's
# FIT line, when it is on), the header shows more than a plain fill, and the size and the header
# stay the same for three looks in a row (up to 30 s on a busy machine), so a click lands on
# what the person would see.
wait_settled() {
    find_window
    local last="" same=0 now hash colours
    for _ in $(seq 150); do
        canvas_place
        read -r hash colours <<< "$(header_look)"
        now="${WIDTH:-} ${HEIGHT:-} ${hash:-}"
        if [ "$now" = "$last" ] && [ "${colours:-0}" -gt 8 ] \
            && { ! grep -q "^VORN WINDOW" "$work/app.log" || grep -q "^VORN FIT" "$work/app.log"; }; then
            same=$((same + 1))
        else
            same=0
        fi
        last="$now"
        [ "$same" -ge 2 ] && return 0
        sleep 0.2
    done
    fail "the window never held still"
}

# Asks the application to end one way: INT (Ctrl+C), TERM (a session ending) or close (the
# window's close request); then expects a clean exit, as quit_app does.
end_app() {
    case "$1" in
        INT | TERM) kill -s "$1" "$app_pid" ;;
        close) "$window_tool" close "$wid" || fail "could not ask the window to close" ;;
    esac
    for _ in $(seq 200); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        kill -KILL "$app_pid"
        fail "the application did not end within 20 s after $1"
    fi
    wait "$app_pid"
    local rc=$?
    [ "$rc" = 0 ] || fail "the application exited with $rc after $1"
    for _ in $(seq 50); do timeout 5 jack_lsp 2>/dev/null | grep -q "VORN MIRREL" || break; sleep 0.1; done
}

# Starts openbox on the display, as a desktop's window manager, and waits until it manages.
start_window_manager() {
    openbox --sm-disable > "$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=("$wm_pid")
    for _ in $(seq 100); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && return 0
        sleep 0.1
    done
    fail "openbox did not start"
}
stop_window_manager() {
    kill "$wm_pid" 2>/dev/null
    wait "$wm_pid" 2>/dev/null
}
