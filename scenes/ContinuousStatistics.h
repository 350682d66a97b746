// The distance and time-of-impact statistics block shared by the continuous-collision scenes.
#ifndef CONTINUOUS_STATISTICS_H
#define CONTINUOUS_STATISTICS_H

#include "collision/ktDistance.h"
#include "collision/ktTimeOfImpact.h"

#include "DebugDraw.h"

#include <cstdio>

/// Room for the longest statistics line; DebugDraw cuts its text at the same length.
constexpr int k_statisticsLineSize = 128;

/// Formats the GJK and TOI counters with their per-call averages into up to three lines and
/// returns how many. A counter family is left out while its call count is zero, since its
/// averages would be undefined.
inline int FormatContinuousStatistics(char lines[3][k_statisticsLineSize])
{
    int count = 0;
    if (kt_gjkCalls > 0)
    {
        snprintf(lines[count++], k_statisticsLineSize,
                 "gjk calls = %d, ave gjk iters = %3.1f, max gjk iters = %d", kt_gjkCalls,
                 kt_gjkIters / float(kt_gjkCalls), kt_gjkMaxIters);
    }
    if (kt_toiCalls > 0)
    {
        snprintf(lines[count++], k_statisticsLineSize,
                 "toi calls = %d, ave toi iters = %3.1f, max toi iters = %d", kt_toiCalls,
                 kt_toiIters / float(kt_toiCalls), kt_toiMaxIters);
        snprintf(lines[count++], k_statisticsLineSize,
                 "ave toi root iters = %3.1f, max toi root iters = %d",
                 kt_toiRootIters / float(kt_toiCalls), kt_toiMaxRootIters);
    }
    return count;
}

/// Prints the statistics lines at the overlay's current line, advancing it by 15 per line.
inline void DrawContinuousStatistics(DebugDraw* draw, int* textLine)
{
    char lines[3][k_statisticsLineSize];
    const int count = FormatContinuousStatistics(lines);
    for (int i = 0; i < count; ++i)
    {
        draw->DrawString(5, *textLine, "%s", lines[i]);
        *textLine += 15;
    }
}

/// Restarts all eight counters, so that the next lines describe only what follows.
inline void ResetContinuousStatistics()
{
    kt_gjkCalls = 0;
    kt_gjkIters = 0;
    kt_gjkMaxIters = 0;
    kt_toiCalls = 0;
    kt_toiIters = 0;
    kt_toiMaxIters = 0;
    kt_toiRootIters = 0;
    kt_toiMaxRootIters = 0;
}

#endif
