#include "ktTbbTaskSystem.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <atomic>

struct ktTbbTaskSystem::State
{
    explicit State(int threadCount) : arena(threadCount) {}

    tbb::task_arena arena;
    tbb::task_group group;
    int workerCount;

    // The library hands work between threads in code that a race detector built into this program
    // cannot see. Every range acquires `started`, which ParallelFor releases, and releases
    // `finished`, which Wait acquires, so the hand-over is visible to such a tool too; two atomic
    // operations per range cost nothing beside a range's work.
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
};

ktTbbTaskSystem::ktTbbTaskSystem(int threadCount)
{
    if (threadCount <= 0)
    {
        threadCount = GetDefaultThreadCount();
    }
    m_state = new State(threadCount);
    m_state->workerCount = threadCount;
    m_state->arena.initialize();
}

ktTbbTaskSystem::~ktTbbTaskSystem()
{
    Wait();
    delete m_state;
}

int ktTbbTaskSystem::GetWorkerCount() const
{
    return m_state->workerCount;
}

int ktTbbTaskSystem::GetDefaultThreadCount()
{
    return tbb::info::default_concurrency();
}

void ktTbbTaskSystem::ParallelFor(int count, int minRange, ktTaskFunction* function, void* context)
{
    if (count <= 0)
    {
        return;
    }
    State* state = m_state;
    state->started.fetch_add(1, std::memory_order_release);
    int grain = minRange > 0 ? minRange : 1;
    state->arena.execute(
        [state, count, grain, function, context]
        {
            state->group.run(
                [state, count, grain, function, context]
                {
                    tbb::parallel_for(tbb::blocked_range<int>(0, count, grain),
                                      [state, function, context](const tbb::blocked_range<int>& r)
                                      {
                                          state->started.load(std::memory_order_acquire);
                                          int worker = tbb::this_task_arena::current_thread_index();
                                          function(r.begin(), r.end(), worker, context);
                                          state->finished.fetch_add(1, std::memory_order_release);
                                      });
                });
        });
}

void ktTbbTaskSystem::Wait()
{
    State* state = m_state;
    state->arena.execute([state] { state->group.wait(); });
    state->finished.load(std::memory_order_acquire);
}
