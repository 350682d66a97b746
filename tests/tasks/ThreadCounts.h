// The thread counts a parallel step is held to the serial bits at: 1, 2, 3, 4, 8 and every core
// of the machine, or the comma-separated list in KINETRA_PARALLEL_THREADS.
#ifndef KT_TEST_THREAD_COUNTS_H
#define KT_TEST_THREAD_COUNTS_H

#include "tasks/ktTbbTaskSystem.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

inline std::vector<int> ParallelThreadCounts()
{
    std::vector<int> counts;
    if (const char* text = std::getenv("KINETRA_PARALLEL_THREADS"))
    {
        char* end = nullptr;
        for (const char* p = text; *p != '\0'; p = *end == ',' ? end + 1 : end)
        {
            int count = static_cast<int>(std::strtol(p, &end, 10));
            if (end == p)
            {
                break;
            }
            counts.push_back(count);
        }
        return counts;
    }
    counts = {1, 2, 3, 4, 8};
    int all = ktTbbTaskSystem::GetDefaultThreadCount();
    if (std::find(counts.begin(), counts.end(), all) == counts.end())
    {
        counts.push_back(all);
    }
    return counts;
}

#endif
