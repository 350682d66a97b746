// A ready task system on oneTBB, in the library Kinetra::tasks (libkinetra_tasks), so that the
// core library needs no thread library. This header includes nothing of TBB.
#ifndef KT_TBB_TASK_SYSTEM_H
#define KT_TBB_TASK_SYSTEM_H

#include "ktTaskSystem.h"

/// Runs the loops in a task arena of its own with a fixed number of threads. One object may serve
/// several worlds, but only one loop at a time: worlds stepped on different threads at once each
/// need their own object (or a system of the game's own).
class ktTbbTaskSystem : public ktTaskSystem
{
public:
    /// threadCount threads, the calling one included; zero or less takes every core the process
    /// may use.
    explicit ktTbbTaskSystem(int threadCount = 0);
    ~ktTbbTaskSystem() override;

    ktTbbTaskSystem(const ktTbbTaskSystem&) = delete;
    ktTbbTaskSystem& operator=(const ktTbbTaskSystem&) = delete;

    int GetWorkerCount() const override;
    void ParallelFor(int count, int minRange, ktTaskFunction* function, void* context) override;
    void Wait() override;

    /// Every core the process may use.
    static int GetDefaultThreadCount();

private:
    struct State;

    /// Keeps the workers awake for a while after `loop`, ready for the next one.
    void StayAwake(unsigned loop);

    State* m_state;
};

#endif
