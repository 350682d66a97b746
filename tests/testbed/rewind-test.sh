#!/usr/bin/env bash
# Step Back and snapshot files in the real window, judged by the state report (F12: the step
# count and the checksum of a snapshot of the world, which covers every bit a step reads) and by
# screenshots of the view:
# - a run with bombs and a drag, paused; Backspace 60 times goes back 60 steps, "Single Step" 60
#   times comes forward again, and the checksum and the picture are those from before;
# - holding Backspace keeps going back;
# - F5 writes a snapshot file and says so; --load opens it as a scene with the saved state, and
#   a refused file says why instead of crashing.
#
# Usage: rewind-test.sh TESTBED_EXECUTABLE
set -uo pipefail
testbed="$1"
source "$(dirname "${BASH_SOURCE[0]}")/window-lib.sh"
cd "$shots" || exit 1

# ------------------------------------------------------------------ back 60 steps and forward 60

launch
# Inputs for the replay to repeat: two bombs and a drag through the boxes on the belt.
key space
sleep 0.5
pointer 120 130
xdotool mousedown 1
for x in 130 140 150 160; do
    pointer "$x" 120
    sleep 0.05
done
xdotool mouseup 1
key space
# Then frames without input, so that coming forward again meets no input to repeat.
sleep 1.5
key p
state
steps0="$(field world steps)"
sum0="$(field snapshot checksum)"
shot before
# The view's size, for comparing pictures of it.
tw="$(field view viewport)"
th="$win_h"
echo "paused after $steps0 steps, snapshot checksum $sum0"

for _ in $(seq 60); do
    xdotool key BackSpace
    sleep 0.03
done
state
check "Backspace 60 times goes back 60 steps ($(field world steps))" \
    test "$(field world steps)" = "$((steps0 - 60))"
check "... to another state" test "$(field snapshot checksum)" != "$sum0"

xy="$(item "Single Step")"
for _ in $(seq 60); do
    click $xy
    sleep 0.06
done
pointer 100 300
state
check "\"Single Step\" 60 times comes forward 60 steps ($(field world steps))" \
    test "$(field world steps)" = "$steps0"
check "... to the checksum from before ($(field snapshot checksum))" \
    test "$(field snapshot checksum)" = "$sum0"
shot after
check "... and the same picture" same_view before after

xdotool keydown BackSpace
sleep 1
xdotool keyup BackSpace
state
check "holding Backspace keeps going back ($(field world steps) steps)" \
    test "$(field world steps)" -lt "$((steps0 - 1))"

# ----------------------------------------------------------------------------- snapshot files

key F5
sleep 0.3
file="$(ls -t ./*.ktsnap 2>/dev/null | head -n 1)"
check "F5 writes a snapshot file ($file)" test -n "$file"
state
grep -E '^(body|world) ' state.txt | sed 's/ steps [0-9]*//' >saved.txt
key Escape
wait_exit

# The loaded scene has no conveyor logic (its belts' surface speed), so the bodies' places and
# the world's counts are compared, not the whole state.
launch --size 640x480 --load "$file"
state
grep -E '^(body|world) ' state.txt | sed 's/ steps [0-9]*//' >loaded.txt
check "--load opens the saved bodies, paused ($(grep -c '^body ' loaded.txt) bodies)" \
    cmp -s saved.txt loaded.txt
key Escape
wait_exit

printf 'not a snapshot' >bad.ktsnap
launch --size 640x480 --load bad.ktsnap
check "a refused file leaves a running testbed" kill -0 "$pid"
shot refused
check "... that shows a line of text about it" test "$(count_lit refused 0 0 400 60)" -gt 200
key Escape
wait_exit
check "... and ends normally" test "$exit_status" -eq 0

finish
