#!/usr/bin/env bash
# The shell's controls in the real window, each judged by what the user sees (screenshots) or by
# what the shell reports on F12: the keys z and x, the arrows, F1, Home, r, p and Space,
# right-drag panning, the wheel (about the cursor, and 2,000 notches each way), every check box of
# the panel, every number field (typed, clamped, ended by Enter) and the Pause and Restart
# buttons. "Single Step", "Quit", the bracket keys, Esc and dragging are the window test's.
#
# Runs in the classic 640 x 480 window: the walls of "Confined" (a 20 x 20 box of edges from (-10,
# 0)) show the view's every move; "Bridge" (planks on joints) and "Varying Friction" (heavy boxes
# resting on ramps) show the draw flags.
#
# Usage: controls-test.sh TESTBED_EXECUTABLE
#
# Sections: helpers - keys that move the view - right drag and wheel - solver switches - number
# fields - buttons and scene keys - draw flags.
set -uo pipefail
testbed="$1"
source "$(dirname "${BASH_SOURCE[0]}")/window-lib.sh"

# ------------------------------------------------------------------------------------ helpers

# walls NAME: the green box of the walls in a screenshot.
walls() {
    shot "$1"
    green_box "$1"
}

# expect_walls WHAT EXPECTED: the walls' box is the expected one within a pixel and a half.
expect_walls() {
    local box
    box="$(walls w)"
    check "$1 (walls at $box, expected $2)" near "$box" "$2" 1.5
}

# box_moved DX DY: the start box moved by (DX, DY) pixels.
box_moved() {
    awk -v b="$start_box" -v dx="$1" -v dy="$2" 'BEGIN { split(b, p, " ")
        printf "%.1f %.1f %.1f %.1f", p[1] + dx, p[2] + dy, p[3] + dx, p[4] + dy }'
}

# box_scaled F X Y: the start box scaled by F about the window pixel (X, Y).
box_scaled() {
    awk -v b="$start_box" -v f="$1" -v x="$2" -v y="$3" 'BEGIN { split(b, p, " ")
        printf "%.1f %.1f %.1f %.1f", x + (p[1] - x) * f, y + (p[2] - y) * f,
            x + (p[3] - x) * f, y + (p[4] - y) * f }'
}

launch
select_scene Confined
state
view_geometry
# The view's centre in pixels, and one arrow step: a twentieth of the visible height.
mx=$((tw / 2))
my=$((th / 2))
step=$(awk -v th="$th" 'BEGIN { print 0.05 * th }')
# The walls from the view rule: (-10, 20) to (10, 0).
start_box="$(to_px -10 20) $(to_px 10 0)"
expect_walls "\"Confined\" shows its walls where the view rule puts them" "$start_box"

# --------------------------------------------------------------------- keys that move the view

key z
expect_walls "z zooms out about the centre" "$(box_scaled "$(awk 'BEGIN { print 1 / 1.1 }')" $mx $my)"
key x
expect_walls "x zooms in: after z and x the zoom is 1.1 x 0.9" \
    "$(box_scaled "$(awk 'BEGIN { print 1 / 0.99 }')" $mx $my)"
key Home
expect_walls "Home resets the view" "$start_box"
key Right
expect_walls "Right moves the view right: the walls move left by $step pixels" "$(box_moved -$step 0)"
key Left Left
expect_walls "Left moves it left" "$(box_moved $step 0)"
key F1
expect_walls "F1 moves it left too" "$(box_moved "$(awk -v s="$step" 'BEGIN { print 2 * s }')" 0)"
key Home Up
expect_walls "Up moves the view up: the walls move down" "$(box_moved 0 $step)"
key Down Down
expect_walls "Down moves it down" "$(box_moved 0 -$step)"
# At a closer zoom an arrow moves the same fraction of the view, so fewer world units.
key Home x x x Right
state
check "at zoom 0.729 an arrow moves 0.05 x 50 x 0.729 units ($(field view center))" \
    near "$(field view zoom) $(field view center)" "0.729 1.8225" 1e-3
key Home

# ------------------------------------------------------------------------- right drag and wheel

pointer 200 200
xdotool mousedown 3
for d in 10 20 30 40 50 60; do
    pointer $((200 + d)) $((200 + d / 2))
    sleep 0.02
done
xdotool mouseup 3
expect_walls "a right drag carries the walls with the pointer" "$(box_moved 60 30)"
key Home

# The wheel about the walls' top left corner: the corner stays under the pointer.
read -r cx0 cy0 _ < <(echo "$start_box" | awk '{ printf "%d %d\n", $1 + 0.5, $2 + 0.5 }')
pointer "$cx0" "$cy0"
xdotool click 4
expect_walls "a notch in zooms about the pointer" "$(box_scaled 1.1 "$cx0" "$cy0")"
xdotool click --repeat 2 5
expect_walls "two out: the corner still stays" "$(box_scaled "$(awk 'BEGIN { print 1 / 1.1 }')" "$cx0" "$cy0")"
key Home

# 2,000 notches in: the zoom stops at its bound, the corner is still drawn under the pointer
# (the walls' lines cross there), and the wheel still works.
pointer "$cx0" "$cy0"
xdotool click --repeat 2000 --delay 1 4
zoom_near() {
    state && near "$(field view zoom)" "$1" "$2"
}
wait_until 10 zoom_near 0.001 1e-7
check "2,000 notches in stop at zoom 1e-3 ($(field view zoom))" \
    near "$(field view zoom)" 0.001 1e-7
box="$(walls deep)"
check "... with the corner still under the pointer ($box at $cx0 $cy0)" \
    near "$(echo "$box" | cut -d' ' -f1-2)" "$cx0 $cy0" 1.5
xdotool click --repeat 4000 --delay 1 5
wait_until 15 zoom_near 1000 1e-3
check "4,000 notches out stop at zoom 1e3 ($(field view zoom))" near "$(field view zoom)" 1000 1e-3
pointer $mx $my
xdotool click 4
state
check "... and a notch in from there zooms in ($(field view zoom))" \
    near "$(field view zoom)" "$(awk 'BEGIN { print 1000 / 1.1 }')" 0.01
key Home
expect_walls "Home brings the walls back" "$start_box"

# ------------------------------------------------------------------------------- solver switches

# world_flags: "warm toi substep" as the world took them in its last step.
world_flags() {
    state && echo "$(field world warm) $(field world toi) $(field world substep)"
}
flags_are() {
    [ "$(world_flags)" = "$1" ]
}
check "the world starts warm-started, continuous, without sub-stepping" flags_are "1 1 0"
click_item_left "Warm Starting"
check "\"Warm Starting\" switches warm starting alone off" wait_until 5 flags_are "0 1 0"
click_item_left "Warm Starting"
click_item_left "Time of Impact"
check "\"Time of Impact\" switches the continuous pass alone off" wait_until 5 flags_are "1 0 0"
click_item_left "Time of Impact"
click_item_left "Sub-Stepping"
check "\"Sub-Stepping\" switches sub-stepping alone on" wait_until 5 flags_are "1 1 1"
click_item_left "Sub-Stepping"
check "... and each goes back" wait_until 5 flags_are "1 1 0"

# --------------------------------------------------------------------------------- number fields

# settings_are VALUES: "hz vel pos" of the settings.
settings_are() {
    state && [ "$(field settings hz) $(field settings vel) $(field settings pos)" = "$1" ]
}
# type_into LABEL TEXT: clicks into the field, replaces its text and presses Enter.
type_into() {
    click_item_left "$1"
    wait_until 5 editing_is 1 || fail "a click in \"$1\" starts editing it"
    key ctrl+a BackSpace
    xdotool type --delay 40 -- "$2"
    key Return
}
type_into "Vel Iters" 12
check "typing 12 into \"Vel Iters\" sets the velocity iterations alone" \
    wait_until 5 settings_are "60 12 3"
type_into "Pos Iters" 7
check "\"Pos Iters\" sets the position iterations" wait_until 5 settings_are "60 12 7"
type_into "Hertz" 30
check "\"Hertz\" sets the step rate" wait_until 5 settings_are "30 12 7"
type_into "Vel Iters" 9999
type_into "Pos Iters" 9999
type_into "Hertz" 9999
check "each field clamps to its upper bound (500, 100, 200)" wait_until 5 settings_are "200 500 100"
type_into "Vel Iters" 0
type_into "Pos Iters" -5
type_into "Hertz" 1
check "... and to its lower bound (1, 0, 5)" wait_until 5 settings_are "5 1 0"
type_into "Vel Iters" 8
type_into "Pos Iters" 3
type_into "Hertz" 60
check "... and back to the defaults" wait_until 5 settings_are "60 8 3"
check "Enter ends the edit" editing_is 0
# So keys reach the shell again.
paused_is() {
    state && [ "$(field settings pause)" = "$1" ]
}
key p
check "after Enter, p reaches the shell and pauses" wait_until 5 paused_is 1

# ------------------------------------------------------------------------ buttons and scene keys

steps_of() {
    state && field world steps
}
s0="$(steps_of)"
sleep 0.3
check "paused, the world takes no steps" test "$(steps_of)" = "$s0"
click_item Pause
check "\"Pause\" resumes" wait_until 5 paused_is 0
wait_until 5 eval '[ "$(steps_of)" -gt $((s0 + 30)) ]'
click_item Pause
check "\"Pause\" pauses again" wait_until 5 paused_is 1
key p
check "p resumes" wait_until 5 paused_is 0
wait_until 5 eval '[ "$(steps_of)" -gt 60 ]'
bodies_before="$(state && field world bodies)"
key space
check "Space launches a bomb: one body more" \
    wait_until 5 eval '[ "$(state && field world bodies)" -eq $((bodies_before + 1)) ]'
key r
check "r restarts: the bomb is gone and the step count starts again" \
    wait_until 5 eval 'state && [ "$(field world bodies)" -eq "$bodies_before" ] && [ "$(field world steps)" -lt 30 ]'
wait_until 5 eval '[ "$(steps_of)" -gt 60 ]'
key space
click_item Restart
check "\"Restart\" restarts too" \
    wait_until 5 eval 'state && [ "$(field world bodies)" -eq "$bodies_before" ] && [ "$(field world steps)" -lt 30 ]'

# ------------------------------------------------------------------------------------ draw flags

select_scene Bridge
sleep 1.5
# Colours, as the renderer draws them (0.9 is 230, 0.3 is 77): each flag's marks in the view.
shape_rgb="230 179 179"   # awake dynamic shapes' outlines
joint_rgb="128 204 204"
aabb_rgb="230 77 230"
pair_rgb="77 230 230"
point_rgb="77 242 77"     # an added point; persisted ones are blue
persist_rgb="77 77 242"
normal_rgb="230 230 230"
force_rgb="230 230 77"
friction_rgb="230 153 51"
com_rgb="255 0 0"
text_rgb="230 153 153"
view_count() {
    shot f
    count_colour f 0 20 "$tw" $((th - 20)) $1
}
text_count() {
    shot f
    count_colour f 0 20 300 150 $text_rgb
}
# toggles LABEL COUNTER: clicks the box and prints the counter's value before and after.
toggles() {
    local before after
    before="$("$2")"
    click_item_left "$1"
    sleep 0.15
    after="$("$2")"
    echo "$before $after"
}
rises() { awk -v c="$1" 'BEGIN { split(c, p, " "); exit !(p[2] > p[1] + 5) }'; }
falls() { awk -v c="$1" 'BEGIN { split(c, p, " "); exit !(p[1] > 20 && p[2] < p[1] / 4) }'; }
count_shapes() { view_count "$shape_rgb"; }
count_joints() { view_count "$joint_rgb"; }
count_aabbs() { view_count "$aabb_rgb"; }
count_pairs() { view_count "$pair_rgb"; }
count_points() { echo $(($(view_count "$point_rgb") + $(view_count "$persist_rgb"))); }
count_normals() { view_count "$normal_rgb"; }
count_forces() { view_count "$force_rgb"; }
count_friction() { view_count "$friction_rgb"; }
count_coms() { view_count "$com_rgb"; }

c="$(toggles Shapes count_shapes)"
check "\"Shapes\" off hides the shapes ($c)" falls "$c"
c="$(toggles Joints count_joints)"
check "\"Joints\" off hides the joints ($c)" falls "$c"
c="$(toggles AABBs count_aabbs)"
check "\"AABBs\" draws the boxes ($c)" rises "$c"
c="$(toggles Pairs count_pairs)"
check "\"Pairs\" draws the pairs ($c)" rises "$c"
c="$(toggles "Center of Masses" count_coms)"
check "\"Center of Masses\" draws the centres' frames ($c)" rises "$c"
c="$(toggles Statistics text_count)"
check "\"Statistics\" prints its lines ($c)" rises "$c"
c="$(toggles Profile text_count)"
check "\"Profile\" prints its lines ($c)" rises "$c"

# Contacts with impulses worth seeing: heavy boxes resting on ramps, a little closer.
select_scene "Varying Friction"
sleep 2.5
key x x x x
c="$(toggles "Contact Points" count_points)"
check "\"Contact Points\" draws the points ($c)" rises "$c"
c="$(toggles "Contact Normals" count_normals)"
check "\"Contact Normals\" draws the normals ($c)" rises "$c"
c="$(toggles "Contact Forces" count_forces)"
check "\"Contact Forces\" draws the normal impulses ($c)" rises "$c"
c="$(toggles "Friction Forces" count_friction)"
check "\"Friction Forces\" draws the friction impulses ($c)" rises "$c"
state
draw_flags="$(for f in shapes joints aabbs pairs points normals forces friction coms stats profile; do
    field settings $f; done | xargs)"
check "the report agrees: every draw flag flipped ($draw_flags)" test "$draw_flags" = "0 0 1 1 1 1 1 1 1 1 1"

finish
