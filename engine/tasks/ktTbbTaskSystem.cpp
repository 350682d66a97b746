#include "ktTbbTaskSystem.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <atomic>
#include <chrono>
#include <thread>

#if KT_TSAN_ANNOTATIONS
#include <sanitizer/tsan_interface.h>
#endif

namespace
{
// Under ThreadSanitizer this file is compiled without instrumentation, like the library itself:
// otherwise the library's task objects, built by one thread in inline code and run by another
// after a hand-over inside the uninstrumented library, would be reported as races. What the
// engine relies on is then told to the tool explicitly: everything before ParallelFor happens
// before every range, and every range happens before Wait returns. The engine's own code stays
// instrumented, so a race between two ranges is still found.
#if KT_TSAN_ANNOTATIONS
void ktRelease(void* address)
{
    __tsan_release(address);
}
void ktAcquire(void* address)
{
    __tsan_acquire(address);
}
#else
void ktRelease(void*) {}
void ktAcquire(void*) {}
#endif
} // namespace

// How long a worker stays awake for the next loop once a loop is done. The step's loops are
// separated by serial work on the calling thread (the island search, the continuous pass, the
// tree's updates) of a fraction of a millisecond; a worker that went to sleep in between would
// need a wake-up, which on a busy or virtual machine costs a good part of that. Long enough to
// bridge the gaps of a step and the few microseconds between two steps, short enough that a game
// stepping once a frame leaves its cores idle for most of the frame.
constexpr std::chrono::microseconds kt_stayAwake(500);

struct ktTbbTaskSystem::State
{
    explicit State(int threadCount) : arena(threadCount) {}

    tbb::task_arena arena;
    int workerCount;

    // Loops started so far: a worker that stays awake waits for the next one. And how many such
    // waits are queued or running, which the destructor lets finish before the state goes.
    std::atomic<unsigned> loops{0};
    std::atomic<int> awake{0};

    // Addresses of the hand-overs told to a race detector (see ktRelease).
    char started;
    char finished;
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
    // The waits still queued or running end at once and stop touching the state.
    m_state->loops.fetch_add(1, std::memory_order_acq_rel);
    while (m_state->awake.load(std::memory_order_acquire) > 0)
    {
        std::this_thread::yield();
    }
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
    ktRelease(&state->started);
    int grain = minRange > 0 ? minRange : 1;
    // Releases the workers that stayed awake after the last loop into this one.
    unsigned loop = state->loops.fetch_add(1, std::memory_order_acq_rel) + 1;
    // The loop runs to its end here, with the calling thread inside the arena taking ranges too:
    // the engine waits for every loop at once, and handing the loop to a worker first would add a
    // wake-up to every one of the step's short phases.
    state->arena.execute(
        [state, count, grain, function, context]
        {
            tbb::parallel_for(tbb::blocked_range<int>(0, count, grain),
                              [state, function, context](const tbb::blocked_range<int>& r)
                              {
                                  ktAcquire(&state->started);
                                  int worker = tbb::this_task_arena::current_thread_index();
                                  function(r.begin(), r.end(), worker, context);
                                  ktRelease(&state->finished);
                              });
        });
    StayAwake(loop);
}

void ktTbbTaskSystem::StayAwake(unsigned loop)
{
    // One wait per worker, queued where any worker takes it: each keeps its thread in the arena,
    // polling, until the next loop starts (then it returns at once and the thread takes that
    // loop's ranges) or the time is up. It touches nothing but the state's counters.
    State* state = m_state;
    for (int i = 1; i < state->workerCount; ++i)
    {
        state->awake.fetch_add(1, std::memory_order_relaxed);
        state->arena.enqueue(
            [state, loop]
            {
                auto end = std::chrono::steady_clock::now() + kt_stayAwake;
                while (state->loops.load(std::memory_order_acquire) == loop &&
                       std::chrono::steady_clock::now() < end)
                {
                    std::this_thread::yield();
                }
                state->awake.fetch_sub(1, std::memory_order_release);
            });
    }
}

void ktTbbTaskSystem::Wait()
{
    // ParallelFor returns with its loop done.
    ktAcquire(&m_state->finished);
}
