/*
 * Proves that a saved world continues exactly like the one it was saved from. CheckRoundTrips
 * plays the run and, before each planned frame, hands the live world to CheckOne with the default
 * contact listener and filter in place. CheckOne records the original's hashes while a loaded copy
 * runs beside it, then uses the same hashes to judge the original after a rollback. A last
 * rollback returns the world to the snapshot, so the run's later frames don't notice the detour.
 */
#include "SnapshotRoundTrip.h"

#include "StateHash.h"

#include "dynamics/ktWorldCallbacks.h"
#include "snapshot/ktSnapshot.h"

#include <algorithm>
#include <string>

int RoundTripContinuation()
{
#ifdef NDEBUG
    return 600;
#else
    return 120;
#endif
}

uint64_t RoundTripHash(const ktWorld& world)
{
    return HashWorldState(world);
}

std::vector<uint8_t> SaveBytes(ktWorld* world)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value:
    // a failed save is recorded and the bytes are still returned.
    EXPECT_TRUE(ktSnapshot::Save(world, &bytes, nullptr, &error)) << error;
    return bytes;
}

namespace
{

/// Steps the original and a loaded copy side by side from the snapshot, then the original again
/// after a rollback, and compares the hashes frame by frame.
::testing::AssertionResult CheckOne(ktWorld* world, const RoundTripPlan& plan, int at)
{
    auto step = [&](ktWorld* w)
    { w->Step(plan.dt, plan.velocityIterations, plan.positionIterations); };
    const std::vector<uint8_t> bytes = SaveBytes(world);
    std::string error;

    // Built without gravity, so a world that has some must get it from the snapshot.
    ktWorld loaded(ktVec2(0.0f, 0.0f));
    if (!ktSnapshot::Load(&loaded, bytes.data(), bytes.size(), nullptr, &error))
    {
        return ::testing::AssertionFailure() << "frame " << at << ": Load refused: " << error;
    }
    // The hash covers poses and velocities; comparing bytes also catches a difference in any other
    // saved field.
    if (SaveBytes(&loaded) != bytes)
    {
        return ::testing::AssertionFailure()
               << "frame " << at << ": the loaded world saves other bytes";
    }

    std::vector<uint64_t> reference;
    for (int i = 1; i <= plan.continuation; ++i)
    {
        step(world);
        step(&loaded);
        reference.push_back(RoundTripHash(*world));
        if (RoundTripHash(loaded) != reference.back())
        {
            return ::testing::AssertionFailure()
                   << "snapshot at frame " << at << ": the loaded world departs " << i
                   << " frames later";
        }
    }

    if (!ktSnapshot::Rollback(world, bytes.data(), bytes.size(), nullptr, &error))
    {
        return ::testing::AssertionFailure() << "frame " << at << ": Rollback refused: " << error;
    }
    if (SaveBytes(world) != bytes)
    {
        return ::testing::AssertionFailure()
               << "frame " << at << ": the rolled-back world saves other bytes";
    }
    for (int i = 1; i <= plan.continuation; ++i)
    {
        step(world);
        // reference[0] holds the hash after the first step, so step i is checked against entry i -
        // 1.
        if (RoundTripHash(*world) != reference[static_cast<size_t>(i - 1)])
        {
            return ::testing::AssertionFailure()
                   << "snapshot at frame " << at << ": the rolled-back world departs " << i
                   << " frames later";
        }
    }

    // Back to the snapshot, so that the run goes on as if it had not been interrupted.
    if (!ktSnapshot::Rollback(world, bytes.data(), bytes.size(), nullptr, &error))
    {
        return ::testing::AssertionFailure() << "frame " << at << ": Rollback refused: " << error;
    }
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult CheckRoundTrips(ktWorld* world, const RoundTripPlan& plan,
                                           const std::function<void(int)>& frame)
{
    // The bound is inclusive so that a snapshot at lastFrame is still taken, although that frame
    // isn't run: with 900, frames 0 to 899 run.
    for (int f = 0; f <= plan.lastFrame; ++f)
    {
        if (std::find(plan.snapshotFrames.begin(), plan.snapshotFrames.end(), f) !=
            plan.snapshotFrames.end())
        {
            // The application's listener and filter would see only the original's events: both
            // sides run with the ones a new world starts with.
            const ktContactManager& manager = world->GetContactManager();
            ktContactListener* listener = manager.m_contactListener;
            ktContactFilter* filter = manager.m_contactFilter;
            world->SetContactListener(&kt_defaultListener);
            world->SetContactFilter(&kt_defaultFilter);
            ::testing::AssertionResult r = CheckOne(world, plan, f);
            // Put back before the result is examined, so a failure also returns the world with the
            // application's own callbacks.
            world->SetContactListener(listener);
            world->SetContactFilter(filter);
            if (!r)
            {
                return r;
            }
        }
        if (f < plan.lastFrame)
        {
            frame(f);
        }
    }
    return ::testing::AssertionSuccess();
}
