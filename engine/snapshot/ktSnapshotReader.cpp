/*
 * Turns bad input into one stored message plus a substitute value. Count, Field and Range read
 * through the header's primitives and call Fail on a bad value. Fail moves the offset to the end,
 * so later reads come up short in Take.
 */
#include "ktSnapshotReader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void ktSnapshotReader::Fail(const char* format, ...)
{
    if (!m_error.empty())
    {
        return;
    }
    char detail[256];
    va_list args;
    va_start(args, format);
    vsnprintf(detail, sizeof detail, format, args);
    va_end(args);

    char where[96];
    if (m_sectionIndex >= 0)
    {
        snprintf(where, sizeof where, "%s %d", m_section, m_sectionIndex);
    }
    else
    {
        snprintf(where, sizeof where, "%s", m_section);
    }
    char message[400];
    // Formatted before the offset moves, so the message gives the position where reading stopped.
    snprintf(message, sizeof message, "%s (%s, byte %zu)", detail, where, m_offset);
    m_error = message;
    // Every later read fails at once.
    m_offset = m_size;
}

void ktSnapshotReader::Truncated(size_t n)
{
    if (m_error.empty())
    {
        Fail("truncated: %zu bytes needed, %zu left", n, m_size - m_offset);
    }
}

int ktSnapshotReader::Count(size_t minBytes, const char* what)
{
    int count = I32();
    if (count < 0)
    {
        Fail("negative %s count %d", what, count);
        return 0;
    }
    // Dividing avoids the overflow that count * minBytes could hit: with 100 bytes left and
    // minBytes 12, 8 passes and 9 fails.
    if (minBytes > 0 && static_cast<size_t>(count) > GetRemaining() / minBytes)
    {
        Fail("%d %s cannot fit in the %zu bytes left", count, what, GetRemaining());
        return 0;
    }
    return count;
}

void ktSnapshotReader::Field(bool& v)
{
    uint32_t byte = U8();
    if (byte > 1)
    {
        Fail("a flag byte %u that is neither 0 nor 1", byte);
        byte = 0;
    }
    v = byte == 1;
}

void ktSnapshotReader::Range(int& v, int lo, int hi)
{
    int value = static_cast<int>(U8());
    // A failed read yields 0, which may lie below lo; v still becomes lo, and Fail keeps the
    // earlier message.
    if (value < lo || value > hi)
    {
        Fail("%d is outside [%d, %d]", value, lo, hi);
        value = lo;
    }
    v = value;
}
