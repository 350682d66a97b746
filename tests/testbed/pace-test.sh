#!/usr/bin/env bash
# The frame rate the testbed holds at its default size under the software GL driver, read from
# its readouts (F12): "Pyramid" (210 boxes in a stack) at 60 frames per second, and "Tumbler"
# after 14 seconds of pause, when it must not have piled up boxes that would all burst apart at
# once on resuming. ctest runs it alone, so that no other test competes for the cores.
#
# Usage: pace-test.sh TESTBED_EXECUTABLE
set -uo pipefail
testbed="$1"
source "$(dirname "${BASH_SOURCE[0]}")/window-lib.sh"

# fps_samples N: N readings of the frame rate a second apart, ascending, one line.
fps_samples() {
    for _ in $(seq "$1"); do
        sleep 1
        state && field readouts fps
    done | sort -n | xargs
}
# lowest and median of a sample line.
lowest() { echo "$1" | cut -d' ' -f1; }
median() { echo "$1" | awk '{ print $(int((NF + 1) / 2)) }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

launch -
select_scene Pyramid
sleep 2
samples="$(fps_samples 3)"
check "\"Pyramid\" holds 60 frames per second at 1280 x 800 (median of $samples)" \
    at_least "$(median "$samples")" 55

select_scene Tumbler
key p
state
bodies="$(field world bodies)"
sleep 14
state
check "paused for 14 s, \"Tumbler\" adds no boxes ($(field world bodies), was $bodies)" \
    test "$(field world bodies)" = "$bodies"
key p
sleep 1
samples="$(fps_samples 3)"
check "... and on resuming it keeps at least 30 frames per second ($samples)" \
    at_least "$(lowest "$samples")" 30

finish
