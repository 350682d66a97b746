#include "ktTimer.h"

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
    m_start_usec = static_cast<uint32_t>(t.tv_usec);
}

float ktTimer::GetMilliseconds() const
{
    timeval t;
    gettimeofday(&t, nullptr);
    // Whole seconds as an unsigned difference, so the result stays right across a wrap of 32 bits.
    uint32_t seconds = static_cast<uint32_t>(t.tv_sec) - m_start_sec;
    int32_t micros = static_cast<int32_t>(t.tv_usec) - static_cast<int32_t>(m_start_usec);
    return static_cast<float>(seconds) * 1000.0f + static_cast<float>(micros) * 0.001f;
}
