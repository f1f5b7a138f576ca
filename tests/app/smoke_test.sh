#!/usr/bin/env bash
# Starts the standalone application on a private display and a private JACK server (dummy
# driver), checks that it comes up and runs its audio, asks it to quit and checks a clean exit.
set -u
app="$1"
test_name="smoke test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

start_servers
start_app

# It sings: the factory sound on the first thread plays without a host transport.
sleep 1
outputs=$(timeout 5 jack_lsp 2>/dev/null | grep "^VORN MIRREL:out" | head -2)
[ -n "$outputs" ] || fail "the application has no output ports"
mapfile -t output_ports <<< "$outputs"
timeout 10 jack_rec -f "$work/out.wav" -d 2 -b 16 "${output_ports[@]}" > "$work/rec.log" 2>&1 \
    || fail "could not record the application's output"
rms=$(sox "$work/out.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
awk -v rms="${rms:-0}" 'BEGIN { exit !(rms > 0.001) }' || fail "the output is silent (RMS ${rms:-none})"
kill -0 "$app_pid" 2>/dev/null || fail "the application died while running"

# A picture of the window for a person to look at, beside the editor's own pictures.
shot_dir="$(cd "$(dirname "$app")/.." && pwd)/pictures"
mkdir -p "$shot_dir"
import -window root "$shot_dir/standalone.png" > "$work/import.log" 2>&1 \
    || fail "could not take a screenshot of the window"

quit_app
[ -f "$settings" ] || fail "the shell settings were not kept"
echo "$test_name: passed (output RMS $rms)"
