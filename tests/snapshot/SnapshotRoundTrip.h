// The round trip every snapshot test makes: at chosen frames of a run, save the world, load the
// snapshot into a fresh world and step both on side by side, comparing the state hash every
// frame; then roll the original back to the snapshot and step it again, comparing with the same
// hashes; then roll back once more and go on with the run. Right after each load and rollback,
// saving again must give the snapshot's bytes.
#ifndef TESTS_SNAPSHOT_SNAPSHOT_ROUND_TRIP_H
#define TESTS_SNAPSHOT_SNAPSHOT_ROUND_TRIP_H

#include "dynamics/ktWorld.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

struct RoundTripPlan
{
    std::vector<int> snapshotFrames; ///< frames (before that frame's inputs and step) to snapshot
    int lastFrame = 0;               ///< the run ends here
    int continuation = 600;          ///< frames stepped after each snapshot
    float dt = 1.0f / 60.0f;
    int velocityIterations = 8;
    int positionIterations = 3;
};

/// The continuation length the suite uses: the full 600 frames when optimised, fewer in the
/// instrumented debug builds, whose every step costs many times more.
int RoundTripContinuation();

/// Runs the plan: `frame(f)` advances the original world by frame f (its inputs and its step, as
/// the application does). The continuations step the worlds directly, with the contact listener
/// and filter detached from the original so that both sides run the same code.
::testing::AssertionResult CheckRoundTrips(ktWorld* world, const RoundTripPlan& plan,
                                           const std::function<void(int)>& frame);

/// The 64-bit FNV-1a hash of every body's pose and velocities (the determinism tests' hash).
uint64_t RoundTripHash(const ktWorld& world);

/// The snapshot of the world.
std::vector<uint8_t> SaveBytes(ktWorld* world);

#endif
