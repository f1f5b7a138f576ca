#!/usr/bin/env bash
# The application keeps its state between runs: a state written into the shell's settings is
# restored at start, saved again at quit, restored by a second run and saved once more.
set -u
app="$1"
tool="$2"
test_name="state test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# A short sound for a thread, made by the same tools the smoke test listens with.
sound="$work/sounds/kept rain.wav"
mkdir -p "$work/sounds"
sox -n -r 48000 -c 1 -b 16 "$sound" synth 0.5 sine 330 > /dev/null 2>&1 || fail "could not make a sound file"

"$tool" write "$settings" "$sound" || fail "could not write the state"
before=$(grep -c filterState "$settings")
[ "$before" = 1 ] || fail "the settings hold no state"

start_servers
for run in 1 2; do
    start_app
    sleep 1
    quit_app
    "$tool" check "$settings" "$sound" || fail "run $run did not keep the state"
done
echo "$test_name: passed"
