#include "foundation/ktSettings.h"
#include "foundation/ktTimer.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdint>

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

namespace
{

/// The wall clock the timer reads, in microseconds.
int64_t WallMicros()
{
    timeval t;
    gettimeofday(&t, nullptr);
    return int64_t(t.tv_sec) * 1000000 + t.tv_usec;
}

/// Milliseconds between two wall-clock reads.
double Between(int64_t from, int64_t to)
{
    return double(to - from) * 1e-3;
}

/// Rounding of a reading to the float it returns: well under a microsecond below a second.
constexpr double k_readingSlackMs = 1e-3;

} // namespace

// Every reading is bracketed by wall-clock reads taken around the start and around the reading:
// it can be no less than the time from just after the start to just before the reading, and no
// more than the time from just before the start to just after it, however long the scheduler
// keeps the process off the processor in between.
TEST(Timer, ReadingsLieBetweenTheClockReadsAroundStartAndReading)
{
    for (double waitMs : {0.0, 2.0, 20.0})
    {
        SCOPED_TRACE(waitMs);
        int64_t beforeStart = WallMicros();
        ktTimer timer;
        int64_t afterStart = WallMicros();
        for (int round = 0; round < 2; ++round)
        {
            while (Between(afterStart, WallMicros()) < waitMs)
            {
            }
            int64_t beforeReading = WallMicros();
            float reading = timer.GetMilliseconds();
            int64_t afterReading = WallMicros();
            EXPECT_GE(reading, Between(afterStart, beforeReading) - k_readingSlackMs);
            EXPECT_LE(reading, Between(beforeStart, afterReading) + k_readingSlackMs);

            // The second round starts from a Reset.
            beforeStart = WallMicros();
            timer.Reset();
            afterStart = WallMicros();
        }
    }
}

// Many short readings must not each carry a bias (the profile sums one per island): readings of
// disjoint spans add up to no more than the span that holds them all.
TEST(Timer, ShortReadingsAddUpToNoMoreThanTheirSpan)
{
    int64_t before = WallMicros();
    double sum = 0.0;
    for (int i = 0; i < 1000; ++i)
    {
        ktTimer shortPhase;
        float reading = shortPhase.GetMilliseconds();
        EXPECT_GE(reading, 0.0f);
        sum += reading;
    }
    int64_t after = WallMicros();
    EXPECT_LE(sum, Between(before, after) + 1000 * k_readingSlackMs);
}
