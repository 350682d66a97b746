// Determinism across builds: scenes stepped 1,000 frames at 60 Hz with the default settings, as
// the shell steps them in its window, and every body's position, angle and velocities hashed. The
// hashes recorded in RecordedHashes.h must come out of every build: g++ and clang++, optimised or
// not, with or without sanitizers, on every processor.
// The engine uses only IEEE single-precision arithmetic in a fixed order, so any difference means
// a compiler took a liberty (contraction into fused multiply-adds, reassociation, excess
// precision) or the code reads something undefined.
#include "RecordedHashes.h"
#include "SceneHarness.h"
#include "StateHash.h"
#if KT_TEST_THREAD_COUNTS
#include "ThreadCounts.h"
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <string>

namespace
{

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

/// Loads the scene with the testbed's generator seeded as the shell seeds it (the scenes draw
/// random numbers, and a test must not depend on which scenes ran before it), steps it and hashes
/// it.
::testing::AssertionResult HashAfter(SceneHarness& h, const char* title, int frames, uint64_t* hash,
                                     ktTaskSystem* tasks = nullptr)
{
    SeedRandom(k_randomSeed);
    // The scene hands the settings' task system to its world every frame.
    h.GetSettings().taskSystem = tasks;
    ::testing::AssertionResult r = h.Load(title);
    if (r)
    {
        r = h.Step(frames);
    }
    *hash = HashWorldState(*h.GetWorld());
    return r;
}

/// The title with everything but letters and digits dropped, as a test name.
std::string CaseName(const ::testing::TestParamInfo<RecordedHash>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += *c;
        }
    }
    return name;
}

class SceneDeterminism : public ::testing::TestWithParam<RecordedHash>
{
};

} // namespace

TEST_P(SceneDeterminism, MatchesTheRecordedState)
{
    SceneHarness h;
    uint64_t hash = 0;
    ASSERT_TRUE(HashAfter(h, GetParam().name, k_sceneHashFrames, &hash));
    EXPECT_EQ(Hex(hash), Hex(GetParam().hash)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDeterminism, ::testing::ValuesIn(k_sceneHashes), CaseName);

#if KT_TEST_THREAD_COUNTS
// The parallel step replays the listeners' events in the serial order, so scenes whose listeners
// steer the simulation end in the recorded state at every thread count too.
class SceneThreadCounts : public ::testing::TestWithParam<RecordedHash>
{
};

TEST_P(SceneThreadCounts, MatchesTheRecordedStateOnEveryThreadCount)
{
    for (int threads : ParallelThreadCounts())
    {
        ktTbbTaskSystem tasks(threads);
        SceneHarness h;
        // Drawing costs more than the step and changes no bit of it.
        h.GetSettings().drawShapes = 0;
        h.GetSettings().drawJoints = 0;
        uint64_t hash = 0;
        ASSERT_TRUE(HashAfter(h, GetParam().name, k_sceneHashFrames, &hash, &tasks));
        EXPECT_EQ(Hex(hash), Hex(GetParam().hash))
            << GetParam().name << " at " << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneThreadCounts, ::testing::ValuesIn(k_sceneHashes), CaseName);
#endif

TEST(SceneDeterminism, ASceneRunTwiceInOneProcessEndsInTheSameState)
{
    // Bullet Test restarts its shot from random numbers; another scene in between must not
    // change the outcome.
    SceneHarness h;
    uint64_t first = 0;
    uint64_t other = 0;
    uint64_t second = 0;
    ASSERT_TRUE(HashAfter(h, "Bullet Test", 300, &first));
    ASSERT_TRUE(HashAfter(h, "Tumbler", 100, &other));
    ASSERT_TRUE(HashAfter(h, "Bullet Test", 300, &second));
    EXPECT_EQ(Hex(first), Hex(second));
    EXPECT_NE(Hex(first), Hex(other));
}
