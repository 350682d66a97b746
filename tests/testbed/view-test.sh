#!/usr/bin/env bash
# The testbed's view and panel parts in the real window at its default size: the window size and
# --scale, the readouts, the scene filter, a scene that starts out of view (Time of Impact), "Fit"
# and F2, a scene's own view-following (Car), the body inspector and, in the classic window,
# overlay lines that wrap before the panel. Judged by screenshots and by the state the testbed
# prints on F12.
#
# Usage: view-test.sh TESTBED_EXECUTABLE REGISTRY_SOURCE
#
# Sections: window and readouts - scene filter - framing - view-following - inspector - overlay
# wrap - scale.
set -uo pipefail
testbed="$1"
registry="$2"
source "$(dirname "${BASH_SOURCE[0]}")/window-lib.sh"

# inside A B: the number A lies in [B's first, B's second].
inside() { awk -v a="$1" -v r="$2" 'BEGIN { split(r, p, " "); exit !(a >= p[1] && a <= p[2]) }'; }

# ------------------------------------------------------------------------ window and readouts

launch -
state
window_size="$(awk '$1 == "window" { print $2, $3 }' "$shots/state.txt")"
check "the default window is 1280 x 800 ($window_size)" test "$window_size" = "1280 800"
view_geometry
check "the view is the window less a 200-pixel panel ($tw x $th)" test "$tw $th" = "1080 800"
pause_x="$(item Pause | cut -d' ' -f1)"
check "the panel's buttons sit right of the view ($pause_x)" test "$pause_x" -gt "$tw"
sleep 1.5
state
fps="$(field readouts fps)"
check "the readouts show a plausible frame rate ($fps per second)" inside "$fps" "40 75"
check "... and a step time ($(field readouts step) ms)" inside "$(field readouts step)" "0.0001 50"

# -------------------------------------------------------------------------------- scene filter

# Names with "shape" in any case, counted from the registry itself.
expected_shape="$(awk '/^[[:space:]]*\{[[:space:]]*"/ { split($0, q, "\""); if (tolower(q[2]) ~ /shape/) n++ }
    END { print n + 0 }' "$registry")"
click_item filter
wait_until 5 editing_is 1
xdotool type --delay 40 Shape
shown_is() {
    state && [ "$(field filter shown)" = "$1" ]
}
check "typing \"Shape\" narrows the list to the $expected_shape names that hold it" \
    wait_until 5 shown_is "$expected_shape"
check "... which is fewer than all" test "$expected_shape" -lt 46 -a "$expected_shape" -gt 0
rows="$(awk '$1 == "item" && $6 == "matches" { print int(($5 - $3) / 17 + 0.5) }' "$shots/state.txt")"
check "... and the list below the box shows that many rows ($rows)" \
    test "$rows" = "$(( expected_shape < 8 ? expected_shape : 8 ))"
first_shape="$(awk '/^[[:space:]]*\{[[:space:]]*"/ { split($0, q, "\""); if (tolower(q[2]) ~ /shape/) { print q[2]; exit } }' "$registry")"
key Return
check "Enter takes the first match (\"$first_shape\")" wait_until 5 scene_is "$first_shape"

# ------------------------------------------------------------------------------------- framing

# body_boxes_inside: every body's box in the last report lies in the view.
bodies_inside() {
    awk -v tw="$tw" -v th="$th" '$1 == "body" { n++; if ($4 < -1 || $5 < -1 || $6 > tw + 1 || $7 > th + 1) bad++ }
        END { exit !(n > 0 && bad == 0) }' "$shots/state.txt"
}
# bodies_span: the fraction of the view's width or height (the larger) that the bodies span.
bodies_span() {
    awk -v tw="$tw" -v th="$th" '$1 == "body" { if (!n++) { x0 = $4; y0 = $5; x1 = $6; y1 = $7 }
        if ($4 < x0) x0 = $4; if ($5 < y0) y0 = $5; if ($6 > x1) x1 = $6; if ($7 > y1) y1 = $7 }
        END { w = (x1 - x0) / tw; h = (y1 - y0) / th; printf "%.2f", (w > h ? w : h) }' "$shots/state.txt"
}
white_in_view() {
    shot v
    count_colour v 0 20 "$tw" $((th - 20)) 230 230 230
}
select_scene "Time of Impact"
sleep 0.3
state
check "\"Time of Impact\", wholly out of the default view, starts framed (zoom $(field view zoom))" \
    test "$(field view zoom)" != 1
check "... showing its shapes ($(white_in_view) outline pixels)" test "$(white_in_view)" -gt 200
key Home
check "Home leaves them out of view" test "$(white_in_view)" -eq 0
key F2
check "F2 brings them back" test "$(white_in_view)" -gt 200

select_scene Chain
sleep 0.5
state
view_geometry
check "\"Chain\" runs out of the default view" eval '! bodies_inside'
key F2
sleep 0.1
state
view_geometry
check "F2 frames every body" bodies_inside
check "... filling the view ($(bodies_span))" inside "$(bodies_span)" "0.7 1.0"
f2_zoom="$(field view zoom)"
key Home
click_item Fit
state
view_geometry
check "\"Fit\" frames every body too" bodies_inside

# ------------------------------------------------------------------------------ view-following

select_scene Car
sleep 0.5
xdotool keydown a
sleep 2.5
xdotool keyup a
state
car_x="$(awk '$1 == "body" && $3 == 2 { print; exit }' "$shots/state.txt")"
check "\"Car\" still follows its car (centre x $(field view center))" \
    awk -v c="$(field view center)" 'BEGIN { exit !(c > 3 || c < -3) }'

# ----------------------------------------------------------------------------------- inspector

select_scene Pyramid
sleep 1
key p
state
view_geometry
# The top box of the pyramid: the dynamic body highest on the screen.
read -r bx by < <(awk '$1 == "body" && $3 == 2 { cy = ($5 + $7) / 2; if (!n++ || cy < best) { best = cy; x = ($4 + $6) / 2 } }
    END { printf "%d %d\n", x, best }' "$shots/state.txt")
yellow() {
    shot i
    count_colour i $((bx - 20)) $((by - 20)) 41 41 255 255 0
}
check "no outline before a selection" test "$(yellow)" -eq 0
pointer "$bx" "$by"
xdotool keydown alt click 1 keyup alt
selected_is() {
    state && [ "$(awk '$1 == "selected" { print ($2 == "none" ? "none" : $2 " " $3 " " $4 " " $5 " " $6 " " $7) }' "$shots/state.txt")" = "$1" ]
}
# A 1 x 1 box of density 5: mass 5, inertia 5 (1 + 1) / 12 about its centre.
check "Alt and a click select the box: dynamic, mass 5, inertia 0.833333" \
    wait_until 5 selected_is "type 2 mass 5 inertia 0.833333"
check "... outlined in the view ($(yellow) pixels)" test "$(yellow)" -gt 20
shot panel
panel_text="$(count_lit panel "$tw" 600 200 200)"
check "... and described in the panel ($panel_text lit pixels below the readouts)" test "$panel_text" -gt 500
pointer 60 200
xdotool click 1
check "a click on empty space deselects" wait_until 5 selected_is "none"
check "... and the outline goes" test "$(yellow)" -eq 0

# -------------------------------------------------------------------------------- overlay wrap

key Escape
wait_exit
check "Esc still ends the testbed ($exit_status)" test "$exit_status" = 0
launch
select_scene "Character Collision"
sleep 0.3
state
view_geometry
shot wrap
edge_text="$(count_colour wrap $((tw - 6)) 0 6 200 230 153 153)"
text="$(count_colour wrap 0 0 $((tw - 6)) 200 230 153 153)"
check "in the classic window the overlay lines stop short of the panel ($edge_text at its edge, $text before)" \
    test "$edge_text" -eq 0 -a "$text" -gt 500
key Escape
wait_exit

# --------------------------------------------------------------------------------------- scale

launch --scale 2
state
view_geometry
check "--scale 2 doubles the panel ($((1280 - tw)) pixels)" test "$tw" -eq 880
shot scaled
title_rows="$(region scaled 0 0 300 60 | awk '$3 + $4 + $5 > 0 { rows[$2] = 1 } END { print length(rows) }')"
check "... and the overlay text (the title is $title_rows rows high)" test "$title_rows" -ge 16

finish
