/*
 * Implements the engine's heap, logging and contract-failure hooks on the C library, counting each
 * allocation attempt.
 */
#include "ktSettings.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

ktVersion kt_version = {2, 2, 2};

std::atomic<long> ktAllocCount{0};

void* ktAlloc(int size)
{
    // Relaxed order suffices: the count publishes no other data.
    ktAllocCount.fetch_add(1, std::memory_order_relaxed);
    return malloc(static_cast<size_t>(size));
}

void ktFree(void* mem)
{
    free(mem);
}

void ktContractBroken(const char* contract, const char* condition, const char* file, int line)
{
    // Standard error is not fully buffered, so the line gets out before abort, which need not
    // flush streams.
    fprintf(stderr, "kinetra: broken contract: %s (%s, %s:%d)\n", contract, condition, file, line);
    abort();
}

void ktLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stdout, format, args);
    va_end(args);
}
