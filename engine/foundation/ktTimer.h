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

    /// Milliseconds since construction or the last Reset, to the microsecond.
    float GetMilliseconds() const;

private:
    // The start is kept to the microsecond: a start truncated to the millisecond would make every
    // reading up to 1 ms too long, and the profile sums many short readings.
    uint32_t m_start_sec;
    uint32_t m_start_usec;
};

#endif
