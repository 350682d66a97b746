// The state hash against published FNV-1a vectors and hand-packed bytes, and every benchmark
// world's state after 1,000 steps against the hashes recorded in RecordedHashes.h.
#include "BenchHashes.h"
#include "RecordedHashes.h"
#include "StateHash.h"

#include "dynamics/ktBody.h"
#include "dynamics/ktWorld.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(StateHash, Fnv1aMatchesPublishedVectors)
{
    EXPECT_EQ(Fnv1a64("", 0), 0xcbf29ce484222325ull);
    EXPECT_EQ(Fnv1a64("a", 1), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(Fnv1a64("foobar", 6), 0x85944171f73967e8ull);
    // Continuing from a partial hash is the same as hashing the whole at once.
    EXPECT_EQ(Fnv1a64("bar", 3, Fnv1a64("foo", 3)), 0x85944171f73967e8ull);
}

TEST(StateHash, HashesTheBitsOfEveryBodyNewestFirst)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef moving;
    moving.type = kt_dynamicBody;
    moving.position.Set(1.0f, 2.0f);
    moving.angle = 0.5f;
    moving.linearVelocity.Set(3.0f, -4.0f);
    moving.angularVelocity = 0.25f;
    world.CreateBody(&moving);
    // FNV-1a of the little-endian float bytes 1, 2, 0.5, 3, -4, 0.25, computed independently.
    EXPECT_EQ(HashWorldState(world), 0x7e950311b2ceafdbull);

    // A newer static body at (-0, 7.5) comes first in the list; the sign of zero is a bit too.
    ktBodyDef resting;
    resting.position.Set(-0.0f, 7.5f);
    world.CreateBody(&resting);
    EXPECT_EQ(HashWorldState(world), 0x3c2d3ef37f6cbd2bull);
}

TEST(BenchHashes, SameWorldTwiceGivesTheSameState)
{
    const HashCase pyramid = HashCases(FindBenchWorlds("pyramid")).front();
    EXPECT_EQ(RunHashCase(pyramid, 300), RunHashCase(pyramid, 300));
}

// A world with a PostSolve listener of its own solves island by island, each island reported
// before the next is searched; the worlds' bits must be those of the gathered solve. The pyramids
// stand as 20 islands on one ground; the sleeping pyramid, run until it sleeps, covers the sleep
// path. (Every scene of the determinism test steps with a listener too.)
TEST(BenchHashes, SolvingIslandByIslandKeepsTheState)
{
    const struct
    {
        const char* label;
        int steps;
    } cases[] = {{"pyramids", 40}, {"pyramid sleeping", 400}};
    for (const auto& c : cases)
    {
        for (const HashCase& hashCase : HashCases(AllBenchWorlds()))
        {
            if (hashCase.label == c.label)
            {
                EXPECT_EQ(Hex(RunHashCase(hashCase, c.steps, nullptr, true)),
                          Hex(RunHashCase(hashCase, c.steps)))
                    << c.label;
            }
        }
    }
}

TEST(BenchHashes, EveryWorldMatchesItsRecordedState)
{
    for (const HashCase& c : HashCases(AllBenchWorlds()))
    {
        const uint64_t actual = RunHashCase(c);
        const RecordedHash* recorded = FindRecordedHash(k_benchHashes, c.label.c_str());
        if (recorded == nullptr)
        {
            ADD_FAILURE() << "no recorded hash for " << c.label << " (" << Hex(actual) << ")";
            continue;
        }
        EXPECT_EQ(Hex(actual), Hex(recorded->hash)) << c.label;
    }
}
