// The task interface: how a world hands the parallel parts of its step to threads it does not
// own. A game plugs in its own job system by implementing it; the engine itself starts no thread.
// Kinetra::tasks (ktTbbTaskSystem.h) is a ready implementation.
#ifndef KT_TASK_SYSTEM_H
#define KT_TASK_SYSTEM_H

/// Runs the loop indices [begin, end). `worker`, in [0, ktTaskSystem::GetWorkerCount()), names the
/// thread that runs the range, so that the function can use scratch space of that thread; no two
/// ranges with the same worker run at once. `context` is the pointer handed to ParallelFor.
typedef void ktTaskFunction(int begin, int end, int worker, void* context);

/// A parallel-for over index ranges and a wait. The engine calls ParallelFor and then Wait from the
/// thread that called ktWorld::Step, one loop at a time, and never from inside a range. The
/// engine's results never depend on how a loop is split into ranges, on which worker runs which
/// range, or on the order of the ranges: only on the work being complete when Wait returns.
class ktTaskSystem
{
public:
    virtual ~ktTaskSystem() = default;

    /// How many threads may run ranges of one loop at once, the calling thread included; at least
    /// one, and constant for the object's lifetime.
    virtual int GetWorkerCount() const = 0;

    /// Starts function over [0, count) in disjoint ranges that together cover every index once.
    /// Ranges shorter than minRange are not worth a task of their own (a hint: a range may be
    /// shorter, for instance the last one). The ranges may run on any worker, also on the calling
    /// thread, and may already run before this returns; function and context must stay valid until
    /// Wait returns. count may be zero.
    virtual void ParallelFor(int count, int minRange, ktTaskFunction* function, void* context) = 0;

    /// Returns once every range of the loop started last has run, its writes visible to the
    /// calling thread.
    virtual void Wait() = 0;
};

namespace ktTaskDetail
{
template <typename Body> void ktRunBody(int begin, int end, int worker, void* context)
{
    (*static_cast<Body*>(context))(begin, end, worker);
}
} // namespace ktTaskDetail

/// Runs body(begin, end, worker) over [0, count) on the task system and waits for it, or, without
/// one or when the loop is shorter than two of its ranges, as one range on the calling thread with
/// worker 0 (handing out less than two ranges' work costs more than it saves). The body is called
/// by reference: nothing is copied or allocated.
template <typename Body>
void ktParallelFor(ktTaskSystem* tasks, int count, int minRange, Body& body)
{
    if (count <= 0)
    {
        return;
    }
    if (tasks == nullptr || count < 2 * minRange)
    {
        body(0, count, 0);
        return;
    }
    tasks->ParallelFor(count, minRange, &ktTaskDetail::ktRunBody<Body>, &body);
    tasks->Wait();
}

/// The number of workers whose scratch space a loop on `tasks` may use: one without a system.
inline int ktWorkerCount(const ktTaskSystem* tasks)
{
    return tasks ? tasks->GetWorkerCount() : 1;
}

#endif
