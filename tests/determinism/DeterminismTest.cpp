// Determinism across builds: scenes stepped 1,000 frames at 60 Hz with the default settings, as
// the shell steps them, and every body's position, angle and velocities hashed. The hashes below
// must come out of every build: g++ and clang++, optimised or not, with or without sanitizers.
// The engine uses only IEEE single-precision arithmetic in a fixed order, so any difference means
// a compiler took a liberty (contraction into fused multiply-adds, reassociation, excess
// precision) or the code reads something undefined. When the simulation changes on purpose,
// refresh the table from the values the failures print.
#include "SceneHarness.h"
#include "StateHash.h"
#if KT_TEST_THREAD_COUNTS
#include "ThreadCounts.h"
#endif

#include <gtest/gtest.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

constexpr int k_steps = 1000;

struct HashCase
{
    const char* title;
    uint64_t hash; ///< state hash after k_steps frames
};

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

/// Loads the scene with the C library's generator in its start-up state (the scenes draw random
/// numbers, and a test must not depend on which scenes ran before it), steps it and hashes it.
::testing::AssertionResult HashAfter(SceneHarness& h, const char* title, int frames, uint64_t* hash,
                                     ktTaskSystem* tasks = nullptr)
{
    std::srand(1);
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

// State hashes after 1000 frames.
const HashCase k_recorded[] = {
    {"Pyramid", 0xb1e940621aa4527dull},
    {"Tumbler", 0xdc42c646a6284dbdull},
    {"Car", 0x2e777b33eb67456full},
    {"Bridge", 0x3c14d48447207b2full},
    {"Dominos", 0xb841d6903e508b63ull},
    {"Bullet Test", 0xd3dfe7fc1a8da263ull},
    {"Continuous Test", 0xca3f494c32a80437ull},
    {"Web", 0xae7a330624c96db4ull},
    {"Zelvik's Walker", 0xdc7ac020e98ddb9eull},
};

/// The title with everything but letters and digits dropped, as a test name.
std::string CaseName(const ::testing::TestParamInfo<HashCase>& info)
{
    std::string name;
    for (const char* c = info.param.title; *c != '\0'; ++c)
    {
        if (std::isalnum(static_cast<unsigned char>(*c)))
        {
            name += *c;
        }
    }
    return name;
}

class SceneDeterminism : public ::testing::TestWithParam<HashCase>
{
};

} // namespace

TEST_P(SceneDeterminism, MatchesTheRecordedState)
{
    SceneHarness h;
    uint64_t hash = 0;
    ASSERT_TRUE(HashAfter(h, GetParam().title, k_steps, &hash));
    EXPECT_EQ(Hex(hash), Hex(GetParam().hash)) << GetParam().title;
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDeterminism, ::testing::ValuesIn(k_recorded), CaseName);

#if KT_TEST_THREAD_COUNTS
// The parallel step replays the listeners' events in the serial order, so scenes whose listeners
// steer the simulation end in the recorded state at every thread count too.
class SceneThreadCounts : public ::testing::TestWithParam<HashCase>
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
        ASSERT_TRUE(HashAfter(h, GetParam().title, k_steps, &hash, &tasks));
        EXPECT_EQ(Hex(hash), Hex(GetParam().hash))
            << GetParam().title << " at " << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneThreadCounts, ::testing::ValuesIn(k_recorded), CaseName);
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
