// One timed run of a benchmark world: build it (untimed), step it, and average what each step
// cost and how much contact it had.
#ifndef KT_BENCH_RUN_H
#define KT_BENCH_RUN_H

#include "BenchWorlds.h"
#include "dynamics/ktSolverOrder.h"

class ktTaskSystem;

/// Per-step averages of the engine's profile, in real milliseconds.
struct PhaseTimes
{
    double collide;
    double solveInit;
    double solveVelocity;
    double solvePosition;
    double solveTOI;
    double broadphase;
};

/// What one run measured, averaged over its steps.
struct RunResult
{
    int bodies;        ///< dynamic bodies
    double msPerStep;  ///< wall clock (monotonic) spent inside Step
    PhaseTimes phases; ///< the engine's own split of that time
    double contacts;   ///< touching contacts of awake bodies after each step
    double points;     ///< manifold points of those contacts
};

/// Builds the world, runs `steps` steps with the given velocity iterations, timing only the Step
/// calls; profile and contacts are read after every step, outside the timing.
/// With a task system the world steps on it; with `listener` it reports PostSolve to a
/// ReportCounter.
RunResult RunBenchWorld(const BenchWorldDesc& desc, bool sleeping, int steps,
                        int velocityIterations, ktTaskSystem* tasks = nullptr,
                        bool listener = false, ktConstraintOrder order = kt_colourOrder);

#endif
