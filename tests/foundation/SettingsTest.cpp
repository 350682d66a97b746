#include "foundation/ktSettings.h"
#include "foundation/ktTimer.h"

#include <gtest/gtest.h>

TEST(Settings, VersionAndDerivedConstants)
{
    EXPECT_EQ(kt_version.major, 2);
    EXPECT_EQ(kt_version.minor, 2);
    EXPECT_EQ(kt_version.revision, 2);
    EXPECT_FLOAT_EQ(kt_polygonRadius, 0.01f);
    EXPECT_FLOAT_EQ(kt_angularSlop, 0.0349065885f);
    EXPECT_FLOAT_EQ(kt_maxAngularCorrection, 0.139626354f);
    EXPECT_FLOAT_EQ(kt_maxRotationSquared, 2.4674013f);
    EXPECT_EQ(kt_epsilon, 1.1920929e-7f);
}

TEST(Settings, AllocCountsEveryCall)
{
    long before = ktAllocCount;
    void* p = ktAlloc(24);
    ktFree(p);
    EXPECT_EQ(ktAllocCount, before + 1);
}

TEST(Timer, ReadsAboutZeroRightAfterResetAndGrowsWithTime)
{
    // Many short readings must not each carry a bias: the profile sums one per island.
    ktTimer timer;
    float sum = 0.0f;
    for (int i = 0; i < 1000; ++i)
    {
        ktTimer shortPhase;
        sum += shortPhase.GetMilliseconds();
    }
    EXPECT_GE(sum, 0.0f);
    EXPECT_LT(sum, timer.GetMilliseconds() + 0.01f);
    EXPECT_LT(sum, 5.0f);

    timer.Reset();
    float t0 = timer.GetMilliseconds();
    EXPECT_GE(t0, 0.0f);
    EXPECT_LE(t0, 1.0f);

    volatile double sink = 0.0;
    ktTimer wall;
    while (wall.GetMilliseconds() < 20.0f)
    {
        sink = sink + 1.0;
    }
    float t1 = timer.GetMilliseconds();
    EXPECT_GE(t1, 19.0f);
    EXPECT_LT(t1, 2000.0f);

    timer.Reset();
    EXPECT_LE(timer.GetMilliseconds(), 1.0f);
}
