// How well a constraint order solves the benchmark worlds: the figures that must not get worse
// when the order changes (drift and sleep of a stack, a tall stack standing, penetration in a
// pile of circles, the gap of jointed chains).
#ifndef KT_BENCH_QUALITY_H
#define KT_BENCH_QUALITY_H

#include "dynamics/ktSolverOrder.h"

/// One order's figures. Lengths in metres, times in seconds.
struct QualityFigures
{
    double topDrift;      ///< 20-row pyramid, no sleep: |top box height at 10 s - at 2 s|
    double widestShift;   ///< 20-row pyramid, no sleep: largest |x - x at start| of any box at 10 s
    double timeToSleep;   ///< 20-row pyramid with sleep: until every box sleeps (NaN: not in 30 s)
    double tallTopHeight; ///< 100-row pyramid, no sleep: the top box's height after 30 s
    double tallTopShift;  ///< its |x - x at start|
    double rainDeepest;   ///< rain, no sleep, 10 s: the deepest overlap of a circle at any step
    double chainGapMedian; ///< chains, 10 s: per step the widest joint gap; its median
    double chainGapPeak;   ///< and its peak
};

/// Which of the figures to measure: the 100-row pyramid alone takes as long as all the others.
struct QualityOptions
{
    bool tallPyramid = true;
    int tallSteps = 1800; ///< 30 s
    int steps = 600;      ///< 10 s, for the pyramid's drift, the rain and the chains
};

/// Measures the figures with the given order in replica `replica` of the worlds: 0 as built, any
/// other with every dynamic body's start moved by a seeded 0.1 mm or less, the same scene with
/// other round-off. A figure not measured is NaN.
QualityFigures MeasureQuality(ktConstraintOrder order, int replica, const QualityOptions& options);

/// The replicas kinetra-bench --quality runs.
constexpr int kQualityReplicas = 5;

#endif
