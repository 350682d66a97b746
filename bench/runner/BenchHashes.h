// The determinism cases: benchmark worlds whose state hash after a fixed number of steps is
// recorded, so that any change in the simulation's bits is noticed.
#ifndef KT_BENCH_HASHES_H
#define KT_BENCH_HASHES_H

#include "BenchWorlds.h"

#include <cstdint>
#include <string>
#include <vector>

class ktTaskSystem;

/// Steps before the hash is taken.
constexpr int kHashSteps = 1000;

struct HashCase
{
    std::string label; ///< the world's name, with " sleeping" appended when sleep is allowed
    BenchWorldDesc desc;
    bool sleeping;
};

/// The cases of the given worlds: each with sleeping off, and pyramid also with sleeping on (so
/// that the sleep path is covered). Left out, to keep the test quick: "scale x1" (it is the
/// pyramid world), "scale x16" (the layout of pyramids, fewer of them) and "pyramid100" (as long
/// as all the others together).
std::vector<HashCase> HashCases(const std::vector<BenchWorldDesc>& worlds);

/// Builds the case's world, steps it `steps` times with the benchmark settings (on the task
/// system, when not null; reporting PostSolve to a ReportCounter with `listener`) and hashes it.
uint64_t RunHashCase(const HashCase& hashCase, int steps = kHashSteps,
                     ktTaskSystem* tasks = nullptr, bool listener = false);

#endif
