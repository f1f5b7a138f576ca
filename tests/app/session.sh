# Shared by the application tests: a private HOME, JACK server (dummy driver) and X display, the
# shell's settings naming JACK with the input unmuted, and starting and quitting the application.
# Source it, then call start_servers; `work`, `HOME` and `DISPLAY` are set for the caller.

work=$(mktemp -d)
export HOME="$work/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME/.config"
export JACK_DEFAULT_SERVER="vorn-app-$$"
export JACK_NO_AUDIO_RESERVATION=1
settings="$HOME/.config/VORN MIRREL.settings"
pids=()
cleanup() {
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

start_jack() {
    jackd --no-realtime -d dummy -r 48000 -p 256 >> "$work/jack.log" 2>&1 &
    jack_pid=$!
    pids+=($jack_pid)
    for _ in $(seq 50); do timeout 5 jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
    timeout 5 jack_lsp > /dev/null 2>&1 || fail "the JACK server did not start"
}

start_display() {
    # Xvfb picks a free display itself and writes its number once it is ready.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$work/display")"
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
quit_app() {
    kill -INT "$app_pid"
    for _ in $(seq 200); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        kill -KILL "$app_pid"
        fail "the application did not quit within 20 s"
    fi
    wait "$app_pid"
    local rc=$?
    [ "$rc" = 0 ] || fail "the application exited with $rc"
    # The JACK server sees the client go a moment later.
    for _ in $(seq 50); do timeout 5 jack_lsp 2>/dev/null | grep -q "VORN MIRREL" || break; sleep 0.1; done
}
