// The parallel step against the serial one: every benchmark world, stepped on the task system at
// 1, 2, 3, 4, 8 and all cores, must reach exactly the serial state, and a steady parallel step
// must take nothing from the heap through the engine's allocator.
#include "BenchHashes.h"
#include "BenchWorlds.h"
#include "StateHash.h"
#include "ThreadCounts.h"

#include "dynamics/ktWorld.h"
#include "foundation/ktSettings.h"
#include "tasks/ktTbbTaskSystem.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

// The two big worlds (10,000 and 5,000 boxes) take as long as all the others together at every
// thread count: they run a quarter of the steps, long enough for their piles to collide, settle
// and reach every phase. KINETRA_PARALLEL_STEPS replaces the step count of all (the
// ThreadSanitizer pass runs fewer, as the instrumented step is many times slower);
// ParallelThreadCounts says which thread counts.
int Steps(const HashCase& c)
{
    if (const char* text = std::getenv("KINETRA_PARALLEL_STEPS"))
    {
        return std::atoi(text);
    }
    bool big = c.desc.name == "pyramid100" || c.desc.name == "scale x16";
    return big ? kHashSteps / 4 : kHashSteps;
}

// Every benchmark world, the big ones included, and the pyramid with sleeping on too.
std::vector<HashCase> AllCases()
{
    std::vector<HashCase> cases;
    for (const BenchWorldDesc& desc : AllBenchWorlds())
    {
        if (desc.name == "scale x1")
        {
            continue; // the pyramid world again
        }
        cases.push_back({desc.name, desc, false});
        if (desc.name == "pyramid")
        {
            cases.push_back({desc.name + " sleeping", desc, true});
        }
    }
    return cases;
}

TEST(ParallelStep, EveryBenchmarkWorldEndsInTheSerialStateAtEveryThreadCount)
{
    const std::vector<int> threadCounts = ParallelThreadCounts();
    for (const HashCase& c : AllCases())
    {
        const int steps = Steps(c);
        const uint64_t serial = RunHashCase(c, steps);
        for (int threads : threadCounts)
        {
            ktTbbTaskSystem tasks(threads);
            EXPECT_EQ(Hex(RunHashCase(c, steps, &tasks)), Hex(serial))
                << c.label << " at " << threads << " threads after " << steps << " steps";
        }
    }
}

TEST(ParallelStep, SteadyParallelStepTakesNothingFromTheEngineHeap)
{
    const BenchWorldDesc desc = FindBenchWorlds("pyramids").front();
    std::unique_ptr<ktWorld> world = BuildBenchWorld(desc, false);
    ktTbbTaskSystem tasks(4);
    world->SetTaskSystem(&tasks);
    // The first steps grow the arenas, the pair buffers and the contact pool.
    for (int i = 0; i < 120; ++i)
    {
        StepBenchWorld(world.get());
    }
    const long before = ktAllocCount.load();
    for (int i = 0; i < 60; ++i)
    {
        StepBenchWorld(world.get());
    }
    EXPECT_EQ(ktAllocCount.load() - before, 0);
}

} // namespace
