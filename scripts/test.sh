#!/usr/bin/env bash
# Installs what is missing, then builds and tests Kinetra in seven passes; exits non-zero on any
# failure and prints the wall time of every pass at the end.
#
#   release    Release build, the whole test suite (the soak included).
#   sanitize   Debug build with AddressSanitizer and UndefinedBehaviorSanitizer, so that the
#              engine's contract checks are live too; the whole test suite with leak detection.
#   clang      Release build with clang++-14 of what the cross-build checks need: the scene
#              determinism test and the benchmark hashes, which must match the g++ builds' bits.
#   hashes     the recorded state hashes (tests/determinism/RecordedHashes.h) from six more
#              builds of the engine and determinism-hashes: g++ -O0, g++ and clang++ -O3
#              -march=native, 32-bit x86 with SSE2 arithmetic and AArch64, both cross-compiled,
#              linked statically and run under qemu-user, and WebAssembly with SIMD (emscripten,
#              when installed) run under node.
#   threads    RelWithDebInfo build with ThreadSanitizer of the threaded tests only (label
#              `threads`): the task system, worlds on several threads at once, the parallel step.
#   web        the WebAssembly build (emscripten): the JavaScript package and its tests under node.
#   fuzz       fuzz/run.sh for 20 seconds per harness with a fixed seed, when clang is installed.
#
# Build directories (each can be overridden): KINETRA_BUILD_DIR (build/), KINETRA_ASAN_BUILD_DIR
# (build-asan/), KINETRA_CLANG_BUILD_DIR (build-clang/), KINETRA_HASHES_BUILD_DIR (build-hashes/,
# one folder per build in it), KINETRA_TSAN_BUILD_DIR (build-tsan/), KINETRA_FUZZ_BUILD
# (build-fuzz/, read by fuzz/run.sh). KINETRA_CMAKE_ARGS is added to every
# configure step.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KINETRA_BUILD_DIR:-$root/build}"
asan_build="${KINETRA_ASAN_BUILD_DIR:-$root/build-asan}"
clang_build="${KINETRA_CLANG_BUILD_DIR:-$root/build-clang}"
hashes_build="${KINETRA_HASHES_BUILD_DIR:-$root/build-hashes}"
web_build="${KINETRA_WEB_BUILD_DIR:-$root/build-web}"
tsan_build="${KINETRA_TSAN_BUILD_DIR:-$root/build-tsan}"
export KINETRA_FUZZ_BUILD="${KINETRA_FUZZ_BUILD:-$root/build-fuzz}"
jobs="$(nproc 2>/dev/null || echo 2)"
# shellcheck disable=SC2206
extra=(${KINETRA_CMAKE_ARGS:-})
# The Python package builds for, and its tests run in, the interpreter that Debian's python3-*
# packages install into, whatever other python3 comes first on PATH.
if [ -x /usr/bin/python3 ]; then
    extra+=(-DPython_EXECUTABLE=/usr/bin/python3)
fi

timings=()
# pass NAME COMMAND...: runs one pass and records its wall time.
pass() {
    local name="$1" start status=0
    shift
    echo "=== $name" >&2
    start="$(date +%s)"
    "$@" || status=$?
    timings+=("$(printf '%-9s %5d s%s' "$name" "$(($(date +%s) - start))" \
        "$([ "$status" -eq 0 ] || echo ' FAILED')")")
    return "$status"
}

report() {
    echo "=== wall time per pass" >&2
    printf '%s\n' "${timings[@]}" >&2
}
trap report EXIT

# The passes chain their steps with &&: a function called where its status is tested runs
# without errexit.
release() {
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${extra[@]}" &&
        cmake --build "$build" -j "$jobs" &&
        ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

sanitize() {
    cmake -S "$root" -B "$asan_build" -DCMAKE_BUILD_TYPE=Debug -DKINETRA_SANITIZE=ON "${extra[@]}" &&
        cmake --build "$asan_build" -j "$jobs" || return 1
    # The GL driver's start-up blocks that it never frees are suppressed (tests/lsan.supp says
    # which and why); nothing else is. package_install is left out: it links a plain program
    # against the installed library, which carries the sanitizers' instrumentation here; the
    # Release pass runs it.
    # The parallel step's bits at every thread count are the Release pass's business: here two
    # threads and fewer steps suffice to run its code under the sanitizers.
    KINETRA_PARALLEL_THREADS=2 KINETRA_PARALLEL_STEPS=30 \
        ASAN_OPTIONS="detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
        LSAN_OPTIONS="suppressions=$root/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
        UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}" \
        ctest --test-dir "$asan_build" --output-on-failure -j "$jobs" -E '^package_install$'
}

cross_clang() {
    # clang contracts a * b + c into a fused multiply-add where it may (and folds constants that
    # way even without the instruction); the build turns contraction off, and this pass checks
    # that nothing else is needed.
    cmake -S "$root" -B "$clang_build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${extra[@]}" &&
        cmake --build "$clang_build" -j "$jobs" --target DeterminismTest bench_hashes &&
        KINETRA_PARALLEL_THREADS=2 \
            ctest --test-dir "$clang_build" --output-on-failure -j "$jobs" -R '^(determinism|bench_hashes)$'
}

# hash_build NAME CONFIGURE_ARGS...: configures and builds the engine and determinism-hashes alone
# (no GL, GoogleTest or benchmark library), Release unless the arguments say otherwise, in
# $hashes_build/NAME. With hash_wrap set (emcmake), the configure step runs through it.
hash_build() {
    local name="$1"
    shift
    echo "--- $name: build" >&2
    ${hash_wrap:-} cmake -S "$root" -B "$hashes_build/$name" -DCMAKE_BUILD_TYPE=Release \
        -DKINETRA_HASHES_ONLY=ON -DKINETRA_BUILD_TESTBED=OFF -DKINETRA_BUILD_BENCH=OFF -DKINETRA_BUILD_TASKS=OFF \
        -DKINETRA_BUILD_PYTHON=OFF "${extra[@]}" "$@" >/dev/null &&
        cmake --build "$hashes_build/$name" -j "$jobs" --target determinism-hashes >/dev/null
}

hashes() {
    # The cross builds link statically, so the emulator needs no sysroot of the target. AArch64
    # keeps its compiler's default flags, which contract a * b + c unless the build says not to.
    local cross=(-DCMAKE_SYSTEM_NAME=Linux -DCMAKE_EXE_LINKER_FLAGS=-static)
    local clang=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
    hash_build gcc-O0 -DCMAKE_CXX_FLAGS_RELEASE=-O0 &&
        hash_build gcc-O3-native "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -march=native -DNDEBUG" &&
        hash_build clang-O3-native "${clang[@]}" \
            "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -march=native -DNDEBUG" &&
        hash_build i686-sse2 "${cross[@]}" -DCMAKE_SYSTEM_PROCESSOR=i686 \
            -DCMAKE_C_COMPILER=i686-linux-gnu-gcc -DCMAKE_CXX_COMPILER=i686-linux-gnu-g++ \
            "-DCMAKE_CXX_FLAGS=-msse2 -mfpmath=sse" &&
        hash_build aarch64 "${cross[@]}" -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
            -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ ||
        return 1
    local names=(gcc-O0 gcc-O3-native clang-O3-native i686-sse2 aarch64)
    local runners=("" "" "" qemu-i386 qemu-aarch64)
    local suffixes=("" "" "" "" "")
    # The WebAssembly build with the web build's SIMD flags, run under node. The toolchain's
    # JavaScript optimiser finds Debian's acorn through NODE_PATH.
    if command -v emcmake >/dev/null; then
        NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}" hash_wrap=emcmake \
            hash_build wasm-simd || return 1
        names+=(wasm-simd)
        runners+=(node)
        suffixes+=(.js)
    else
        echo "--- wasm-simd: emscripten is not installed, skipped" >&2
    fi

    # All run at once, one core each (the emulated ones take longest), each into its log.
    local pids=() i status=0
    for i in "${!names[@]}"; do
        # shellcheck disable=SC2086
        ${runners[i]} "$hashes_build/${names[i]}/tests/determinism/determinism-hashes${suffixes[i]}" \
            >"$hashes_build/${names[i]}.log" 2>&1 &
        pids+=($!)
    done
    for i in "${!names[@]}"; do
        if wait "${pids[i]}"; then
            echo "--- ${names[i]}: $(tail -n 1 "$hashes_build/${names[i]}.log")" >&2
        else
            echo "--- ${names[i]}: FAILED" >&2
            cat "$hashes_build/${names[i]}.log" >&2
            status=1
        fi
    done
    return "$status"
}

threads() {
    # Only what the threaded tests need: no testbed, and the build stops at their targets.
    cmake -S "$root" -B "$tsan_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINETRA_SANITIZE_THREAD=ON \
        -DKINETRA_BUILD_TESTBED=OFF "${extra[@]}" &&
        cmake --build "$tsan_build" -j "$jobs" --target TaskSystemTest WorldThreadsTest \
            ParallelStepTest &&
        TSAN_OPTIONS="halt_on_error=1:suppressions=$root/tests/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}" \
            KINETRA_PARALLEL_THREADS=2,4,8 KINETRA_PARALLEL_STEPS=20 \
            ctest --test-dir "$tsan_build" --output-on-failure -j "$jobs" -L '^threads$'
}

web() {
    if ! command -v emcmake >/dev/null; then
        echo "web: emscripten is not installed, skipped" >&2
        return 0
    fi
    # The toolchain's JavaScript optimiser finds Debian's acorn through NODE_PATH.
    NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}" emcmake cmake -S "$root" -B "$web_build" \
        -DCMAKE_BUILD_TYPE=Release "${extra[@]}" &&
        NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}" cmake --build "$web_build" -j "$jobs" &&
        ctest --test-dir "$web_build" --output-on-failure
}

fuzz() {
    if [ ! -f "$root/fuzz/run.sh" ]; then
        echo "fuzz: no fuzz/run.sh, skipped" >&2
    elif ! command -v clang++-14 >/dev/null; then
        echo "fuzz: clang++-14 is not installed, skipped" >&2
    else
        # A fixed seed keeps the gate reproducible; longer runs without one explore (fuzz/run.sh).
        KINETRA_FUZZ_SEED="${KINETRA_FUZZ_SEED:-20261225}" bash "$root/fuzz/run.sh" 20
    fi
}

"$root/scripts/install-deps.sh"
status=0
pass release release || status=1
pass sanitize sanitize || status=1
pass clang cross_clang || status=1
pass hashes hashes || status=1
pass threads threads || status=1
pass web web || status=1
pass fuzz fuzz || status=1
exit "$status"
