// The command line of kinetra-bench.
#ifndef KT_BENCH_OPTIONS_H
#define KT_BENCH_OPTIONS_H

#include "BenchWorlds.h"
#include "dynamics/ktSolverOrder.h"

#include <cstdio>
#include <string>
#include <vector>

struct Options
{
    std::vector<BenchWorldDesc> worlds; ///< in the order selected, each once
    int steps = 0;                      ///< 0: each world's default (1,000 with --hashes)
    int reps = 5;
    bool sleeping = false;
    bool listener = false; ///< report PostSolve to a listener of the run
    ktConstraintOrder order = kt_colourOrder;
    bool csv = false;
    bool hashes = false;
    bool quality = false;
    bool memory = false;
    bool help = false;
    /// --threads: empty steps serially (no task system); one count steps every run on that many
    /// threads; several print the scaling table against the serial step instead.
    std::vector<int> threads;
};

/// Parses the arguments; false with a message in `error` when they are not understood.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error);

/// The --help text.
void PrintUsage(std::FILE* out, const char* program);

#endif
