#!/usr/bin/env bash
# Drives the real testbed window on the X server named by DISPLAY (run it through xvfb-run.sh)
# with xdotool and checks from outside, by the window's title and by screenshots: the title; the
# panel on the right and the scene's shapes in the view; the bracket keys wrapping around the scene
# list, and the list itself; a press in the view ending editing in the panel; pause and single
# step; dragging a body; a shift-drag bomb; wheel zoom; Esc and the "Quit" button ending the
# process with status 0.
#
# The view is measured, not assumed: the panel's left edge is found in the first screenshot, and
# world points are mapped to pixels with the view's rule (50 world units of height at zoom 1,
# centred on (0, 20)). Screenshots go to a temporary folder, kept only when a check fails.
#
# Usage: window-test.sh TESTBED_EXECUTABLE REGISTRY_SOURCE
#
# Sections: helpers - image measures - start and layout - scene list - the Confined scene (pause
# and single step, drag, bomb, wheel) - exit.
set -uo pipefail
testbed="$1"
registry="$2"
source "$(dirname "${BASH_SOURCE[0]}")/window-lib.sh"

# ------------------------------------------------------------------------------------ helpers

# Maps a world point to a window pixel of the view at zoom 1 centred on (0, 20).
wx() { awk -v x="$1" -v tw="$tw" -v th="$th" 'BEGIN { printf "%d", tw / 2 + x * th / 50 + 0.5 }'; }
wy() { awk -v y="$1" -v th="$th" 'BEGIN { printf "%d", (45 - y) * th / 50 + 0.5 }'; }

# ------------------------------------------------------------------------------ image measures

# title NAME: the scene title's strip, as a checksum of its pixels.
title() {
    region "$1" 0 0 300 18 | md5sum | cut -d' ' -f1
}

# ------------------------------------------------------------------------- start and layout

launch
check "the window is titled \"Kinetra Version 2.2.2\"" \
    test "$(xdotool getwindowname "$wid")" = "Kinetra Version 2.2.2"

shot start
# The panel's left edge: scanning the bottom row leftwards while it shows the panel's colours.
panel_x="$(region start 0 470 640 1 | awk '
    { lit[$1] = ($3 + $4 + $5 > 0) }
    END { x = 639; while (x >= 0 && lit[x]) x--; print x + 1 }')"
tw="$panel_x"
th=480
echo "panel starts at x = $panel_x"
check "the panel sits on the right" test "$panel_x" -ge 320 -a "$panel_x" -le 560
button_rgb="34 68 108"
check "the panel shows its buttons" \
    test "$(count_colour start "$tw" 0 $((640 - tw)) 480 $button_rgb)" -gt 1000
check "no panel colours in the view" test "$(count_colour start 0 0 "$tw" 480 $button_rgb)" -eq 0

# Shapes in the view: static green, awake pink, asleep grey or kinematic blue outlines.
shape_pixels="$(region start 0 20 "$tw" 460 | awk '
    function near(r, g, b) { return ($3 - r) ^ 2 + ($4 - g) ^ 2 + ($5 - b) ^ 2 < 300 }
    near(128, 230, 128) || near(230, 179, 179) || near(153, 153, 153) || near(128, 128, 230) { n++ }
    END { print n + 0 }')"
check "the view shows the scene's shapes ($shape_pixels outline pixels)" test "$shape_pixels" -gt 50

# The four rows of buttons (Pause; Single Step and Step Back; Restart and Fit; Quit), top to
# bottom, where the button colour runs down a column near their left end.
mapfile -t buttons < <(region start $((tw + 20)) 0 1 480 | awk -v rgb="$button_rgb" '
    BEGIN { split(rgb, c, " ") }
    { on = ($3 == c[1] && $4 == c[2] && $5 == c[3]) }
    on && !prev { start = $2 }
    !on && prev && $2 - start > 8 { print int((start + $2) / 2) }
    { prev = on }')
check "four rows of buttons found (${#buttons[@]})" test "${#buttons[@]}" -eq 4
button_x=$((tw + (640 - tw) / 2))
single_step_y="${buttons[1]:-0}"
# "Single Step" is the left half of its row, beside "Step Back".
single_step_x=$((tw + 30))
quit_y="${buttons[3]:-0}"
# The scene list is the first framed control from the top.
list_y="$(region start $((tw + 20)) 0 1 480 | awk '
    $3 == 28 && $4 == 46 && $5 == 72 { if (!n++) start = $2 }
    n && !($3 == 28 && $4 == 46 && $5 == 72) { print int((start + $2) / 2); exit }')"
# The "Vel Iters" field: the first unbroken framed run below the list, right of the field's digits.
vel_iters_y="$(region start $((tw + 55)) 0 1 480 | awk -v below="${list_y:-0}" '
    { on = ($3 == 28 && $4 == 46 && $5 == 72) }
    on && !prev { start = $2 }
    !on && prev && start > below + 10 && $2 - start >= 10 { print int((start + $2) / 2); exit }
    { prev = on }')"
check "the \"Vel Iters\" field is found below the list (${vel_iters_y:-none})" test -n "$vel_iters_y"

# ---------------------------------------------------------------------------------- scene list

title_is() {
    shot t
    [ "$(title t)" = "$1" ]
}
title_is_not() {
    shot t
    [ "$(title t)" != "$1" ]
}

first="$(title start)"
key bracketleft
check "[ on the first scene selects another one" wait_until 5 title_is_not "$first"
last="$(title t)"
key bracketright
check "] on that one (the last) wraps to the first" wait_until 5 title_is "$first"
key bracketright
check "] on the first selects the next" wait_until 5 title_is_not "$first"
second="$(title t)"
check "... which is not the last" test "$second" != "$last"
key bracketleft
check "[ goes back to the first" wait_until 5 title_is "$first"
# Open the list, move one row down and take it: the next scene.
pointer "$button_x" "${list_y:-0}"
xdotool click 1
pointer 100 300
key Down
sleep 0.1
key space
check "the list selects the next scene" wait_until 5 title_is "$second"
key bracketleft
wait_until 5 title_is "$first"
key bracketleft
check "[ on the first again selects the last" wait_until 5 title_is "$last"
key bracketright
wait_until 5 title_is "$first"

# The rest runs in "Confined": a closed 20 x 20 box without gravity, still until something enters.
confined_row="$(awk '/^[[:space:]]*\{[[:space:]]*"/ { split($0, q, "\""); if (q[2] == "Confined") { print n; exit } n++ }' "$registry")"
if [ -z "$confined_row" ]; then
    fail "the registry has a \"Confined\" row"
    exit 1
fi
for _ in $(seq "$confined_row"); do
    key bracketright
done

box_expected="$(wx -10) $(wy 20) $(wx 10) $(wy 0)"
# green_box_near EXPECTED TOLERANCE: the walls' box matches within the tolerance in pixels.
green_box_near() {
    shot g
    local box
    box="$(green_box g)"
    [ "$box" != none ] || return 1
    awk -v a="$box" -v b="$1" -v tol="$2" 'BEGIN {
        split(a, p, " "); split(b, q, " ")
        for (i = 1; i <= 4; i++) if ((p[i] - q[i]) ^ 2 > tol ^ 2) exit 1 }'
}
check "\"Confined\" is reached with ] and shows its box" wait_until 5 green_box_near "$box_expected" 2

# ------------------------------------------------------------------ pause and single step

# The bomb enters 10 units above the box and flies at 150 units per second or more; with the
# 2-unit cap on a step's translation every step moves it by exactly 2 units.
band_y=$(wy 31.5)
band_h=$(($(wy 21) - band_y))
bomb_visible() {
    shot b
    [ "$(count_lit b 0 "$band_y" "$tw" "$band_h")" -gt 5 ]
}
view_changed_from() {
    shot c
    ! same_view "$1" c
}
# distance A B: pixels between the bomb's centres in two screenshots.
distance() {
    local a b
    a="$(centroid "$1" 0 "$band_y" "$tw" "$band_h")"
    b="$(centroid "$2" 0 "$band_y" "$tw" "$band_h")"
    awk -v a="$a" -v b="$b" 'BEGIN { split(a, p, " "); split(b, q, " ");
        printf "%.1f", sqrt((p[1] - q[1]) ^ 2 + (p[2] - q[2]) ^ 2) }'
}
one_step() {
    awk -v d="$1" -v step="$(awk -v th="$th" 'BEGIN { print 2 * th / 50 }')" \
        'BEGIN { exit !(d > 0.8 * step && d < 1.2 * step) }'
}

# Editing the "Vel Iters" field takes the keys; a press in the view (on nothing, above the box)
# gives them back to the scene at once.
pointer $((tw + 20)) "${vel_iters_y:-0}"
xdotool click 1
pointer "$(wx -5)" "$(wy 25)"
xdotool click 1
key p space
check "a bomb appears while paused, after a press in the view ended editing in the panel" \
    wait_until 5 bomb_visible
cp "$shots/b.png" "$shots/paused0.png"
sleep 0.4
shot paused1
check "p pauses: the picture stops changing" same_view paused0 paused1

pointer "$single_step_x" "$single_step_y"
xdotool click 1
check "\"Single Step\" changes the picture" wait_until 5 view_changed_from paused1
cp "$shots/c.png" "$shots/step1.png"
d1="$(distance paused1 step1)"
check "... by one step of the bomb ($d1 pixels)" one_step "$d1"
sleep 0.4
shot step1b
check "... and stays paused" same_view step1 step1b

xdotool click 1
check "a second \"Single Step\" changes it again" wait_until 5 view_changed_from step1b
cp "$shots/c.png" "$shots/step2.png"
d2="$(distance step1b step2)"
check "... by one more step ($d2 pixels)" one_step "$d2"

pointer 100 300
key p
check "p again resumes" wait_until 5 view_changed_from step2

# ------------------------------------------------------------------------------------ drag

# A ball of radius 2 always covers (0, 3): it is created within one unit of (0, 3).
key r c
lit_at() {
    shot l
    [ "$(count_lit l $(($(wx "$1") - 1)) $(($(wy "$2") - 1)) 3 3)" -gt 0 ]
}
dark_at() {
    shot l
    [ "$(count_lit l $(($(wx "$1") - 1)) $(($(wy "$2") - 1)) 3 3)" -eq 0 ]
}
check "c creates a ball" wait_until 5 lit_at 0 3
check "... away from (5, 12)" dark_at 5 12
pointer "$(wx 0)" "$(wy 3)"
xdotool mousedown 1
for t in 1 2 3 4 5; do
    pointer "$(wx "$t")" "$(wy $((3 + 9 * t / 5)))"
    sleep 0.03
done
check "a left-drag pulls the ball to the pointer" wait_until 5 lit_at 5 12
check "... away from where it was" dark_at 0 3
xdotool mouseup 1

# ------------------------------------------------------------------------------------ bomb

key r
check "r restarts the scene: the box is empty" wait_until 5 dark_at 5 12
pointer "$(wx 0)" "$(wy 10)"
xdotool keydown shift mousedown 1
pointer "$(wx 0)" "$(wy 8)"
aiming() {
    shot a
    [ "$(count_colour a $(($(wx 0) - 4)) $(($(wy 10) - 4)) 9 9 0 0 255)" -gt 0 ]
}
check "a shift-drag aims a bomb (blue spawn marker)" wait_until 5 aiming
check "... and fires nothing yet" dark_at 0 19.6
xdotool mouseup 1 keyup shift
# Released 2 units below the spawn point, the bomb flies up at 60 units per second to the roof.
check "releasing fires the bomb up to the roof" wait_until 5 lit_at 0 19.6

# ------------------------------------------------------------------------------------ wheel

# green_width_near EXPECTED: the walls' box is that many pixels wide, within 2.
green_width_near() {
    shot w
    local box
    box="$(green_box w)"
    [ "$box" != none ] || return 1
    awk -v a="$box" -v e="$1" 'BEGIN { split(a, p, " "); exit !((p[3] - p[1] - e) ^ 2 <= 4) }'
}
width_zoom1=$(($(wx 10) - $(wx -10)))
width_zoomed="$(awk -v w="$width_zoom1" 'BEGIN { printf "%d", w * 1.1 + 0.5 }')"
pointer $((tw / 2)) 240
xdotool click 4
check "the wheel zooms in (walls $width_zoomed pixels apart)" wait_until 5 green_width_near "$width_zoomed"
xdotool click 5
check "and back out ($width_zoom1 pixels)" wait_until 5 green_width_near "$width_zoom1"

# ------------------------------------------------------------------------------------ exit

pointer "$button_x" "$quit_y"
xdotool click 1
wait_exit
check "\"Quit\" ends the process with status 0 ($exit_status)" test "$exit_status" = 0

launch
key Escape
wait_exit
check "Esc ends the process with status 0 ($exit_status)" test "$exit_status" = 0

finish
