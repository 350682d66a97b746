// Independent worlds on independent threads: several benchmark worlds built and stepped at once,
// each on a thread of its own, must end in the states they reach alone, and (under
// ThreadSanitizer) without a race on any state the engine shares between worlds: the allocation
// counter, the block allocator's size classes, the contact registry and the distance and
// time-of-impact counters.
#include "BenchHashes.h"
#include "BenchWorlds.h"
#include "StateHash.h"

#include "collision/ktDistance.h"
#include "collision/ktTimeOfImpact.h"
#include "dynamics/ktWorld.h"
#include "foundation/ktSettings.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{

constexpr int k_steps = 60;

std::vector<HashCase> Cases()
{
    std::vector<HashCase> cases;
    for (const char* name : {"pyramid", "pyramids", "chains", "rain"})
    {
        for (const HashCase& c : HashCases(FindBenchWorlds(name)))
        {
            cases.push_back(c);
        }
    }
    return cases;
}

TEST(WorldThreads, WorldsSteppedOnSeveralThreadsAtOnceReachTheirSerialStates)
{
    const std::vector<HashCase> cases = Cases();
    ASSERT_GE(cases.size(), 4u);
    std::vector<uint64_t> alone;
    for (const HashCase& c : cases)
    {
        alone.push_back(RunHashCase(c, k_steps));
    }

    // Twice each, so that two threads also step equal worlds side by side.
    const int threadCount = static_cast<int>(2 * cases.size());
    std::vector<uint64_t> together(threadCount, 0);
    std::vector<int> toiCalls(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                kt_toiCalls = 0;
                together[t] = RunHashCase(cases[t % cases.size()], k_steps);
                toiCalls[t] = kt_toiCalls;
                // Counted on every thread at once.
                (void)ktAllocCount.load();
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    for (int t = 0; t < threadCount; ++t)
    {
        EXPECT_EQ(together[t], alone[t % cases.size()]) << cases[t % cases.size()].label;
    }

    // Each thread's counter holds its own world's continuous pass: equal worlds count equally.
    for (size_t t = 0; t < cases.size(); ++t)
    {
        EXPECT_EQ(toiCalls[t], toiCalls[t + cases.size()]) << cases[t].label;
    }
}

TEST(WorldThreads, AllocationCountIsExactUnderConcurrentAllocation)
{
    const long before = ktAllocCount.load();
    constexpr int k_threads = 4;
    constexpr int k_blocks = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < k_threads; ++t)
    {
        threads.emplace_back(
            []
            {
                for (int i = 0; i < k_blocks; ++i)
                {
                    ktFree(ktAlloc(32));
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    EXPECT_EQ(ktAllocCount.load() - before, static_cast<long>(k_threads) * k_blocks);
}

} // namespace
