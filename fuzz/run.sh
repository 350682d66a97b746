#!/usr/bin/env bash
# Builds the libFuzzer harnesses and runs each on a copy of its seed corpus.
#
#   fuzz/run.sh [seconds]          seconds per harness, default 30
#
# Environment: KINETRA_FUZZ_BUILD (build directory, default build-fuzz in the repository root),
# KINETRA_FUZZ_JOBS (harnesses run at once, default 4), KINETRA_FUZZ_HARNESSES (a space-separated
# subset), KINETRA_FUZZ_ARTIFACTS (where crashing inputs go, default <build>/artifacts),
# KINETRA_FUZZ_SANITIZERS (default address,undefined; "memory" for uninitialised reads, in a
# build directory of its own), KINETRA_FUZZ_SEED (libFuzzer's random seed; unset, a new one each
# run). With a seed set, a harness walks the same inputs on every machine for as long as its time
# allows, so a gate that passed here passes on a slower machine; exploring wants no seed.
# Exits non-zero when any harness reports a finding (crash, sanitizer report, leak, timeout,
# violated property); its log and input are kept under the artifacts directory.

set -euo pipefail

seconds="${1:-30}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${KINETRA_FUZZ_BUILD:-$root/build-fuzz}"
jobs="${KINETRA_FUZZ_JOBS:-4}"
artifacts="${KINETRA_FUZZ_ARTIFACTS:-$build/artifacts}"
harnesses="${KINETRA_FUZZ_HARNESSES:-fuzz_polygon fuzz_manifold fuzz_distance fuzz_toi fuzz_raycast fuzz_tree fuzz_world fuzz_snapshot}"

generator=()
if command -v ninja >/dev/null && [ ! -f "$build/CMakeCache.txt" ]; then
    generator=(-G Ninja)
fi
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DKINETRA_FUZZ=ON -DKINETRA_FUZZ_SANITIZERS="${KINETRA_FUZZ_SANITIZERS:-address,undefined}" \
    -DKINETRA_BUILD_TESTBED=OFF -DKINETRA_BUILD_BENCH=OFF -DBUILD_TESTING=OFF \
    >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j "$(nproc)" --target $harnesses

mkdir -p "$artifacts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# run <harness>: fuzzes one harness on a scratch copy of its corpus, so that new inputs never land
# in the repository; leaves <harness>.log and returns the fuzzer's status.
run() {
    local name="$1"
    local corpus="$work/$name"
    mkdir -p "$corpus"
    if [ -d "$here/corpus/$name" ]; then
        cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null || true
    fi
    # Snapshots of whole scenes are larger than any other harness's input.
    local max_len=4096
    if [ "$name" = fuzz_snapshot ]; then
        max_len=65536
    fi
    # -close_fd_mask=1 silences the world dump on standard output; findings go to standard error.
    local seed=()
    if [ -n "${KINETRA_FUZZ_SEED:-}" ]; then
        seed=(-seed="$KINETRA_FUZZ_SEED")
    fi
    "$build/fuzz/$name" "$corpus" "${seed[@]}" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -max_len="$max_len" -close_fd_mask=1 -print_final_stats=1 \
        -artifact_prefix="$artifacts/$name-" >"$artifacts/$name.log" 2>&1
}

status=0
pids=()
names=()
for name in $harnesses; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        sleep 1
    done
    run "$name" &
    pids+=("$!")
    names+=("$name")
done
for i in "${!pids[@]}"; do
    name="${names[$i]}"
    if wait "${pids[$i]}"; then
        echo "$name: ok ($(grep -E '^#[0-9]+.*DONE' "$artifacts/$name.log" | tail -1 || true))"
    else
        status=1
        echo "$name: FINDING, see $artifacts/$name.log"
        # Sanitizer reports say "runtime error" or "ERROR"; the summary line names the kind.
        grep -E 'ERROR|runtime error|SUMMARY|fuzz property|Test unit written' "$artifacts/$name.log" |
            head -6 || true
    fi
done
exit "$status"
