#!/usr/bin/env bash
# One copy of the application: a second start ends at once (exit 0) and the first runs on; under
# a window manager the first window comes forward, over another window and out of being minimised.
set -u
app="$1"
window_tool="$2"
test_name="instance test"
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# Starts a second copy and expects it to end by itself within 5 s with exit 0.
second_start() {
    local t0 rc second_pid
    t0=$(date +%s%N)
    "$app" >> "$work/second.log" 2>&1 &
    second_pid=$!
    for _ in $(seq 50); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$second_pid" 2>/dev/null; then
        kill -KILL "$second_pid"
        fail "$1: the second start did not end within 5 s"
    fi
    wait "$second_pid"
    rc=$?
    [ "$rc" = 0 ] || fail "$1: the second start exited with $rc"
    kill -0 "$app_pid" 2>/dev/null || fail "$1: the first copy ended"
    [ "$(timeout 5 jack_lsp 2>/dev/null | grep -c '^VORN MIRREL:out')" -ge 1 ] || fail "$1: the first copy lost its audio"
    echo "$test_name: $1: the second start ended after $(( ($(date +%s%N) - t0) / 1000000 )) ms"
}

start_servers
start_app
find_window
second_start "bare server"
grep -q filterState "$settings" && fail "the second start wrote the settings"

start_window_manager
# The first window, now managed, is covered by another one; a second start brings it over.
"$window_tool" cover > "$work/cover" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/cover" ] && break; sleep 0.1; done
cover_id=$(head -1 "$work/cover")
[ -n "$cover_id" ] || fail "no covering window"
sleep 0.5
"$window_tool" above "$wid" "$cover_id" && fail "the covering window is not over the application"
second_start "covered"
for _ in $(seq 30); do "$window_tool" above "$wid" "$cover_id" && break; sleep 0.1; done
"$window_tool" above "$wid" "$cover_id" || fail "the application's window did not come forward"

# Minimised, it comes back.
xdotool windowminimize "$wid"
for _ in $(seq 30); do "$window_tool" viewable "$wid" || break; sleep 0.1; done
"$window_tool" viewable "$wid" && fail "the window could not be minimised"
second_start "minimised"
for _ in $(seq 30); do "$window_tool" viewable "$wid" && break; sleep 0.1; done
"$window_tool" viewable "$wid" || fail "the minimised window did not come back"
for _ in $(seq 30); do "$window_tool" above "$wid" "$cover_id" && break; sleep 0.1; done
"$window_tool" above "$wid" "$cover_id" || fail "the window came back behind the other one"

quit_app
grep -q filterState "$settings" || fail "the first copy did not keep its state"
echo "$test_name: passed"
