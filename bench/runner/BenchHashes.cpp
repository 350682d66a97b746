/*
 * Selects the determinism cases from a list of worlds and runs one case to its hash. Each run
 * builds a fresh world, so no state carries over from one case to the next.
 */
#include "BenchHashes.h"

#include "ReportCounter.h"
#include "StateHash.h"

#include "dynamics/ktWorld.h"

std::vector<HashCase> HashCases(const std::vector<BenchWorldDesc>& worlds)
{
    std::vector<HashCase> cases;
    for (const BenchWorldDesc& desc : worlds)
    {
        if (desc.name == "scale x1" || desc.name == "scale x16" || desc.name == "pyramid100")
        {
            continue;
        }
        cases.push_back({desc.name, desc, false});
        if (desc.name == "pyramid")
        {
            cases.push_back({desc.name + " sleeping", desc, true});
        }
    }
    return cases;
}

uint64_t RunHashCase(const HashCase& hashCase, int steps, ktTaskSystem* tasks, bool listener)
{
    // Declared before the world, so it is destroyed after it and the listener pointer stays valid
    // throughout the world's life.
    ReportCounter counter;
    std::unique_ptr<ktWorld> world = BuildBenchWorld(hashCase.desc, hashCase.sleeping);
    world->SetTaskSystem(tasks);
    if (listener)
    {
        world->SetContactListener(&counter);
    }
    for (int i = 0; i < steps; ++i)
    {
        StepBenchWorld(world.get());
    }
    return HashWorldState(*world);
}
