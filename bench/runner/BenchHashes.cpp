#include "BenchHashes.h"

#include "StateHash.h"

#include "dynamics/ktWorld.h"

std::vector<HashCase> HashCases(const std::vector<BenchWorldSpec>& worlds)
{
    std::vector<HashCase> cases;
    for (const BenchWorldSpec& spec : worlds)
    {
        if (spec.name == "scale x1" || spec.name == "scale x16" || spec.name == "pyramid100")
        {
            continue;
        }
        cases.push_back({spec.name, spec, false});
        if (spec.name == "pyramid")
        {
            cases.push_back({spec.name + " sleeping", spec, true});
        }
    }
    return cases;
}

uint64_t RunHashCase(const HashCase& hashCase, int steps)
{
    std::unique_ptr<ktWorld> world = BuildBenchWorld(hashCase.spec, hashCase.sleeping);
    for (int i = 0; i < steps; ++i)
    {
        StepBenchWorld(world.get());
    }
    return HashWorldState(*world);
}
