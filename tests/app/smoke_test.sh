#!/usr/bin/env bash
# Starts the standalone application on a private display and a private JACK server (dummy
# driver), checks that it comes up and runs its audio, asks it to quit and checks a clean exit.
set -u
app="$1"
window_tool="$2"

test_name="smoke test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
start_servers

# The window check prints how the window was fitted once it has its native title bar.
VORN_WINDOW_CHECK=1 start_app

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

# The ">" preset arrow clicked as a user would, once the window is painted and holds still: the
# preset's name in the header changes within 10 s, however busy the machine is.
wait_settled
read -r before _ <<< "$(header_look)"
read -r x y <<< "$(at 501 29)"
xdotool mousemove --window "$wid" "$x" "$y" click 1
changed=0
for _ in $(seq 50); do
    sleep 0.2
    read -r after _ <<< "$(header_look)"
    [ -n "$after" ] && [ "$after" != "$before" ] && { changed=1; break; }
done
[ "$changed" = 1 ] || fail "the preset arrow changed nothing in the header"
import -window root "$shot_dir/standalone-next-preset.png" > "$work/import.log" 2>&1 || true

quit_app
[ -f "$settings" ] || fail "the shell settings were not kept"
echo "smoke test: passed (output RMS $rms)"
