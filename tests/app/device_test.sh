#!/usr/bin/env bash
# The application started with no JACK server says so on its status and hint lines, opens its
# device by itself once a server runs (the words go), says so again when the server is killed,
# and comes back when a server runs again. The editor prints its lines under VORN_TEXT_CHECK.
set -u
app="$1"

test_name="device test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"
start_display

no_device="NO AUDIO DEVICE  |  MIDI  >  PORTS TO CHOOSE ONE"
stopped="THE AUDIO DEVICE STOPPED  |  MIDI  >  PORTS TO CHOOSE ONE"
last_hint() { grep "^VORN HINT  " "$work/app.log" | tail -1 | sed 's/^VORN HINT  //'; }
# Waits up to 30 s (a loaded machine is slow) for a command to succeed.
within() {
    for _ in $(seq 300); do
        kill -0 "$app_pid" 2>/dev/null || fail "the application exited early"
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
ports_up() { timeout 5 jack_lsp 2>/dev/null | grep -q "^VORN MIRREL:out"; }
said_no_device() { [ "$(last_hint)" = "$no_device" ]; }
words_gone() { ports_up && [ -n "$(grep '^VORN HINT  ' "$work/app.log")" ] && [ "$(last_hint)" != "$no_device" ]; }

# A musician who never chose a device: the first start finds none, and the device a server
# brings later is opened all the same.
cp "$settings" "$work/chosen.settings"
rm "$settings"
VORN_TEXT_CHECK=1 "$app" >> "$work/app.log" 2>&1 &
app_pid=$!
within said_no_device || fail "no word on the hint line with no JACK server and no device ever chosen"
start_jack
within words_gone || fail "the device was not opened once a JACK server ran, with no device ever chosen"
quit_app
kill -KILL "$jack_pid"
wait "$jack_pid" 2>/dev/null
: > "$work/app.log"
cp "$work/chosen.settings" "$settings"

VORN_TEXT_CHECK=1 "$app" >> "$work/app.log" 2>&1 &
app_pid=$!
within said_no_device || fail "no word on the hint line with no JACK server"
grep -qxF "VORN STATUS  $no_device" "$work/app.log" || fail "no word on the status line with no JACK server"

start_jack
within words_gone || fail "the device was not opened, or the words stayed, once a JACK server ran"

kill -KILL "$jack_pid"
wait "$jack_pid" 2>/dev/null
stop_line() { grep -qxF "VORN STATUS  $stopped" "$work/app.log" && said_no_device; }
within stop_line || fail "no word when the JACK server went away"

start_jack
within words_gone || fail "the device was not opened again once the JACK server came back"

quit_app
echo "device test: passed"
