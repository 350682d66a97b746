// What a world costs in memory: the resident set's growth from before the world is built to after
// it has stepped, per dynamic body.
#ifndef KT_BENCH_MEMORY_H
#define KT_BENCH_MEMORY_H

#include "BenchWorlds.h"

/// One world's figures, in bytes per dynamic body.
struct MemoryFigures
{
    int bodies;
    double built;   ///< resident growth once the world is built
    double stepped; ///< resident growth after the steps
};

/// Builds the world and steps it `steps` times. The resident set never gives pages back to what
/// came before, so every world is measured in a process of its own: a child forked for it.
/// Returns false when the figures could not be had (no /proc, fork failed).
bool MeasureMemory(const BenchWorldDesc& desc, int steps, MemoryFigures* figures);

#endif
