#include "foundation/ktTimer.h"

#include <sys/time.h>

ktTimer::ktTimer()
{
    Reset();
}

void ktTimer::Reset()
{
    timeval t;
    gettimeofday(&t, nullptr);
    m_start_sec = static_cast<uint32_t>(t.tv_sec);
    m_start_msec = static_cast<uint32_t>(t.tv_usec * 0.001);
}

float ktTimer::GetMilliseconds() const
{
    timeval t;
    gettimeofday(&t, nullptr);
    uint32_t seconds = static_cast<uint32_t>(t.tv_sec) - m_start_sec;
    return static_cast<float>(seconds * 1000u) + static_cast<float>(t.tv_usec * 0.001) -
           static_cast<float>(m_start_msec);
}
