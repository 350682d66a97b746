#!/usr/bin/env bash
# Runs a command on a private, headless X server of its own and exits with the command's status.
# The server picks a free display itself (-displayfd) and says which once it accepts connections,
# so nothing waits a fixed time or guesses a display number. Only the server started here is
# stopped afterwards.
#
# Usage: xvfb-run.sh COMMAND [ARGS...]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/gl-env.sh"

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT

: >"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!

display=""
for _ in $(seq 200); do
    if read -r display <"$work/display" && [ -n "$display" ]; then
        break
    fi
    if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        echo "xvfb-run: the X server did not start:" >&2
        cat "$work/xvfb.log" >&2
        exit 2
    fi
    sleep 0.05
done
if [ -z "$display" ]; then
    echo "xvfb-run: the X server did not report its display" >&2
    exit 2
fi

export DISPLAY=":$display"
gl_env_for "$1"
"${gl_env[@]}" "$@"
exit $?
