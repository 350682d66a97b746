# Sourced by the window tests: starting the testbed on the X server named by DISPLAY, driving it
# with xdotool, and measuring it from outside, by screenshots and by the state report the testbed
# prints on F12. The sourcing script sets `testbed` (the executable) before calling launch.
# Screenshots go to a temporary folder, kept only when a check fails.
#
# Sections: bookkeeping - driving - image measures - the state report.
source "$(dirname "${BASH_SOURCE[0]}")/gl-env.sh"

shots="$(mktemp -d)"
pid=""
failures=0
convert=/usr/bin/convert
compare=/usr/bin/compare

cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    fi
    if [ "$failures" -eq 0 ]; then
        rm -rf "$shots"
    else
        echo "screenshots kept in $shots" >&2
    fi
}
trap cleanup EXIT

# -------------------------------------------------------------------------------- bookkeeping

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check DESCRIPTION COMMAND...: runs the command and reports.
check() {
    local what="$1"
    shift
    if "$@"; then
        echo "ok: $what"
    else
        fail "$what"
    fi
}

# wait_until SECONDS COMMAND...: retries the command until it succeeds or the time is up.
wait_until() {
    local deadline=$((SECONDS + $1))
    shift
    while ! "$@"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.03
    done
}

# finish: the closing line and the script's status.
finish() {
    echo "$failures check(s) failed"
    [ "$failures" -eq 0 ]
}

# ------------------------------------------------------------------------------------ driving

# shot NAME: a screenshot of the window.
shot() {
    import -window "$wid" "$shots/$1.png"
}

key() {
    xdotool key --delay 40 "$@"
}

# pointer X Y: moves the pointer to a window pixel.
pointer() {
    xdotool mousemove --window "$wid" "$1" "$2"
}

# click X Y: a left click at a window pixel.
click() {
    pointer "$1" "$2"
    xdotool click 1
}

# launch [ARGS...]: starts the testbed (the classic 640 x 480 window unless ARGS say otherwise;
# "-" alone: with no arguments) and waits for its first frame; win_w and win_h are then the
# window's size.
launch() {
    local args=("$@")
    [ "${#args[@]}" -gt 0 ] || args=(--size 640x480)
    [ "${args[*]}" != "-" ] || args=()
    gl_env_for "$testbed"
    "${gl_env[@]}" "$testbed" "${args[@]}" >"$shots/testbed.out" 2>&1 &
    pid=$!
    wid="$(timeout 10 xdotool search --sync --name '^Kinetra Version 2\.2\.2$' | head -n 1)"
    [ -n "$wid" ] || { fail "the window appears"; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid" | awk -F= '
        $1 == "WIDTH" { print "win_w=" $2 } $1 == "HEIGHT" { print "win_h=" $2 }')"
    # Drawn once the panel's background covers the bottom right corner.
    wait_until 10 corner_drawn || { fail "the first frame is drawn"; exit 1; }
    # Keyboard focus follows the pointer when no window manager runs.
    pointer 100 300
    xdotool windowfocus --sync "$wid" 2>/dev/null
}

corner_drawn() {
    shot corner
    [ "$(pixel corner $((win_w - 5)) $((win_h - 5)))" != "0 0 0" ]
}

# wait_exit: exit_status = the status of the testbed once it has ended by itself (124 if it
# does not within 5 seconds).
wait_exit() {
    local deadline=$((SECONDS + 5))
    exit_status=124
    while kill -0 "$pid" 2>/dev/null; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return
        fi
        sleep 0.05
    done
    wait "$pid"
    exit_status=$?
    pid=""
}

# ------------------------------------------------------------------------------ image measures

# pixel NAME X Y: "r g b" of one pixel.
pixel() {
    "$convert" "$shots/$1.png" -format \
        "%[fx:int(255*p{$2,$3}.r+0.5)] %[fx:int(255*p{$2,$3}.g+0.5)] %[fx:int(255*p{$2,$3}.b+0.5)]" \
        info:
}

# region NAME X Y W H: one line "x y r g b" per pixel of the rectangle.
region() {
    "$convert" "$shots/$1.png" -crop "$4x$5+$2+$3" +repage -depth 8 txt:- |
        awk -F'[,:() ]+' -v ox="$2" -v oy="$3" 'NR > 1 { print $1 + ox, $2 + oy, $3, $4, $5 }'
}

# count_colour NAME X Y W H R G B: pixels of the rectangle within 12 of the colour per channel.
count_colour() {
    region "$1" "$2" "$3" "$4" "$5" | awk -v r="$6" -v g="$7" -v b="$8" '
        function d(a, c) { return a > c ? a - c : c - a }
        d($3, r) <= 12 && d($4, g) <= 12 && d($5, b) <= 12 { n++ }
        END { print n + 0 }'
}

# count_lit NAME X Y W H: pixels of the rectangle that are not black.
count_lit() {
    region "$1" "$2" "$3" "$4" "$5" | awk '$3 + $4 + $5 > 0 { n++ } END { print n + 0 }'
}

# green_box NAME: "xmin ymin xmax ymax" of the static shapes' green in the view.
green_box() {
    region "$1" 0 20 "$tw" $((th - 20)) | awk '
        $3 > 110 && $3 < 145 && $4 > 215 && $5 > 110 && $5 < 145 {
            if (n++ == 0) { x0 = x1 = $1; y0 = y1 = $2 }
            if ($1 < x0) x0 = $1; if ($1 > x1) x1 = $1
            if ($2 < y0) y0 = $2; if ($2 > y1) y1 = $2 }
        END { if (n) print x0, y0, x1, y1; else print "none" }'
}

# centroid NAME X Y W H: centre of the lit, non-green pixels of the rectangle.
centroid() {
    region "$1" "$2" "$3" "$4" "$5" | awk '
        $3 + $4 + $5 > 0 && !($4 > 200 && $3 < 150) { n++; sx += $1; sy += $2 }
        END { if (n) printf "%.2f %.2f\n", sx / n, sy / n; else print "none" }'
}

# same_view A B: the two screenshots show the same view (the panel may differ by hover).
same_view() {
    local diff
    "$convert" "$shots/$1.png" -crop "${tw}x${th}+0+0" +repage "$shots/view-a.png"
    "$convert" "$shots/$2.png" -crop "${tw}x${th}+0+0" +repage "$shots/view-b.png"
    diff="$("$compare" -metric AE "$shots/view-a.png" "$shots/view-b.png" null: 2>&1)"
    [ "$diff" = "0" ]
}

# ------------------------------------------------------------------------------ the state report

# state: presses F12 and leaves the report it prints in $shots/state.txt.
state() {
    local before
    before="$(grep -c '^state end$' "$shots/testbed.out")"
    xdotool key F12
    local deadline=$((SECONDS + 5))
    while [ "$(grep -c '^state end$' "$shots/testbed.out")" -le "$before" ]; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            fail "the testbed prints its state on F12"
            return 1
        fi
        sleep 0.02
    done
    awk '/^state begin$/ { n = 0 } { block[n++] = $0 } END { for (i = 0; i < n; i++) print block[i] }' \
        "$shots/testbed.out" >"$shots/state.txt"
}

# field RECORD NAME: the value after NAME in the last report's line that starts with RECORD.
field() {
    awk -v r="$1" -v k="$2" '$1 == r { for (i = 2; i < NF; i++) if ($i == k) { print $(i + 1); exit } }' \
        "$shots/state.txt"
}

# item LABEL: "x y" of the centre of the panel control with that label in the last report.
item() {
    awk -v l="$1" '$1 == "item" { label = $6; for (i = 7; i <= NF; i++) label = label " " $i
        if (label == l) { printf "%d %d\n", ($2 + $4) / 2, ($3 + $5) / 2; exit } }' "$shots/state.txt"
}

# item_left LABEL: "x y" a few pixels inside the left end of the control (a check box's box, a
# number field's text).
item_left() {
    awk -v l="$1" '$1 == "item" { label = $6; for (i = 7; i <= NF; i++) label = label " " $i
        if (label == l) { printf "%d %d\n", $2 + 8, ($3 + $5) / 2; exit } }' "$shots/state.txt"
}

# click_item LABEL: a left click on the control's centre where the panel draws it now, then the
# pointer back in the view.
click_item() {
    local xy
    state || return 1
    xy="$(item "$1")"
    [ -n "$xy" ] || { fail "the panel has \"$1\""; return 1; }
    click $xy
    pointer 100 300
}

# click_item_left LABEL: as click_item, at the control's left end.
click_item_left() {
    local xy
    state || return 1
    xy="$(item_left "$1")"
    [ -n "$xy" ] || { fail "the panel has \"$1\""; return 1; }
    click $xy
    pointer 100 300
}

# scene_name: the running scene's title in the last report.
scene_name() {
    awk '$1 == "scene" { sub(/^scene [0-9]+ /, ""); print; exit }' "$shots/state.txt"
}

scene_is() {
    state && [ "$(scene_name)" = "$1" ]
}

# select_scene TITLE: types the title into the scene filter and takes the first match with Enter.
select_scene() {
    click_item filter || return 1
    wait_until 5 editing_is 1 || fail "a click in the filter box starts editing it"
    key ctrl+a BackSpace
    xdotool type --delay 40 "$1"
    wait_until 5 filter_is "$1" || fail "\"$1\" is typed into the filter"
    key Return
    wait_until 5 scene_is "$1" || fail "the filter and Enter select \"$1\""
}

# editing_is 0|1: whether a control of the panel is being edited.
editing_is() {
    state && [ "$(field panel editing)" = "$1" ]
}

filter_is() {
    state && [ "$(awk '$1 == "filter" { sub(/^filter shown [0-9]+ text ?/, ""); print; exit }' \
        "$shots/state.txt")" = "$1" ]
}

# view_geometry: tw, th (the view's size in pixels), zoom and the centre (cx, cy) from the last
# report.
view_geometry() {
    read -r zoom cx cy tw th < <(awk '$1 == "view" { print $3, $5, $6, $8, $9; exit }' \
        "$shots/state.txt")
}

# to_px X Y: "px py", the window pixel of a world point in the view of the last view_geometry.
to_px() {
    awk -v x="$1" -v y="$2" -v z="$zoom" -v cx="$cx" -v cy="$cy" -v tw="$tw" -v th="$th" 'BEGIN {
        s = th / (50 * z); printf "%.2f %.2f\n", tw / 2 + (x - cx) * s, th / 2 - (y - cy) * s }'
}

# near A B TOLERANCE: two lists of numbers agree entry by entry within the tolerance.
near() {
    awk -v a="$1" -v b="$2" -v tol="$3" 'BEGIN { n = split(a, p, " "); m = split(b, q, " ")
        if (n != m || n == 0) exit 1
        for (i = 1; i <= n; i++) if ((p[i] - q[i]) ^ 2 > tol ^ 2) exit 1 }'
}
