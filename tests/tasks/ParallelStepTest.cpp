// The parallel step against the serial one: every benchmark world, stepped on the task system at
// 1, 2, 3, 4, 8 and all cores, must reach exactly the serial state, and a steady parallel step
// must take nothing from the heap through the engine's allocator.
#include "BenchHashes.h"
#include "BenchWorlds.h"
#include "StateHash.h"
#include "ThreadCounts.h"

#include "collision/ktManifold.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktContactManager.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktIsland.h"
#include "dynamics/ktStaticSlots.h"
#include "dynamics/ktWorld.h"
#include "dynamics/ktWorldCallbacks.h"
#include "foundation/ktSettings.h"
#include "joints/ktRevoluteJoint.h"
#include "tasks/ktTbbTaskSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::string Hex(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, value);
    return text;
}

// The two big worlds (10,000 and 5,000 boxes) take as long as all the others together at every
// thread count: they run a quarter of the steps, long enough for their piles to collide, settle
// and reach every phase. KINETRA_PARALLEL_STEPS replaces the step count of all (the
// ThreadSanitizer pass runs fewer, as the instrumented step is many times slower);
// ParallelThreadCounts says which thread counts.
int Steps(const HashCase& c)
{
    if (const char* text = std::getenv("KINETRA_PARALLEL_STEPS"))
    {
        return std::atoi(text);
    }
    bool big = c.desc.name == "pyramid100" || c.desc.name == "scale x16";
    return big ? kHashSteps / 4 : kHashSteps;
}

// Every benchmark world, the big ones included, and the pyramid with sleeping on too.
std::vector<HashCase> AllCases()
{
    std::vector<HashCase> cases;
    for (const BenchWorldDesc& desc : AllBenchWorlds())
    {
        if (desc.name == "scale x1")
        {
            continue; // the pyramid world again
        }
        cases.push_back({desc.name, desc, false});
        if (desc.name == "pyramid")
        {
            cases.push_back({desc.name + " sleeping", desc, true});
        }
    }
    return cases;
}

TEST(ParallelStep, EveryBenchmarkWorldEndsInTheSerialStateAtEveryThreadCount)
{
    const std::vector<int> threadCounts = ParallelThreadCounts();
    for (const HashCase& c : AllCases())
    {
        const int steps = Steps(c);
        const uint64_t serial = RunHashCase(c, steps);
        for (int threads : threadCounts)
        {
            ktTbbTaskSystem tasks(threads);
            EXPECT_EQ(Hex(RunHashCase(c, steps, &tasks)), Hex(serial))
                << c.label << " at " << threads << " threads after " << steps << " steps";
        }
    }
}

ktBody* AddBox(ktWorld* world, ktBodyType type, ktVec2 position, float hx, float hy)
{
    ktBodyDef bd;
    bd.type = type;
    bd.position = position;
    ktBody* body = world->CreateBody(&bd);
    ktPolygonShape box;
    box.SetAsBox(hx, hy);
    body->CreateFixture(&box, 1.0f);
    return body;
}

// Islands whose set-up cannot wait for the workers, beside islands whose set-up can: a plank on
// more separate static posts than the deferred set-up looks up, small stacks on one shared ground
// (every stack's island gives the ground a slot of its own, and only the last one's is in the
// ground's island index), and a pendulum pinned to the ground (joints are set up as their island
// is found). The ThreadSanitizer pass runs this too: a stack set up with another island's ground
// slot reads what that island's worker writes.
std::unique_ptr<ktWorld> BuildStaticSlotsWorld()
{
    auto world = std::make_unique<ktWorld>(ktVec2(0.0f, -10.0f));
    world->SetAllowSleeping(false);
    const int posts = kt_maxStaticSlots + 4;
    for (int i = 0; i < posts; ++i)
    {
        AddBox(world.get(), kt_staticBody, ktVec2(-40.0f + 1.5f * i, 0.0f), 0.25f, 0.5f);
    }
    AddBox(world.get(), kt_dynamicBody, ktVec2(-40.0f + 0.75f * (posts - 1), 0.75f), 0.75f * posts,
           0.25f);

    // Enough stacks that the solve is shared among the workers: a stack's island holds a contact
    // per box and one more body, and the solve weighs a contact 8 and a body 1 (kt_minSharedWork).
    constexpr int stacks = 100;
    constexpr int rows = 12;
    static_assert(stacks * (8 * rows + rows + 1) >= kt_minSharedWork + kt_minSharedWork / 4,
                  "the stacks alone are worth sharing, with a margin");
    ktBody* ground = AddBox(world.get(), kt_staticBody, ktVec2(150.0f, -1.0f), 160.0f, 1.0f);
    for (int stack = 0; stack < stacks; ++stack)
    {
        for (int row = 0; row < rows; ++row)
        {
            AddBox(world.get(), kt_dynamicBody, ktVec2(3.0f * stack, 0.5f + 1.02f * row), 0.5f,
                   0.5f);
        }
    }

    ktBody* link = AddBox(world.get(), kt_dynamicBody, ktVec2(305.0f, 5.0f), 1.0f, 0.125f);
    ktRevoluteJointDef jd;
    jd.Initialize(ground, link, ktVec2(304.0f, 5.0f));
    world->CreateJoint(&jd);
    return world;
}

TEST(ParallelStep, IslandsOnSharedAndManyStaticBodiesEndInTheSerialState)
{
    const char* text = std::getenv("KINETRA_PARALLEL_STEPS");
    const int steps = text ? std::atoi(text) : 300;
    auto run = [steps](ktTaskSystem* tasks)
    {
        std::unique_ptr<ktWorld> world = BuildStaticSlotsWorld();
        world->SetTaskSystem(tasks);
        for (int i = 0; i < steps; ++i)
        {
            world->Step(1.0f / 60.0f, 8, 3);
        }
        return HashWorldState(*world);
    };
    const uint64_t serial = run(nullptr);
    for (int threads : ParallelThreadCounts())
    {
        ktTbbTaskSystem tasks(threads);
        EXPECT_EQ(Hex(run(&tasks)), Hex(serial)) << threads << " threads";
    }
}

// Fast boxes fired down at the ground between the stacks, one after another: the continuous pass
// must stop each of them (its first round is partly computed by the parallel solve, which has to
// give exactly the times the pass computes), several events fall into one step, and a body or the
// ground stopped in one step starts the next from a sweep the event advanced.
TEST(ParallelStep, FastBodiesStoppedByTheContinuousPassEndInTheSerialState)
{
    const char* text = std::getenv("KINETRA_PARALLEL_STEPS");
    const int steps = text ? std::atoi(text) : 120;
    constexpr int projectileCount = 40;
    auto run = [steps](ktTaskSystem* tasks, float* lowest)
    {
        std::unique_ptr<ktWorld> world = BuildStaticSlotsWorld();
        ktBody* projectiles[projectileCount];
        for (int i = 0; i < projectileCount; ++i)
        {
            // 2.5 m a step, more than six times the box's height: without the pass it tunnels.
            ktBody* body = AddBox(world.get(), kt_dynamicBody,
                                  ktVec2(1.5f + 6.0f * i, 10.0f + 3.0f * i), 0.2f, 0.2f);
            body->SetLinearVelocity(ktVec2(0.0f, -150.0f));
            projectiles[i] = body;
        }
        world->SetTaskSystem(tasks);
        for (int i = 0; i < steps; ++i)
        {
            world->Step(1.0f / 60.0f, 8, 3);
        }
        *lowest = projectiles[0]->GetPosition().y;
        for (ktBody* body : projectiles)
        {
            *lowest = std::min(*lowest, body->GetPosition().y);
        }
        return HashWorldState(*world);
    };
    float lowest = 0.0f;
    const uint64_t serial = run(nullptr, &lowest);
    // The ground's top is at 0, and a box rests with its centre 0.2 above it.
    EXPECT_GT(lowest, 0.1f) << "serial";
    for (int threads : ParallelThreadCounts())
    {
        ktTbbTaskSystem tasks(threads);
        EXPECT_EQ(Hex(run(&tasks, &lowest)), Hex(serial)) << threads << " threads";
        EXPECT_GT(lowest, 0.1f) << threads << " threads";
    }
}

// Stacks of many different heights on one ground, a few of them wide walls, enough of them that
// the solve is shared; returns the stacks' top boxes.
constexpr int kStacks = 120;
constexpr float kStackSpacing = 3.5f;
std::vector<ktBody*> AddStacks(ktWorld* world)
{
    AddBox(world, kt_staticBody, ktVec2(200.0f, -1.0f), 220.0f, 1.0f);
    std::vector<ktBody*> tops;
    long work = 0;
    for (int stack = 0; stack < kStacks; ++stack)
    {
        // Heights 2 to 14 boxes, every tenth stack a wall three boxes wide.
        const int rows = 2 + (stack * 7) % 13;
        const int columns = stack % 10 == 0 ? 3 : 1;
        for (int row = 0; row < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                ktBody* box = AddBox(
                    world, kt_dynamicBody,
                    ktVec2(kStackSpacing * stack + 1.0f * column, 0.5f + 1.02f * row), 0.5f, 0.5f);
                if (row == rows - 1 && column == 0)
                {
                    tops.push_back(box);
                }
            }
        }
        // A contact per box on the one below (and per neighbour in a wall), a body each.
        work += 8L * rows * (2 * columns - 1) + rows * columns;
    }
    EXPECT_GE(work, kt_minSharedWork + kt_minSharedWork / 4) << "the solve must be shared";
    return tops;
}

int AwakeBodies(const ktWorld& world)
{
    int count = 0;
    for (const ktBody* b = world.GetBodyList(); b; b = b->GetNext())
    {
        count += b->IsAwake() && b->GetType() != kt_staticBody ? 1 : 0;
    }
    return count;
}

// The stacks with sleeping on: the shared solve takes its parts largest first and keeps each
// part's position state apart, and its parts update the sleep times, yet every island must
// converge, rest and fall asleep in the step it does serially. Boxes dropped on some sleeping
// stacks wake them again. Returns the state's hash; `awake` gets the number of awake bodies after
// every step.
uint64_t RunSleepingStacks(ktTaskSystem* tasks, int steps, std::vector<int>* awake)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetTaskSystem(tasks);
    AddStacks(&world);
    awake->clear();
    for (int i = 0; i < steps; ++i)
    {
        if (i == steps / 2)
        {
            // Onto every fifth stack, asleep by then.
            for (int stack = 0; stack < kStacks; stack += 5)
            {
                AddBox(&world, kt_dynamicBody, ktVec2(kStackSpacing * stack, 20.0f), 0.5f, 0.5f);
            }
        }
        world.Step(1.0f / 60.0f, 8, 3);
        awake->push_back(AwakeBodies(world));
    }
    return HashWorldState(world);
}

TEST(ParallelStep, IslandsOfManySizesFallAsleepAndWakeInTheSerialSteps)
{
    const char* text = std::getenv("KINETRA_PARALLEL_STEPS");
    // Long enough for the stacks to settle and sleep (half a second at rest) before the drop, and
    // for the struck ones to sleep again; the ThreadSanitizer pass runs fewer steps.
    const int steps = text ? std::max(2 * std::atoi(text), 40) : 400;
    std::vector<int> serialAwake;
    const uint64_t serial = RunSleepingStacks(nullptr, steps, &serialAwake);
    if (text == nullptr)
    {
        // The run is only a test of sleep if islands did fall asleep, and woke.
        const int bodies = serialAwake.front();
        const int least = *std::min_element(serialAwake.begin(), serialAwake.end());
        EXPECT_LT(least, bodies / 2) << "most islands sleep at some step";
        EXPECT_GT(serialAwake[steps / 2], least) << "the dropped boxes wake their stacks";
    }
    for (int threads : ParallelThreadCounts())
    {
        ktTbbTaskSystem tasks(threads);
        std::vector<int> awake;
        EXPECT_EQ(Hex(RunSleepingStacks(&tasks, steps, &awake)), Hex(serial))
            << threads << " threads";
        EXPECT_EQ(awake, serialAwake) << threads << " threads";
    }
}

// Forbids one body to sleep whenever a contact of its is reported. The test allows it again before
// every step, so only the report, if it comes before the island's sleep check, keeps the body's
// island awake.
class ForbidsSleepListener : public ktContactListener
{
public:
    explicit ForbidsSleepListener(ktBody* body) : m_body(body) {}

    void PostSolve(ktContact* contact, const ktContactImpulse*) override
    {
        if (contact->GetFixtureA()->GetBody() == m_body ||
            contact->GetFixtureB()->GetBody() == m_body)
        {
            m_body->SetSleepingAllowed(false);
        }
    }

private:
    ktBody* m_body;
};

// An application listener's PostSolve comes before its island's sleep check, also when the
// islands are solved in parts: the listened box's stack must never sleep while the others do, and
// since the listener touches only its own island, the states are the serial step's.
TEST(ParallelStep, PostSolveBeforeTheSleepCheckKeepsItsIslandAwakeAtEveryThreadCount)
{
    const char* text = std::getenv("KINETRA_PARALLEL_STEPS");
    // Long enough for the other stacks to settle and fall asleep.
    const int steps = text ? std::max(2 * std::atoi(text), 60) : 300;
    int bodyCount = 0;
    auto run = [steps, &bodyCount](ktTaskSystem* tasks, bool* listenedAwake, int* awake)
    {
        ktWorld world(ktVec2(0.0f, -10.0f));
        world.SetTaskSystem(tasks);
        ktBody* listened = AddStacks(&world)[2];
        ForbidsSleepListener listener(listened);
        world.SetContactListener(&listener);
        *listenedAwake = true;
        for (int i = 0; i < steps; ++i)
        {
            listened->SetSleepingAllowed(true);
            world.Step(1.0f / 60.0f, 8, 3);
            *listenedAwake = *listenedAwake && listened->IsAwake();
        }
        *awake = AwakeBodies(world);
        bodyCount = world.GetBodyCount();
        return HashWorldState(world);
    };
    bool listenedAwake = false;
    int awake = 0;
    const uint64_t serial = run(nullptr, &listenedAwake, &awake);
    EXPECT_TRUE(listenedAwake) << "serial";
    const int serialAwake = awake;
    for (int threads : ParallelThreadCounts())
    {
        ktTbbTaskSystem tasks(threads);
        EXPECT_EQ(Hex(run(&tasks, &listenedAwake, &awake)), Hex(serial)) << threads << " threads";
        EXPECT_TRUE(listenedAwake) << threads << " threads";
        EXPECT_EQ(awake, serialAwake) << threads << " threads";
    }
    if (text == nullptr)
    {
        // The run is only a test of the order of report and sleep check if most islands sleep.
        EXPECT_LT(serialAwake, bodyCount / 4);
    }
}

// ------------------------------------------------------------------------ what listeners see

// A fixture's number in the event world: its user data.
int FixtureId(const ktFixture* fixture)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(fixture->GetUserData()));
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Records every event of the narrow phase and the pair search into one running hash per step,
// and acts on some of them the way games do: it rejects pairs in its filter by a rule that
// changes every few steps, disables contacts in PreSolve, and turns fixtures into sensors when
// they begin to touch (which makes the updates the workers computed for their other contacts
// stale). What it does depends only on the pair and the step, so that a run whose events come in
// another order, or with other manifolds, acts differently and ends elsewhere.
class EventRecorder : public ktContactFilter, public ktContactListener
{
public:
    enum Kind
    {
        e_filter,
        e_begin,
        e_end,
        e_preSolve,
        e_kindCount
    };

    void Record(uint32_t value) { m_hash = Fnv1a64(&value, sizeof value, m_hash); }

    void RecordPair(Kind kind, const ktFixture* a, int childA, const ktFixture* b, int childB)
    {
        ++counts[kind];
        Record(static_cast<uint32_t>(kind));
        Record(static_cast<uint32_t>(FixtureId(a)));
        Record(static_cast<uint32_t>(childA));
        Record(static_cast<uint32_t>(FixtureId(b)));
        Record(static_cast<uint32_t>(childB));
    }

    void RecordContact(Kind kind, ktContact* c)
    {
        RecordPair(kind, c->GetFixtureA(), c->GetChildIndexA(), c->GetFixtureB(),
                   c->GetChildIndexB());
        const ktManifold* m = c->GetManifold();
        Record(static_cast<uint32_t>(m->pointCount) | (c->IsTouching() ? 0x100u : 0u) |
               (c->IsEnabled() ? 0x200u : 0u));
        for (int i = 0; i < m->pointCount; ++i)
        {
            // The warm-start impulse carried over from the point's last update.
            Record(FloatBits(m->points[i].normalImpulse));
            Record(m->points[i].id.key);
        }
    }

    bool ShouldCollide(ktFixture* a, ktFixture* b) override
    {
        bool allowed = ktContactFilter::ShouldCollide(a, b);
        int idA = FixtureId(a);
        int idB = FixtureId(b);
        // Fixture 0 is the ground: boxes always rest on it.
        if (allowed && idA > 0 && idB > 0 && ((idA ^ idB) + generation) % 11 == 0)
        {
            allowed = false;
            ++rejected;
        }
        RecordPair(e_filter, a, 0, b, 0);
        Record(allowed ? 1u : 0u);
        return allowed;
    }

    void BeginContact(ktContact* c) override
    {
        RecordContact(e_begin, c);
        for (ktFixture* f : {c->GetFixtureA(), c->GetFixtureB()})
        {
            if (FixtureId(f) % 53 == 7 && f->IsSensor() == false)
            {
                f->SetSensor(true);
                sensors.push_back(f);
            }
        }
    }

    void EndContact(ktContact* c) override { RecordContact(e_end, c); }

    void PreSolve(ktContact* c, const ktManifold* oldManifold) override
    {
        RecordContact(e_preSolve, c);
        Record(static_cast<uint32_t>(oldManifold->pointCount));
        int idA = FixtureId(c->GetFixtureA());
        int idB = FixtureId(c->GetFixtureB());
        if ((7 * idA + 13 * idB + step) % 10 == 0)
        {
            c->SetEnabled(false);
            ++disabled;
        }
    }

    // Ends the step: its events' hash, then the tree's shape as queries see it.
    void EndStep(const ktWorld& world)
    {
        struct TreeOrder : ktQueryCallback
        {
            EventRecorder* recorder;
            bool ReportFixture(ktFixture* fixture) override
            {
                recorder->Record(static_cast<uint32_t>(FixtureId(fixture)));
                return true;
            }
        } order;
        order.recorder = this;
        ktAABB everything;
        everything.lowerBound.Set(-1000.0f, -1000.0f);
        everything.upperBound.Set(1000.0f, 1000.0f);
        world.QueryAABB(&order, everything);
        Record(static_cast<uint32_t>(world.GetTreeHeight()));
        Record(FloatBits(world.GetTreeQuality()));
        Record(static_cast<uint32_t>(world.GetContactCount()));
        stepHashes.push_back(m_hash);
        m_hash = kFnvOffsetBasis;
    }

    int step = 0;
    int generation = 0;
    int counts[e_kindCount] = {};
    int rejected = 0;
    int disabled = 0;
    std::vector<ktFixture*> sensors;
    std::vector<uint64_t> stepHashes;

private:
    uint64_t m_hash = kFnvOffsetBasis;
};

struct EventRun
{
    std::vector<uint64_t> stepHashes;
    uint64_t state;
    int counts[EventRecorder::e_kindCount];
    int rejected;
    int disabled;
    int sensors;
    int mostContacts;
};

// Columns of boxes dropped onto the ground with gaps between their rows, so that contacts begin
// throughout the first second; every 30 steps a few boxes are thrown up (their contacts end and
// begin again), every 40 the filter's rule changes for a third of the fixtures, and every 20 the
// sensors the listener made are solid again.
EventRun RunEventWorld(ktTaskSystem* tasks, int steps)
{
    EventRecorder recorder;
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    world.SetContactFilter(&recorder);
    world.SetContactListener(&recorder);
    std::vector<ktFixture*> fixtures;
    auto add = [&](ktBodyType type, ktVec2 position, float hx, float hy)
    {
        ktBody* body = AddBox(&world, type, position, hx, hy);
        ktFixture* fixture = body->GetFixtureList();
        fixture->SetUserData(reinterpret_cast<void*>(static_cast<intptr_t>(fixtures.size())));
        fixtures.push_back(fixture);
        return body;
    };
    add(kt_staticBody, ktVec2(0.0f, -1.0f), 80.0f, 1.0f);
    constexpr int columns = 48;
    constexpr int rows = 26;
    for (int column = 0; column < columns; ++column)
    {
        for (int row = 0; row < rows; ++row)
        {
            add(kt_dynamicBody, ktVec2(-24.0f + 1.0f * column, 0.5f + 1.1f * row), 0.48f, 0.48f);
        }
    }
    world.SetTaskSystem(tasks);

    EventRun run = {};
    for (int i = 0; i < steps; ++i)
    {
        recorder.step = i;
        if (i % 30 == 29)
        {
            for (size_t k = 1 + i % 7; k < fixtures.size(); k += 97)
            {
                ktBody* body = fixtures[k]->GetBody();
                body->SetLinearVelocity(body->GetLinearVelocity() + ktVec2(0.0f, 8.0f));
            }
        }
        if (i % 40 == 39)
        {
            ++recorder.generation;
            for (size_t k = i % 3; k < fixtures.size(); k += 3)
            {
                fixtures[k]->Refilter();
            }
        }
        if (i % 20 == 19)
        {
            for (ktFixture* f : recorder.sensors)
            {
                f->SetSensor(false);
            }
            run.sensors += static_cast<int>(recorder.sensors.size());
            recorder.sensors.clear();
        }
        world.Step(1.0f / 60.0f, 8, 3);
        recorder.EndStep(world);
        run.mostContacts = std::max(run.mostContacts, world.GetContactCount());
    }
    run.stepHashes = recorder.stepHashes;
    run.state = HashWorldState(world);
    std::copy(recorder.counts, recorder.counts + EventRecorder::e_kindCount, run.counts);
    run.rejected = recorder.rejected;
    run.disabled = recorder.disabled;
    run.sensors += static_cast<int>(recorder.sensors.size());
    return run;
}

// A listener must see, at every thread count, the serial step's events in the serial order, with
// the contacts in the state the serial step shows it at each call, and the tree must come out the
// same: a step whose events or tree differ names itself.
TEST(ParallelStep, ListenersSeeTheSerialEventsInTheSerialOrderAtEveryThreadCount)
{
    const char* text = std::getenv("KINETRA_PARALLEL_STEPS");
    const int steps = text ? std::max(std::atoi(text), 45) : 240;
    const EventRun serial = RunEventWorld(nullptr, steps);
    // The world exercises what it is built for: the parallel narrow phase, and every kind of
    // event and action.
    ASSERT_GE(serial.mostContacts, kt_minSharedContacts);
    for (int kind = 0; kind < EventRecorder::e_kindCount; ++kind)
    {
        EXPECT_GT(serial.counts[kind], 0) << "event kind " << kind;
    }
    EXPECT_GT(serial.rejected, 0);
    EXPECT_GT(serial.disabled, 0);
    EXPECT_GT(serial.sensors, 0);

    for (int threads : ParallelThreadCounts())
    {
        ktTbbTaskSystem tasks(threads);
        const EventRun run = RunEventWorld(&tasks, steps);
        ASSERT_EQ(run.stepHashes.size(), serial.stepHashes.size());
        auto differ =
            std::mismatch(run.stepHashes.begin(), run.stepHashes.end(), serial.stepHashes.begin());
        EXPECT_TRUE(differ.first == run.stepHashes.end())
            << threads << " threads: the events or the tree first differ in step "
            << differ.first - run.stepHashes.begin();
        EXPECT_EQ(Hex(run.state), Hex(serial.state)) << threads << " threads";
        for (int kind = 0; kind < EventRecorder::e_kindCount; ++kind)
        {
            EXPECT_EQ(run.counts[kind], serial.counts[kind])
                << threads << " threads, event kind " << kind;
        }
    }
}

TEST(ParallelStep, SteadyParallelStepTakesNothingFromTheEngineHeap)
{
    const BenchWorldDesc desc = FindBenchWorlds("pyramids").front();
    std::unique_ptr<ktWorld> world = BuildBenchWorld(desc, false);
    ktTbbTaskSystem tasks(4);
    world->SetTaskSystem(&tasks);
    // The first steps grow the arenas, the pair buffers and the contact pool.
    for (int i = 0; i < 120; ++i)
    {
        StepBenchWorld(world.get());
    }
    const long before = ktAllocCount.load();
    for (int i = 0; i < 60; ++i)
    {
        StepBenchWorld(world.get());
    }
    EXPECT_EQ(ktAllocCount.load() - before, 0);
}

} // namespace
