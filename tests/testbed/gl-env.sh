# Sourced by the scripts that run GL programs on a private X server.
#
# gl_env_for PROGRAM: sets the array gl_env to the prefix that runs the program ("${gl_env[@]}"
# PROGRAM ARGS...). A program built with AddressSanitizer gets the software GL driver preloaded
# behind the sanitizer's runtime, and the blocks the driver allocates at start-up and never frees
# suppressed: otherwise the driver is unloaded before the leak report, which then cannot tell its
# blocks from the program's. The prefix execs, so a program started in the background keeps the
# process id that $! reports.
gl_env_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

gl_env_for() {
    local asan driver
    gl_env=()
    asan="$(ldd "$1" 2>/dev/null | awk '/libasan/ { print $3; exit }')"
    driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n 1)"
    if [ -n "$asan" ] && [ -n "$driver" ]; then
        gl_env=(env "LD_PRELOAD=$asan $driver${LD_PRELOAD:+ $LD_PRELOAD}"
            "LSAN_OPTIONS=suppressions=$gl_env_dir/gl-driver-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}")
    fi
}
