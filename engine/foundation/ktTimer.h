#ifndef KT_TIMER_H
#define KT_TIMER_H

#include <cstdint>

/// A wall-clock stopwatch in milliseconds, used for the world's per-phase profile. It reads the
/// wall clock, not a monotonic one, so a clock adjustment shows up in a reading.
class ktTimer
{
public:
    /// Starts the timer.
    ktTimer();

    /// Restarts the timer.
    void Reset();

    /// Milliseconds since construction or the last Reset. The start's sub-millisecond part is
    /// truncated while the current one is kept, so a reading may exceed the true time by up to 1
    /// ms.
    float GetMilliseconds() const;

private:
    uint32_t m_start_sec;
    uint32_t m_start_msec;
};

#endif
