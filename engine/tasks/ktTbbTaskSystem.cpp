#include "ktTbbTaskSystem.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/info.h>
#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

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

struct ktTbbTaskSystem::State
{
    explicit State(int threadCount) : arena(threadCount) {}

    tbb::task_arena arena;
    int workerCount;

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
}

void ktTbbTaskSystem::Wait()
{
    // ParallelFor returns with its loop done.
    ktAcquire(&m_state->finished);
}
