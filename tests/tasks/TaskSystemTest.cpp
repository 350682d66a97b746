// The task system's contract, which the step's results rest on: every index of a loop runs exactly
// once, worker indices stay in range and no two ranges of one worker overlap in time, Wait makes
// the ranges' writes visible, and the serial fallback is one range on worker 0.
#include "tasks/ktTbbTaskSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{

struct Coverage
{
    explicit Coverage(int count, int workers) : hits(count), busy(workers) {}

    std::vector<std::atomic<int>> hits;
    std::vector<std::atomic<int>> busy;
    std::atomic<int> badWorker{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> emptyRanges{0};

    void Run(int begin, int end, int worker)
    {
        if (worker < 0 || worker >= static_cast<int>(busy.size()))
        {
            badWorker.fetch_add(1);
            return;
        }
        if (busy[worker].fetch_add(1) != 0)
        {
            overlaps.fetch_add(1);
        }
        if (begin >= end)
        {
            emptyRanges.fetch_add(1);
        }
        for (int i = begin; i < end; ++i)
        {
            hits[i].fetch_add(1, std::memory_order_relaxed);
        }
        busy[worker].fetch_sub(1);
    }

    // Every index once, in non-empty ranges on valid workers that never ran two ranges at once.
    bool AllOnce() const
    {
        for (const std::atomic<int>& hit : hits)
        {
            if (hit.load() != 1)
            {
                return false;
            }
        }
        return badWorker.load() == 0 && overlaps.load() == 0 && emptyRanges.load() == 0;
    }
};

TEST(TaskSystem, EveryIndexRunsOnceOnAValidWorkerAtEveryThreadCount)
{
    struct Case
    {
        int threads, count, minRange;
    };
    const Case cases[] = {{1, 1000, 1},    {2, 1, 1},   {2, 7, 3},   {3, 1000, 16},
                          {4, 100000, 64}, {8, 999, 1}, {8, 5, 100}, {16, 4096, 1}};
    for (const Case& c : cases)
    {
        ktTbbTaskSystem tasks(c.threads);
        ASSERT_EQ(tasks.GetWorkerCount(), c.threads);
        // Several loops on one system in a row, as the step issues them.
        for (int round = 0; round < 3; ++round)
        {
            Coverage coverage(c.count, c.threads);
            auto body = [&coverage](int begin, int end, int worker)
            { coverage.Run(begin, end, worker); };
            ktParallelFor(&tasks, c.count, c.minRange, body);
            for (int i = 0; i < c.count; ++i)
            {
                ASSERT_EQ(coverage.hits[i].load(), 1)
                    << c.threads << " threads, count " << c.count << ", index " << i;
            }
            EXPECT_EQ(coverage.badWorker.load(), 0);
            EXPECT_EQ(coverage.overlaps.load(), 0);
            EXPECT_EQ(coverage.emptyRanges.load(), 0);
        }
    }
}

TEST(TaskSystem, WaitPublishesPlainWritesOfEveryRange)
{
    ktTbbTaskSystem tasks(4);
    std::vector<int> out(50000, -1);
    auto body = [&out](int begin, int end, int)
    {
        for (int i = begin; i < end; ++i)
        {
            out[i] = i * 3;
        }
    };
    tasks.ParallelFor(static_cast<int>(out.size()), 128, &ktTaskDetail::ktRunBody<decltype(body)>,
                      &body);
    tasks.Wait();
    for (int i = 0; i < static_cast<int>(out.size()); ++i)
    {
        ASSERT_EQ(out[i], i * 3);
    }
    // A second Wait with nothing started returns at once.
    tasks.Wait();
}

TEST(TaskSystem, LoopsUseMoreThanOneThreadWhenThereAreSeveral)
{
    ktTbbTaskSystem tasks(4);
    // Ranges that wait for each other until two workers are inside at once, bounded in time (a
    // worker of a loaded machine may take a while to wake, so not in spins) so that a machine that
    // gives the arena one thread only fails instead of hanging.
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto body = [&](int, int, int)
    {
        int now = inside.fetch_add(1) + 1;
        int seenMax = maxInside.load();
        while (now > seenMax && !maxInside.compare_exchange_weak(seenMax, now))
        {
        }
        while (maxInside.load() < 2 && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::yield();
        }
        inside.fetch_sub(1);
    };
    ktParallelFor(&tasks, 64, 1, body);
    EXPECT_GE(maxInside.load(), 2);
}

// After a loop the workers stay awake for a while, ready for the next one: a system destroyed
// right away must first let them go, since they read its state until they do (the sanitizer
// passes see a use after free), and loops that follow at once must still run every index.
TEST(TaskSystem, DestroyedOrReusedRightAfterALoopWhileItsWorkersStayAwake)
{
    for (int round = 0; round < 100; ++round)
    {
        auto tasks = std::make_unique<ktTbbTaskSystem>(4);
        for (int loop = 0; loop < round % 3 + 1; ++loop)
        {
            Coverage coverage(257, tasks->GetWorkerCount());
            auto body = [&coverage](int begin, int end, int worker)
            { coverage.Run(begin, end, worker); };
            ktParallelFor(tasks.get(), 257, 1, body);
            ASSERT_TRUE(coverage.AllOnce()) << "round " << round << ", loop " << loop;
        }
        tasks.reset();
    }
}

TEST(TaskSystem, WithoutASystemTheLoopIsOneRangeOnWorkerZero)
{
    std::vector<int> calls;
    auto body = [&calls](int begin, int end, int worker)
    {
        calls.push_back(begin);
        calls.push_back(end);
        calls.push_back(worker);
    };
    ktParallelFor(nullptr, 37, 4, body);
    EXPECT_EQ(calls, (std::vector<int>{0, 37, 0}));
    calls.clear();
    ktParallelFor(nullptr, 0, 4, body);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ktWorkerCount(nullptr), 1);
}

TEST(TaskSystem, DefaultThreadCountIsEveryCore)
{
    ktTbbTaskSystem tasks;
    EXPECT_EQ(tasks.GetWorkerCount(), ktTbbTaskSystem::GetDefaultThreadCount());
    EXPECT_GE(tasks.GetWorkerCount(), 1);
}

} // namespace
