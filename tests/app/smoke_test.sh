#!/usr/bin/env bash
# Starts the standalone application on a private display and a private JACK server (dummy
# driver), checks that it comes up and runs its audio, asks it to quit and checks a clean exit.
set -u
app="$1"

work=$(mktemp -d)
export HOME="$work/home"
unset XDG_CONFIG_HOME
mkdir -p "$HOME/.config"
export JACK_DEFAULT_SERVER="vorn-smoke-$$"
export JACK_NO_AUDIO_RESERVATION=1
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "smoke test: $*"; [ -f "$work/app.log" ] && tail -20 "$work/app.log"; exit 1; }

# The shell's settings name JACK as the audio device and leave the input unmuted.
cat > "$HOME/.config/VORN MIRREL.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="Auto-connect ON" audioInputDeviceName="Auto-connect ON"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do jack_lsp > /dev/null 2>&1 && break; sleep 0.1; done
jack_lsp > /dev/null 2>&1 || fail "the JACK server did not start"

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -1 "$work/display")"

# The window check prints how the window was fitted once it has its native title bar.
VORN_WINDOW_CHECK=1 "$app" > "$work/app.log" 2>&1 &
app_pid=$!

# Up and processing: the application's JACK client has registered its ports.
up=0
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || fail "the application exited early"
    if jack_lsp 2>/dev/null | grep -q "VORN MIRREL"; then up=1; break; fi
    sleep 0.1
done
[ "$up" = 1 ] || fail "the application never opened its audio device"

# It sings: the factory sound on the first thread plays without a host transport.
sleep 1
outputs=$(jack_lsp 2>/dev/null | grep "^VORN MIRREL:out" | head -2)
[ -n "$outputs" ] || fail "the application has no output ports"
mapfile -t output_ports <<< "$outputs"
timeout 10 jack_rec -f "$work/out.wav" -d 2 -b 16 "${output_ports[@]}" > "$work/rec.log" 2>&1 \
    || fail "could not record the application's output"
rms=$(sox "$work/out.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
awk -v rms="${rms:-0}" 'BEGIN { exit !(rms > 0.001) }' || fail "the output is silent (RMS ${rms:-none})"
kill -0 "$app_pid" 2>/dev/null || fail "the application died while running"

# Xvfb has no window manager: the window is on its own, but the editor must lie inside it.
grep -q "^VORN WINDOW  native yes  close .*  bounds [0-9-]* [0-9-]* [0-9]* [0-9]*$" "$work/app.log" \
    || fail "no window check line for the native title bar"
grep -q "^VORN FIT  window .*  inside yes$" "$work/app.log" || fail "the editor is not inside its window"
grep "^VORN " "$work/app.log"

# A picture of the window for a person to look at, beside the editor's own pictures.
shot_dir="$(cd "$(dirname "$app")/.." && pwd)/pictures"
mkdir -p "$shot_dir"
import -window root "$shot_dir/standalone.png" > "$work/import.log" 2>&1 \
    || fail "could not take a screenshot of the window"

# The ">" preset arrow clicked as a user would: the preset's name in the header changes. The
# editor's 1000 x 864 canvas sits at the bottom of the window, centred, inside a 4 px border.
wid=$(xdotool search --name "VORN MIRREL" 2>/dev/null | head -1)
[ -n "$wid" ] || fail "no window to click"
eval "$(xdotool getwindowgeometry --shell "$wid")"
ex=$(( (WIDTH - 1000) / 2 )); ey=$(( HEIGHT - 864 - 4 ))
header="400x40+$(( ex + 262 ))+$(( ey + 10 ))"
import -window "$wid" -crop "$header" +repage "$work/before.png" > "$work/import.log" 2>&1 || fail "could not see the header"
xdotool mousemove --window "$wid" $(( ex + 501 )) $(( ey + 29 )) click 1
changed=0
for _ in $(seq 20); do
    sleep 0.1
    import -window "$wid" -crop "$header" +repage "$work/after.png" > "$work/import.log" 2>&1 || continue
    diff=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)
    [ "${diff%% *}" != 0 ] && { changed=1; break; }
done
[ "$changed" = 1 ] || fail "the preset arrow changed nothing in the header"
import -window root "$shot_dir/standalone-next-preset.png" > "$work/import.log" 2>&1 || true

kill -INT "$app_pid"
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app_pid" 2>/dev/null; then
    kill -KILL "$app_pid"
    fail "the application did not quit within 10 s"
fi
wait "$app_pid"
rc=$?
[ "$rc" = 0 ] || fail "the application exited with $rc"
[ -f "$HOME/.config/VORN MIRREL.settings" ] || fail "the shell settings were not kept"
echo "smoke test: passed (output RMS $rms)"
