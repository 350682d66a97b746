/*
 * Runs one benchmark world and reduces it to per-step averages. The world is built and configured
 * first; then each step is timed on its own, and its profile and contact load are added to running
 * sums held in the result itself. After the last step those sums are divided in place, so the
 * result's fields are totals until the end of the run.
 */
#include "BenchRun.h"

#include "ReportCounter.h"

#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"

#include <chrono>

namespace
{

// Leaves out static bodies such as the ground, so a one-pyramid world of 20 rows counts 210.
int CountDynamicBodies(const ktWorld& world)
{
    int count = 0;
    for (const ktBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        count += b->GetType() == kt_dynamicBody ? 1 : 0;
    }
    return count;
}

void AddProfile(const ktProfile& p, PhaseTimes* sum)
{
    sum->collide += p.collide;
    sum->solveInit += p.solveInit;
    sum->solveVelocity += p.solveVelocity;
    sum->solvePosition += p.solvePosition;
    sum->solveTOI += p.solveTOI;
    sum->broadphase += p.broadphase;
}

// Counts what the solver saw: touching contacts with an awake body (contacts of sleeping islands
// cost nothing).
void AddContacts(const ktWorld& world, RunResult* sum)
{
    for (const ktContact* c = world.GetContactList(); c != nullptr; c = c->GetNext())
    {
        const bool awake =
            c->GetFixtureA()->GetBody()->IsAwake() || c->GetFixtureB()->GetBody()->IsAwake();
        if (c->IsTouching() && awake)
        {
            sum->contacts += 1.0;
            sum->points += c->GetManifold()->pointCount;
        }
    }
}

} // namespace

RunResult RunBenchWorld(const BenchWorldDesc& desc, bool sleeping, int steps,
                        int velocityIterations, ktTaskSystem* tasks, bool listener,
                        ktConstraintOrder order)
{
    using Clock = std::chrono::steady_clock;
    ReportCounter counter;
    std::unique_ptr<ktWorld> world = BuildBenchWorld(desc, sleeping);
    world->SetTaskSystem(tasks);
    if (listener)
    {
        world->SetContactListener(&counter);
    }
    world->SetConstraintOrder(order);
    // Everything but the body count must start at zero, because the loop adds to the phases,
    // contacts and points.
    RunResult r{CountDynamicBodies(*world), 0.0, PhaseTimes{}, 0.0, 0.0};
    Clock::duration timed{};
    for (int i = 0; i < steps; ++i)
    {
        const Clock::time_point start = Clock::now();
        StepBenchWorld(world.get(), velocityIterations);
        timed += Clock::now() - start;
        AddProfile(world->GetProfile(), &r.phases);
        AddContacts(*world, &r);
    }
    // The divisor of every average below, so steps must be at least 1.
    const double n = steps;
    r.msPerStep = std::chrono::duration<double, std::milli>(timed).count() / n;
    // Goes through pointers to scale each sum in place. A phase added to PhaseTimes has to be
    // listed here as well as in AddProfile, or it would be reported as a total.
    for (double* phase : {&r.phases.collide, &r.phases.solveInit, &r.phases.solveVelocity,
                          &r.phases.solvePosition, &r.phases.solveTOI, &r.phases.broadphase})
    {
        *phase /= n;
    }
    r.contacts /= n;
    r.points /= n;
    return r;
}
