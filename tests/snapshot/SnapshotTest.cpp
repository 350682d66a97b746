// Snapshots: continuing from a loaded or rolled-back world gives the original's bits (a world
// with every shape and joint kind, an unfinished sub-stepped continuous pass, and the benchmark
// worlds with bombs and a dragged body); bad and hostile input is refused with a message and
// leaves the world untouched; user data goes through the caller's mapping.
#include "BenchHashes.h"
#include "SnapshotRoundTrip.h"

#include "kinetra.h"
#include "snapshot/ktSnapshotWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace
{

// ------------------------------------------------------------------------------- the rich world

/// A world with every shape kind (chains and loops with ghost vertices, edges with ghosts),
/// filters, a sensor, a bullet, a kinematic, a sleeping and an inactive body, and every joint
/// kind with motors, limits and springs, including a gear and a mouse joint.
struct RichWorld
{
    // Owns the bodies and joints; the raw pointers below point into it and are good only while it
    // lives.
    std::unique_ptr<ktWorld> world{new ktWorld(ktVec2(0.0f, -10.0f))};
    ktBody* ground = nullptr;
    ktBody* bullet = nullptr;
    // Null once Frame has destroyed the joint at frame 400, hence the checks there.
    ktMouseJoint* mouse = nullptr;

    // Gives the body a single fixture, which the stack in the constructor relies on when it sets
    // the filter through the head of the fixture list.
    ktBody* Dynamic(const ktVec2& at, const ktShape& shape, float density = 1.0f)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = at;
        ktBody* b = world->CreateBody(&bd);
        b->CreateFixture(&shape, density);
        return b;
    }

    // Uses no randomness and a fixed creation order, so two worlds built here and given the same
    // frames run alike. The sub-stepping test depends on that for its twin.
    RichWorld()
    {
        ktBodyDef gd;
        ground = world->CreateBody(&gd);
        ktVec2 loop[] = {ktVec2(-30, 0), ktVec2(30, 0), ktVec2(30, 40), ktVec2(-30, 40)};
        ktChainShape boundary;
        boundary.CreateLoop(loop, 4);
        ground->CreateFixture(&boundary, 0.0f);
        ktVec2 steps[] = {ktVec2(-20, 2), ktVec2(-15, 1), ktVec2(-10, 2), ktVec2(-5, 1)};
        ktChainShape chain;
        chain.CreateChain(steps, 4);
        chain.SetPrevVertex(ktVec2(-25, 3));
        chain.SetNextVertex(ktVec2(0, 3));
        ground->CreateFixture(&chain, 0.0f);
        ktEdgeShape edge;
        edge.Set(ktVec2(5, 1), ktVec2(15, 3));
        edge.m_vertex0.Set(0, 1);
        edge.m_hasVertex0 = true;
        ground->CreateFixture(&edge, 0.0f);

        ktPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        ktCircleShape ball;
        ball.m_radius = 0.4f;
        ktVec2 tri[] = {ktVec2(-0.5f, 0), ktVec2(0.5f, 0), ktVec2(0, 0.8f)};
        ktPolygonShape triangle;
        triangle.Set(tri, 3);

        // A stack, some of it filtered into a group that does not collide with itself.
        for (int i = 0; i < 6; ++i)
        {
            // Odd i makes a box and even i a triangle, each 0.1 further right than the one below,
            // so the stack leans and keeps its contacts busy.
            ktBody* b = Dynamic(ktVec2(-12.0f + 0.1f * i, 3.0f + 1.1f * i), i % 2 ? box : triangle);
            ktFilter filter;
            // Bodies 4 and 5 share group -1 and so ignore each other; the rest stay in group 0,
            // where the category bits decide. Those cycle through 1, 2, 4, 1, 2, 4.
            filter.groupIndex = i >= 4 ? -1 : 0;
            filter.categoryBits = static_cast<uint16_t>(1 << (i % 3));
            b->GetFixtureList()->SetFilterData(filter);
        }
        ktBody* sensorHost = Dynamic(ktVec2(8, 6), ball);
        // A second fixture on the same body: the solid ball and the sensor around it have to come
        // back as two fixtures with different flags.
        ktFixtureDef sensor;
        ktCircleShape zone;
        zone.m_radius = 2.0f;
        sensor.shape = &zone;
        sensor.isSensor = true;
        sensorHost->CreateFixture(&sensor);

        ktBodyDef kd;
        kd.type = kt_kinematicBody;
        kd.position.Set(0, 8);
        kd.angularVelocity = 1.0f;
        ktBody* spinner = world->CreateBody(&kd);
        ktPolygonShape blade;
        blade.SetAsBox(3.0f, 0.2f);
        spinner->CreateFixture(&blade, 0.0f);

        ktBodyDef sleeper;
        sleeper.type = kt_dynamicBody;
        sleeper.position.Set(20, 1.5f);
        // The box hangs asleep with its underside at y = 1, above the ground at 0. If a restored
        // world lost the sleep state, the box would start to fall.
        sleeper.awake = false;
        world->CreateBody(&sleeper)->CreateFixture(&box, 1.0f);
        ktBodyDef inactive;
        inactive.type = kt_dynamicBody;
        inactive.position.Set(25, 10);
        inactive.active = false;
        world->CreateBody(&inactive)->CreateFixture(&ball, 1.0f);

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.bullet = true;
        bd.position.Set(-25, 20);
        // About 161 units per second, or 2.7 units in a step of 1/60 s, against a radius of 0.1:
        // the ball can pass a thin shape within one step, which brings the continuous collision
        // code into the run.
        bd.linearVelocity.Set(150, -60);
        bullet = world->CreateBody(&bd);
        ktCircleShape small;
        small.m_radius = 0.1f;
        bullet->CreateFixture(&small, 5.0f);

        AddJoints(box, ball);
    }

    // Hangs the jointed bodies above the rest. The bodies must stand in their places before the
    // joints are made, because the Initialize calls take anchors from their current positions, and
    // the gear needs its two joints to exist first.
    void AddJoints(const ktPolygonShape& box, const ktCircleShape& ball)
    {
        ktBody* wheelA = Dynamic(ktVec2(-4, 20), ball);
        ktBody* wheelB = Dynamic(ktVec2(-2, 20), ball);
        ktRevoluteJointDef ra;
        ra.Initialize(ground, wheelA, wheelA->GetPosition());
        ra.enableMotor = true;
        ra.motorSpeed = 2.0f;
        ra.maxMotorTorque = 50.0f;
        // The motor turns towards the upper limit, so motor and limit can act on the joint
        // together and both have state to save.
        ra.enableLimit = true;
        ra.lowerAngle = -1.0f;
        ra.upperAngle = 1.5f;
        ktJoint* revolute = world->CreateJoint(&ra);
        ktBody* slider = Dynamic(ktVec2(-2, 24), box);
        ktPrismaticJointDef pd;
        pd.Initialize(ground, slider, slider->GetPosition(), ktVec2(0, 1));
        pd.enableLimit = true;
        pd.lowerTranslation = -2.0f;
        pd.upperTranslation = 1.0f;
        pd.enableMotor = true;
        pd.maxMotorForce = 30.0f;
        pd.motorSpeed = -1.0f;
        ktJoint* prismatic = world->CreateJoint(&pd);
        // The gear refers to two other joints as well as to two bodies, so the snapshot has to
        // restore links between joints. In both of those joints the ground is body A and the
        // moving body is body B.
        ktGearJointDef gd;
        gd.bodyA = wheelA;
        gd.bodyB = slider;
        gd.joint1 = revolute;
        gd.joint2 = prismatic;
        gd.ratio = 2.0f;
        world->CreateJoint(&gd);
        ktRevoluteJointDef rb;
        rb.Initialize(ground, wheelB, wheelB->GetPosition());
        world->CreateJoint(&rb);

        ktBody* a = Dynamic(ktVec2(10, 20), box);
        ktBody* b = Dynamic(ktVec2(12, 20), box);
        ktBody* c = Dynamic(ktVec2(14, 20), ball);
        ktBody* d = Dynamic(ktVec2(16, 20), box);
        ktDistanceJointDef dd;
        dd.Initialize(ground, a, ktVec2(10, 25), a->GetPosition());
        dd.frequencyHz = 3.0f;
        dd.dampingRatio = 0.2f;
        world->CreateJoint(&dd);
        // Bodies a to d form a chain: a hangs from the ground by a spring, the pulley ties a to b,
        // the wheel joint b to c and the weld c to d. An error in one joint's restored state
        // therefore spreads to its neighbours, where the hash can see it.
        ktPulleyJointDef pul;
        pul.Initialize(a, b, ktVec2(10, 30), ktVec2(12, 30), a->GetPosition(), b->GetPosition(),
                       1.5f);
        world->CreateJoint(&pul);
        ktWheelJointDef wd;
        wd.Initialize(b, c, c->GetPosition(), ktVec2(0, 1));
        wd.frequencyHz = 4.0f;
        wd.enableMotor = true;
        wd.motorSpeed = 3.0f;
        wd.maxMotorTorque = 10.0f;
        world->CreateJoint(&wd);
        ktWeldJointDef wel;
        wel.Initialize(c, d, ktVec2(15, 20));
        // A frequency above zero makes the weld a damped spring instead of a rigid one.
        wel.frequencyHz = 5.0f;
        world->CreateJoint(&wel);
        ktFrictionJointDef fd;
        fd.Initialize(ground, d, d->GetPosition());
        fd.maxForce = 5.0f;
        fd.maxTorque = 2.0f;
        world->CreateJoint(&fd);
        ktRopeJointDef rd;
        rd.bodyA = ground;
        rd.bodyB = d;
        // The ground body sits at the origin, so this local anchor is also the world point (18,
        // 26). Body d starts at (16, 20), about 6.3 units away, so the rope is near its limit of 7
        // from the beginning.
        rd.localAnchorA.Set(18, 26);
        rd.maxLength = 7.0f;
        world->CreateJoint(&rd);

        // Pulls the slider that the prismatic joint holds to a vertical line, so a sideways move
        // of the target loads that joint instead of moving the body.
        ktMouseJointDef md;
        md.bodyA = ground;
        md.bodyB = slider;
        md.target = slider->GetPosition();
        md.maxForce = 500.0f;
        mouse = static_cast<ktMouseJoint*>(world->CreateJoint(&md));
    }

    /// One frame of the run: the mouse target wanders, and a friction override and a bomb come
    /// and go.
    void Frame(int f)
    {
        if (mouse)
        {
            // The target swings between x = -5 and x = 1 and climbs 0.01 a frame. From frame 100
            // it is above y = 25, one unit over the slider's start, which is the prismatic joint's
            // upper limit.
            mouse->SetTarget(ktVec2(-2.0f + 3.0f * sinf(0.02f * f), 24.0f + 0.01f * f));
        }
        // Falls between the snapshots at 300 and 900, so the first of these holds a mouse joint
        // and the second does not.
        if (f == 400 && mouse)
        {
            world->DestroyJoint(mouse);
            mouse = nullptr;
        }
        // Runs at frames 10, 60, 110 and so on. The values are set on the contacts and can't be
        // derived again from the fixtures, so the snapshot must carry them: a contact alive since
        // frame 260 reaches the snapshot at 300 with friction 0.05 * (260 % 7) = 0.05.
        if (f % 50 == 10)
        {
            for (ktContact* c = world->GetContactList(); c; c = c->GetNext())
            {
                c->SetFriction(0.05f * static_cast<float>(f % 7));
                c->SetRestitution(0.1f);
            }
        }
        if (f == 200 || f == 700)
        {
            // The old bullet goes and the pointer is set to the new one in the same frame, so it
            // doesn't dangle and the body count stays the same.
            world->DestroyBody(bullet);
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.bullet = true;
            bd.position.Set(25, 30);
            bd.linearVelocity.Set(-120, -80);
            bullet = world->CreateBody(&bd);
            ktCircleShape small;
            small.m_radius = 0.1f;
            bullet->CreateFixture(&small, 5.0f);
        }
        // The same time step and iteration counts as RoundTripPlan's defaults, which the
        // continuations use.
        world->Step(1.0f / 60.0f, 8, 3);
    }
};

/// A label with everything but letters and digits made '_', as a test name.
std::string TestName(const char* label)
{
    std::string name;
    for (const char* c = label; *c != '\0'; ++c)
    {
        // googletest accepts only letters, digits and underscores in parameter names, so "flipped
        // bit" becomes "flipped_bit". Labels that differ only in punctuation would collide. The
        // cast is needed because isalnum is undefined for negative char values.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

std::vector<int> SnapshotFrames()
{
    // Before the first step, in the middle of the mouse drag, and after the drag has ended, for
    // the rich world and the benchmark worlds alike.
    return {0, 300, 900};
}

TEST(SnapshotRoundTrip, EveryShapeAndJointKindContinuesBitForBit)
{
    RichWorld rich;
    // Not the default order, so that a restored world must take it from the snapshot.
    rich.world->SetConstraintOrder(kt_islandOrder);
    RoundTripPlan plan;
    plan.snapshotFrames = SnapshotFrames();
    plan.lastFrame = 900;
    plan.continuation = RoundTripContinuation();
    // The inputs run on the original between the round trips. The continuations only step,
    // creating and destroying nothing, so rich.mouse and rich.bullet still point at live objects
    // after a rollback.
    EXPECT_TRUE(CheckRoundTrips(rich.world.get(), plan, [&](int f) { rich.Frame(f); }));
}

// Byte 20 of the payload is the world's "step complete" flag (the format is fixed: flags 4,
// gravity 8, sleep 1, inverse step 4, warm starting, continuous, sub-stepping 1 each).
bool PassUnfinished(const std::vector<uint8_t>& bytes)
{
    // The fields before the flag take 4 + 8 + 1 + 4 + 1 + 1 + 1 = 20 bytes. If a field is added or
    // widened ahead of it, this offset must move too.
    return bytes[ktSnapshot::e_headerSize + 20] == 0;
}

TEST(SnapshotRoundTrip, AnUnfinishedSubSteppedPassContinuesBitForBit)
{
    RichWorld rich;
    rich.world->SetSubStepping(true);
    RoundTripPlan plan;
    plan.continuation = RoundTripContinuation();
    // The frames where the pass is unfinished, found by running a twin world.
    RichWorld twin;
    twin.world->SetSubStepping(true);
    // Looks at the twin before frame f is run, the same moment at which CheckRoundTrips takes its
    // snapshot f. Three frames are enough, and the search gives up after 400.
    for (int f = 0; f < 400 && plan.snapshotFrames.size() < 3; ++f)
    {
        if (PassUnfinished(SaveBytes(twin.world.get())))
        {
            plan.snapshotFrames.push_back(f);
        }
        twin.Frame(f);
    }
    // Without a frame found, the test would check nothing, and back() below would be called on an
    // empty vector.
    ASSERT_FALSE(plan.snapshotFrames.empty()) << "no frame ends inside a sub-stepped pass";
    plan.lastFrame = plan.snapshotFrames.back();
    EXPECT_TRUE(CheckRoundTrips(rich.world.get(), plan, [&](int f) { rich.Frame(f); }));
}

TEST(SnapshotRoundTrip, SleepTimersCarryOver)
{
    // Boxes settle on the ground and fall asleep about half a second after they stop: snapshots
    // taken while their timers run must put them to sleep on the same frame.
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef gd;
    ktEdgeShape floor;
    floor.Set(ktVec2(-20, 0), ktVec2(20, 0));
    world.CreateBody(&gd)->CreateFixture(&floor, 0.0f);
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 5; ++i)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        // The undersides start 0.1, 0.6, 1.1, 1.6 and 2.1 above the floor, so the boxes land at
        // different times. The first lands after about 9 frames, and the last is still falling at
        // frame 30, so the snapshots meet sleep timers at different stages.
        bd.position.Set(-8.0f + 4.0f * i, 0.6f + 0.5f * i);
        world.CreateBody(&bd)->CreateFixture(&box, 1.0f);
    }
    RoundTripPlan plan;
    plan.snapshotFrames = {10, 20, 30};
    plan.lastFrame = 30;
    // Two seconds, fixed for both builds: enough for boxes to come to rest and fall asleep inside
    // the compared frames.
    plan.continuation = 120;
    EXPECT_TRUE(CheckRoundTrips(&world, plan, [&](int) { world.Step(1.0f / 60.0f, 8, 3); }));
    auto asleep = [&]
    {
        int count = 0;
        for (ktBody* b = world.GetBodyList(); b; b = b->GetNext())
        {
            count += b->GetType() == kt_dynamicBody && !b->IsAwake() ? 1 : 0;
        }
        return count;
    };
    // The last snapshot is of boxes still awake that sleep within the continuation.
    EXPECT_EQ(asleep(), 0);
    // CheckRoundTrips has rolled the world back to frame 30, so these steps replay the last
    // continuation and show that it really contained boxes falling asleep.
    for (int f = 0; f < plan.continuation; ++f)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    EXPECT_GT(asleep(), 0);
}

// ---------------------------------------------------------------------------- benchmark worlds

class BenchRoundTrip : public ::testing::TestWithParam<HashCase>
{
};

// Applies the bombs and the drag through handles that live outside the frame function. They
// survive the round trips because a rollback keeps the addresses of bodies and joints.
TEST_P(BenchRoundTrip, BombsAndADragContinueBitForBit)
{
    std::unique_ptr<ktWorld> world = BuildBenchWorld(GetParam().desc, GetParam().sleeping);
#ifndef NDEBUG
    // Hundreds of bodies cost minutes in the instrumented debug build; the optimised build runs
    // every world, and the smaller ones here cover the same code.
    if (world->GetBodyCount() > 500)
    {
        GTEST_SKIP() << world->GetBodyCount() << " bodies: run by the optimised build";
    }
#endif
    // A body of the test's own for the mouse joint's other end, so nothing is assumed about which
    // bodies a benchmark world contains.
    ktBodyDef anchor;
    ktBody* ground = world->CreateBody(&anchor);
    ktMouseJoint* drag = nullptr;
    ktBody* bomb = nullptr;
    auto frame = [&](int f)
    {
        // The second bomb replaces the first 50 frames before the last snapshot, so that snapshot
        // catches a world recently disturbed. The x position depends on f: -4.8 at frame 20 and
        // 3.5 at frame 850.
        if (f == 20 || f == 850)
        {
            if (bomb)
            {
                world->DestroyBody(bomb);
            }
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.bullet = true;
            bd.position.Set(-5.0f + 0.01f * f, 40.0f);
            bd.linearVelocity.Set(10.0f, -60.0f);
            bomb = world->CreateBody(&bd);
            ktCircleShape shape;
            shape.m_radius = 0.3f;
            bomb->CreateFixture(&shape, 20.0f);
        }
        if (f == 100)
        {
            // The oldest dynamic body: the last in the list.
            ktBody* target = nullptr;
            for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
            {
                // Keeps overwriting, so the last dynamic body in the list wins. The bomb of frame
                // 20 is already there, so at least one dynamic body is found and target isn't
                // null.
                target = b->GetType() == kt_dynamicBody ? b : target;
            }
            ktMouseJointDef md;
            md.bodyA = ground;
            md.bodyB = target;
            md.target = target->GetWorldCenter();
            // Scaled by mass, so the drag can accelerate a light and a heavy body equally, by up
            // to 1000 units per second squared.
            md.maxForce = 1000.0f * target->GetMass();
            drag = static_cast<ktMouseJoint*>(world->CreateJoint(&md));
        }
        if (drag)
        {
            // The position accumulates in the joint itself, so after a round trip the drag goes on
            // from whatever target the rollback restored.
            drag->SetTarget(drag->GetTarget() + ktVec2(0.01f, 0.005f));
        }
        if (f == 600)
        {
            world->DestroyJoint(drag);
            drag = nullptr;
        }
        StepBenchWorld(world.get());
    };
    RoundTripPlan plan;
    plan.snapshotFrames = SnapshotFrames();
    plan.lastFrame = 900;
    plan.continuation = RoundTripContinuation();
    // The continuations call Step directly and not StepBenchWorld, so the plan must carry the
    // benchmark's own constants in place of its defaults.
    plan.velocityIterations = kBenchVelocityIterations;
    plan.positionIterations = kBenchPositionIterations;
    plan.dt = kBenchTimeStep;
    EXPECT_TRUE(CheckRoundTrips(world.get(), plan, frame));
}

INSTANTIATE_TEST_SUITE_P(Worlds, BenchRoundTrip, ::testing::ValuesIn(HashCases(AllBenchWorlds())),
                         [](const ::testing::TestParamInfo<HashCase>& info)
                         { return TestName(info.param.label.c_str()); });

// ----------------------------------------------------------------------------- refusals

/// Recomputes the header's size and checksum over the payload, so that a deliberate change
/// reaches the checks behind the checksum.
void Reseal(std::vector<uint8_t>* bytes)
{
    // Too short to hold the two header fields; writing them would run past the end. The truncation
    // test relies on this for its shortest cuts.
    if (bytes->size() < ktSnapshot::e_headerSize)
    {
        return;
    }
    uint64_t size = bytes->size() - ktSnapshot::e_headerSize;
    uint64_t hash = ktSnapshotChecksum(bytes->data() + ktSnapshot::e_headerSize, size);
    // Least significant byte first: the payload size goes to bytes 8 to 15 and the checksum to
    // bytes 16 to 23, the end of the 24-byte header. A size of 0x0102 puts 0x02 at byte 8 and 0x01
    // at byte 9.
    for (int i = 0; i < 8; ++i)
    {
        (*bytes)[8 + i] = static_cast<uint8_t>(size >> (8 * i));
        (*bytes)[16 + i] = static_cast<uint8_t>(hash >> (8 * i));
    }
}

// Overwrites four bytes in the format's little-endian order. It doesn't check the range, so at + 4
// must not exceed the size.
void PutU32(std::vector<uint8_t>* bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
    {
        (*bytes)[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

/// A small world in mid-contact, stepped a little.
std::vector<uint8_t> SmallSnapshot(RichWorld* rich)
{
    // Starts from frame 0, so the world must be freshly built. After 60 frames the mouse joint and
    // the first bullet are still there, and the contacts of frame 10 have had their friction
    // overridden.
    for (int f = 0; f < 60; ++f)
    {
        rich->Frame(f);
    }
    return SaveBytes(rich->world.get());
}

// One way to damage a good snapshot, with the words that show the intended check refused it and
// not some other one.
struct Corruption
{
    const char* name;
    std::function<void(std::vector<uint8_t>*)> apply;
    const char* message; ///< a part of the refusal's message
};

// Offsets in the payload: the body count follows the 22 bytes of settings; the first body's
// kind follows it, then its flags; its pose starts 9 bytes in.
constexpr size_t k_payload = ktSnapshot::e_headerSize;
constexpr size_t k_bodyCount = k_payload + 22;
// The pose's 9 bytes count from the body count: 4 for the count, 1 for the kind and 4 for the
// flags. From here that is k_firstBody + 5.
constexpr size_t k_firstBody = k_bodyCount + 4;

// The entries up to "flipped bit" leave the header as it is and must be caught by the header, size
// or checksum tests. The later ones are resealed, so the checksum matches and the reader of the
// records has to find the damage.
const Corruption k_corruptions[] = {
    {"empty", [](std::vector<uint8_t>* b) { b->clear(); }, "fewer than the 24-byte header"},
    {"magic", [](std::vector<uint8_t>* b) { (*b)[0] = 'X'; }, "does not start with"},
    {"version", [](std::vector<uint8_t>* b) { PutU32(b, 4, 1); }, "format version 1"},
    {"truncated", [](std::vector<uint8_t>* b) { b->resize(b->size() - 7); }, "truncated"},
    {"trailing", [](std::vector<uint8_t>* b) { b->push_back(0); }, "trailing data"},
    {"flipped bit", [](std::vector<uint8_t>* b) { (*b)[b->size() / 2] ^= 0x10; }, "checksum"},
    {"gravity NaN",
     [](std::vector<uint8_t>* b)
     {
         // Gravity's x follows the 4 bytes of flags; the pattern is a quiet NaN.
         PutU32(b, k_payload + 4, 0x7fc00000u);
         Reseal(b);
     },
     "non-finite"},
    {"body count",
     [](std::vector<uint8_t>* b)
     {
         // The largest positive 32-bit count, far more bodies than the remaining bytes could
         // describe.
         PutU32(b, k_bodyCount, 0x7fffffffu);
         Reseal(b);
     },
     "cannot fit"},
    {"negative count",
     [](std::vector<uint8_t>* b)
     {
         // Read as a signed 32-bit number this is -256.
         PutU32(b, k_bodyCount, 0xffffff00u);
         Reseal(b);
     },
     "negative"},
    {"body kind",
     [](std::vector<uint8_t>* b)
     {
         (*b)[k_firstBody] = 9;
         Reseal(b);
     },
     "kinds"},
    {"body flags",
     [](std::vector<uint8_t>* b)
     {
         PutU32(b, k_firstBody + 1, 0x8000u);
         Reseal(b);
     },
     "flag bits"},
    {"infinite pose",
     [](std::vector<uint8_t>* b)
     {
         // Positive infinity in the first float of the pose.
         PutU32(b, k_firstBody + 5, 0x7f800000u);
         Reseal(b);
     },
     "non-finite"},
    {"cut and resealed",
     [](std::vector<uint8_t>* b)
     {
         // The header agrees with the shortened payload, so the missing bytes show only when the
         // records run out.
         b->resize(b->size() - 40);
         Reseal(b);
     },
     "truncated"},
    {"extended and resealed",
     [](std::vector<uint8_t>* b)
     {
         // The records themselves are whole; the eight zero bytes left behind them are the error.
         b->insert(b->end(), 8, 0);
         Reseal(b);
     },
     "after the last record"},
};

class SnapshotRefusal : public ::testing::TestWithParam<Corruption>
{
};

// The snapshot is taken from the very world it is rolled back into, so the structures match and
// the corruption is the one reason to refuse. Comparing saved bytes before and after shows that no
// field was changed before the refusal.
TEST_P(SnapshotRefusal, LoadAndRollbackRefuseAndLeaveTheWorldUntouched)
{
    RichWorld rich;
    std::vector<uint8_t> bytes = SmallSnapshot(&rich);
    GetParam().apply(&bytes);
    const std::vector<uint8_t> before = SaveBytes(rich.world.get());

    std::string error;
    EXPECT_FALSE(
        ktSnapshot::Rollback(rich.world.get(), bytes.data(), bytes.size(), nullptr, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(SaveBytes(rich.world.get()), before);

    ktWorld empty(ktVec2(0.0f, -10.0f));
    const std::vector<uint8_t> emptyBefore = SaveBytes(&empty);
    // Cleared so that Rollback's message can't satisfy the check on Load.
    error.clear();
    EXPECT_FALSE(ktSnapshot::Load(&empty, bytes.data(), bytes.size(), nullptr, &error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(SaveBytes(&empty), emptyBefore);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SnapshotRefusal, ::testing::ValuesIn(k_corruptions),
                         [](const ::testing::TestParamInfo<Corruption>& info)
                         { return TestName(info.param.name); });

TEST(SnapshotFormat, TheChecksumIsEightInterleavedFnv1aLanes)
{
    // Computed by hand from the definition: bytes 0..9, lane k takes bytes k and k + 8.
    std::vector<uint8_t> bytes;
    for (uint8_t i = 0; i < 10; ++i)
    {
        bytes.push_back(i);
    }
    const uint64_t basis = 0xcbf29ce484222325ull;
    const uint64_t prime = 0x100000001b3ull;
    uint64_t lanes[8];
    for (int k = 0; k < 8; ++k)
    {
        // Byte k has the value k, so each lane's first step mixes in its own number. Bytes 8 and 9
        // then wrap round to lanes 0 and 1, and lanes 2 to 7 have taken one byte apiece.
        lanes[k] = (basis ^ static_cast<uint64_t>(k)) * prime;
    }
    lanes[0] = (lanes[0] ^ 8u) * prime;
    lanes[1] = (lanes[1] ^ 9u) * prime;
    uint64_t hash = basis;
    for (uint64_t lane : lanes)
    {
        // The eight lanes are folded into one hash as 64 more bytes, each lane from its least
        // significant byte, so the result doesn't depend on the host's byte order.
        for (int b = 0; b < 8; ++b)
        {
            hash = (hash ^ ((lane >> (8 * b)) & 0xffu)) * prime;
        }
    }
    EXPECT_EQ(ktSnapshotChecksum(bytes.data(), bytes.size()), hash);
    bytes[3] ^= 1;
    EXPECT_NE(ktSnapshotChecksum(bytes.data(), bytes.size()), hash);
}

TEST(SnapshotFormat, FieldsAreLittleEndianWhateverTheHost)
{
    std::vector<uint8_t> bytes;
    ktSnapshotWriter out(&bytes);
    out.U32(0x11223344u);
    float half = 0.5f; // 0x3f000000
    out.Field(half);
    // ASSERT, because the comparison below reads eight bytes.
    ASSERT_EQ(out.GetSize(), 8u);
    const uint8_t expected[] = {0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x00, 0x3f};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 8), 0);
}

TEST(SnapshotRefusal, EveryTruncationIsRefused)
{
    RichWorld rich;
    std::vector<uint8_t> bytes = SmallSnapshot(&rich);
    // The stride grows with the size: each length up to 64 is tried, then every second one, and at
    // 6400 bytes the step is 101. The short cuts through header and settings are covered densely
    // without a load for each length of the whole snapshot.
    for (size_t size = 0; size < bytes.size(); size += 1 + size / 64)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
        // From 24 bytes on, size and checksum match the cut, so the refusal has to come from the
        // record reader. Shorter cuts stay as they are and fail on the incomplete header.
        Reseal(&cut);
        ktWorld empty(ktVec2(0.0f, 0.0f));
        std::string error;
        EXPECT_FALSE(ktSnapshot::Load(&empty, cut.data(), cut.size(), nullptr, &error)) << size;
        EXPECT_FALSE(error.empty());
        // A load that fails halfway must not leave behind the bodies it had already read.
        EXPECT_EQ(empty.GetBodyCount(), 0);
    }
}

TEST(SnapshotRefusal, RandomResealedDamageIsRefusedOrLoadsAWorldThatSteps)
{
    // Whatever a damaged snapshot says, loading never crashes and never reads out of bounds
    // (the sanitizer build watches), and what it accepts can be stepped.
    RichWorld rich;
    const std::vector<uint8_t> bytes = SmallSnapshot(&rich);
    // A fixed seed, and a generator whose sequence the C++ standard defines, so a failing trial
    // can be repeated.
    std::mt19937 random(7);
    int accepted = 0;
    for (int trial = 0; trial < 400; ++trial)
    {
        std::vector<uint8_t> damaged = bytes;
        for (int k = 0; k < 1 + trial % 3; ++k)
        {
            // k_payload equals the header size, so the position falls anywhere in the payload and
            // the header is left to Reseal. One to three bytes are hit, depending on the trial.
            size_t at = ktSnapshot::e_headerSize + random() % (damaged.size() - k_payload);
            damaged[at] = static_cast<uint8_t>(random());
        }
        // Otherwise the checksum would refuse nearly all of the damage and the record checks would
        // hardly be reached.
        Reseal(&damaged);
        ktWorld world(ktVec2(0.0f, -10.0f));
        std::string error;
        if (ktSnapshot::Load(&world, damaged.data(), damaged.size(), nullptr, &error))
        {
            ++accepted;
            for (int f = 0; f < 5; ++f)
            {
                world.Step(1.0f / 60.0f, 8, 3);
            }
        }
        else
        {
            EXPECT_FALSE(error.empty());
        }
    }
    // Many single bytes are plain values (a velocity's low bits): some damage must load.
    EXPECT_GT(accepted, 0);
}

TEST(SnapshotRefusal, RollbackRefusesAnotherStructureAndLoadANonEmptyWorld)
{
    RichWorld rich;
    std::vector<uint8_t> bytes = SmallSnapshot(&rich);
    std::string error;

    // One body more.
    ktBodyDef bd;
    ktBody* extra = rich.world->CreateBody(&bd);
    std::vector<uint8_t> before = SaveBytes(rich.world.get());
    EXPECT_FALSE(
        ktSnapshot::Rollback(rich.world.get(), bytes.data(), bytes.size(), nullptr, &error));
    EXPECT_NE(error.find("structure differs"), std::string::npos) << error;
    EXPECT_NE(error.find("bodies"), std::string::npos) << error;
    EXPECT_EQ(SaveBytes(rich.world.get()), before);
    // Restores the old body count, so that the next refusal can come from the fixture and not from
    // the bodies.
    rich.world->DestroyBody(extra);

    // A fixture of another kind on the ground.
    ktFixture* oldest = rich.ground->GetFixtureList();
    // The ground has two chains and an edge. Replacing one of them with a circle keeps the count
    // at three but leaves a kind the snapshot doesn't have, wherever the circle lands in the list.
    rich.ground->DestroyFixture(oldest);
    ktCircleShape circle;
    circle.m_radius = 1.0f;
    rich.ground->CreateFixture(&circle, 0.0f);
    before = SaveBytes(rich.world.get());
    EXPECT_FALSE(
        ktSnapshot::Rollback(rich.world.get(), bytes.data(), bytes.size(), nullptr, &error));
    EXPECT_NE(error.find("fixture"), std::string::npos) << error;
    EXPECT_EQ(SaveBytes(rich.world.get()), before);

    // The world still has its bodies, and Load accepts only an empty one.
    EXPECT_FALSE(ktSnapshot::Load(rich.world.get(), bytes.data(), bytes.size(), nullptr, &error));
    EXPECT_NE(error.find("empty world"), std::string::npos) << error;
    EXPECT_EQ(SaveBytes(rich.world.get()), before);
}

TEST(SnapshotRefusal, RollbackRefusesJointsBetweenOtherBodies)
{
    RichWorld rich;
    std::vector<uint8_t> bytes = SmallSnapshot(&rich);
    ktJoint* rope = rich.world->GetJointList();
    while (rope && rope->GetType() != e_ropeJoint)
    {
        rope = rope->GetNext();
    }
    ASSERT_NE(rope, nullptr);
    ktRopeJointDef rd;
    // The rope ran from the ground to this body; the new one runs from it to the bullet, so the
    // number of joints and of ropes is unchanged. The body is read before DestroyJoint, after
    // which rope must not be used.
    rd.bodyA = rope->GetBodyB();
    rd.bodyB = rich.bullet;
    rd.maxLength = 3.0f;
    rich.world->DestroyJoint(rope);
    rich.world->CreateJoint(&rd);
    std::string error;
    EXPECT_FALSE(
        ktSnapshot::Rollback(rich.world.get(), bytes.data(), bytes.size(), nullptr, &error));
    EXPECT_NE(error.find("joint"), std::string::npos) << error;
}

// ----------------------------------------------------------------------------------- user data

/// Maps user data to indices of a table and back.
class TableMapping : public ktSnapshotUserData
{
public:
    // Borrows the table, which must outlive the mapping and must not grow while objects hold
    // pointers into it.
    explicit TableMapping(std::vector<int>* table) : m_table(table) {}

    uint64_t Index(void* data) const
    {
        // Shifted by one so that 0 can mean null: &table[0] becomes 1 and &table[2] becomes 3. A
        // non-null pointer must point into the table, or the subtraction is undefined.
        return data ? static_cast<uint64_t>(static_cast<int*>(data) - m_table->data()) + 1 : 0;
    }
    // The inverse of Index: 3 gives &table[2] and 0 gives null. The value isn't checked against
    // the table's size.
    void* Data(uint64_t value) const { return value ? m_table->data() + (value - 1) : nullptr; }

    uint64_t EncodeBody(const ktBody* b) override { return Index(b->GetUserData()); }
    uint64_t EncodeFixture(const ktFixture* f) override { return Index(f->GetUserData()); }
    uint64_t EncodeJoint(const ktJoint* j) override { return Index(j->GetUserData()); }
    void* DecodeBody(uint64_t v, const ktBody*) override { return Data(v); }
    void* DecodeFixture(uint64_t v, const ktFixture*) override { return Data(v); }
    void* DecodeJoint(uint64_t v, const ktJoint*) override { return Data(v); }

private:
    std::vector<int>* m_table;
};

TEST(SnapshotUserData, GoesThroughTheMappingBothWays)
{
    RichWorld rich;
    std::vector<int> table(3 * 64);
    int next = 0;
    for (ktBody* b = rich.world->GetBodyList(); b; b = b->GetNext())
    {
        // Each object gets a slot of its own, so user data swapped between two objects would show.
        // The 19 bodies, their first fixtures and the 11 joints use 19 + 19 + 11 = 49 of the 192
        // slots.
        b->SetUserData(&table[static_cast<size_t>(next++)]);
        if (b->GetFixtureList())
        {
            b->GetFixtureList()->SetUserData(&table[static_cast<size_t>(next++)]);
        }
    }
    for (ktJoint* j = rich.world->GetJointList(); j; j = j->GetNext())
    {
        j->SetUserData(&table[static_cast<size_t>(next++)]);
    }
    ASSERT_LT(next, 3 * 64);

    TableMapping mapping(&table);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ktSnapshot::Save(rich.world.get(), &bytes, &mapping));
    ktWorld loaded(ktVec2(0.0f, 0.0f));
    ASSERT_TRUE(ktSnapshot::Load(&loaded, bytes.data(), bytes.size(), &mapping));
    const ktBody* a = rich.world->GetBodyList();
    // Walks both lists in step, which relies on Load rebuilding them in the original order.
    for (const ktBody* b = loaded.GetBodyList(); b; b = b->GetNext(), a = a->GetNext())
    {
        EXPECT_EQ(b->GetUserData(), a->GetUserData());
        if (b->GetFixtureList())
        {
            EXPECT_EQ(b->GetFixtureList()->GetUserData(), a->GetFixtureList()->GetUserData());
        }
    }
    const ktJoint* ja = rich.world->GetJointList();
    for (const ktJoint* j = loaded.GetJointList(); j; j = j->GetNext(), ja = ja->GetNext())
    {
        EXPECT_EQ(j->GetUserData(), ja->GetUserData());
    }

    // Without a mapping Load leaves user data null and Rollback leaves it as it is.
    ktWorld bare(ktVec2(0.0f, 0.0f));
    ASSERT_TRUE(ktSnapshot::Load(&bare, bytes.data(), bytes.size()));
    EXPECT_EQ(bare.GetBodyList()->GetUserData(), nullptr);
    // The first body was given &table[0], so this is not null, and the check below can tell data
    // left alone from data cleared.
    void* kept = rich.world->GetBodyList()->GetUserData();
    ASSERT_TRUE(ktSnapshot::Rollback(rich.world.get(), bytes.data(), bytes.size()));
    EXPECT_EQ(rich.world->GetBodyList()->GetUserData(), kept);
}

// Code outside the world holds pointers to its objects, as RichWorld does with bullet and mouse,
// so a rollback has to write into the existing objects instead of recreating them.
TEST(SnapshotRollback, KeepsEveryObjectsAddress)
{
    RichWorld rich;
    std::vector<uint8_t> bytes = SmallSnapshot(&rich);
    // Bodies with their fixtures and shapes, then joints. The check after the rollback walks in
    // the same order, so a changed list order fails it as well.
    std::vector<const void*> objects;
    for (ktBody* b = rich.world->GetBodyList(); b; b = b->GetNext())
    {
        objects.push_back(b);
        for (ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            objects.push_back(f);
            objects.push_back(f->GetShape());
        }
    }
    for (ktJoint* j = rich.world->GetJointList(); j; j = j->GetNext())
    {
        objects.push_back(j);
    }
    for (int f = 60; f < 120; ++f)
    {
        // Steps the world directly and not through Frame: poses and contacts move away from the
        // snapshot while no body or joint is created or destroyed.
        rich.world->Step(1.0f / 60.0f, 8, 3);
    }
    ASSERT_TRUE(ktSnapshot::Rollback(rich.world.get(), bytes.data(), bytes.size()));
    size_t i = 0;
    for (ktBody* b = rich.world->GetBodyList(); b; b = b->GetNext())
    {
        EXPECT_EQ(objects[i++], b);
        for (ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            EXPECT_EQ(objects[i++], f);
            EXPECT_EQ(objects[i++], f->GetShape());
        }
    }
    for (ktJoint* j = rich.world->GetJointList(); j; j = j->GetNext())
    {
        EXPECT_EQ(objects[i++], j);
    }
    EXPECT_EQ(SaveBytes(rich.world.get()), bytes);
}

} // namespace
