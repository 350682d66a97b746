// Snapshots of every scene: a run with a bomb from the sky, a dragged body and a shift-drag bomb,
// saved at frames 0, 300 (mid-drag, with the mouse joint) and 900, each loaded into a fresh world
// and rolled back into the scene's own, then stepped on and compared frame by frame (see
// SnapshotRoundTrip.h). One ctest per scene, selected by registry index.
#include "SceneHarness.h"
#include "SnapshotRoundTrip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

int RegistryCount()
{
    int count = 0;
    while (g_testEntries[count].createFcn != nullptr)
    {
        ++count;
    }
    return count;
}

/// The run's inputs at frame f, then the frame itself as the shell runs it.
void Frame(SceneHarness& h, int f, ktVec2* grab)
{
    Test* test = h.GetTest();
    if (f == 60)
    {
        h.LaunchBomb();
    }
    if (f == 200)
    {
        // The newest dynamic body with a circle or polygon is grabbed, as a user would.
        for (ktBody* body : h.Bodies(kt_dynamicBody))
        {
            ktVec2 p;
            if (SceneHarness::PointOn(body, &p))
            {
                test->MouseDown(p);
                *grab = p;
                break;
            }
        }
    }
    if (test->m_mouseJoint != nullptr && f > 200 && f <= 450)
    {
        test->MouseMove(*grab + ktVec2(0.01f * (f - 200), 0.02f * (f - 200)));
    }
    if (f == 450 && test->m_mouseJoint != nullptr)
    {
        test->MouseUp(*grab);
    }
    if (f == 600)
    {
        h.ShiftDrag(ktVec2(0.0f, 30.0f), ktVec2(0.0f, 31.0f));
    }
    EXPECT_TRUE(h.Step(1)) << "frame " << f;
}

class SceneSnapshot : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST(SceneSnapshotRegistry, CoversTheWholeRegistry)
{
    // ctest starts one process per index up to this count; a new scene needs a new index there.
    EXPECT_EQ(RegistryCount(), KT_SNAPSHOT_SCENE_COUNT);
}

TEST_P(SceneSnapshot, LoadAndRollbackContinueBitForBit)
{
    ASSERT_LT(GetParam(), RegistryCount());
    const char* title = g_testEntries[GetParam()].name;
    SCOPED_TRACE(title);
    SeedRandom(k_randomSeed);
    SceneHarness h;
    ASSERT_TRUE(h.Load(title));
    RoundTripPlan plan;
    plan.snapshotFrames = {0, 300, 900};
    plan.lastFrame = 900;
    plan.continuation = RoundTripContinuation();
    plan.dt = 1.0f / h.GetSettings().hz;
    plan.velocityIterations = h.GetSettings().velocityIterations;
    plan.positionIterations = h.GetSettings().positionIterations;
    ktVec2 grab(0.0f, 0.0f);
    // With KT_SNAPSHOT_SEED_DIR set, the mid-drag snapshots go there as the loader fuzzer's seeds.
    const char* seeds = std::getenv("KT_SNAPSHOT_SEED_DIR");
    auto frame = [&](int f)
    {
        if (seeds != nullptr && f == 300)
        {
            std::vector<uint8_t> bytes = SaveBytes(h.GetWorld());
            std::string path = std::string(seeds) + "/scene-" + std::to_string(GetParam());
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr) << path;
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        Frame(h, f, &grab);
    };
    EXPECT_TRUE(CheckRoundTrips(h.GetWorld(), plan, frame));
}

INSTANTIATE_TEST_SUITE_P(Registry, SceneSnapshot, ::testing::Range(0, RegistryCount()));
