// Contacts: the registry of contact classes, material mixing, and Update with its events, sensor
// handling, per-update resets and warm-start carry-over.
#include "ContactTestWorld.h"

#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "dynamics/contacts/ktChainAndCircleContact.h"
#include "dynamics/contacts/ktChainAndPolygonContact.h"
#include "dynamics/contacts/ktCircleContact.h"
#include "dynamics/contacts/ktEdgeAndCircleContact.h"
#include "dynamics/contacts/ktEdgeAndPolygonContact.h"
#include "dynamics/contacts/ktPolygonAndCircleContact.h"
#include "dynamics/contacts/ktPolygonContact.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// ------------------------------------------------------------------------------------- registry

// A contact's class is the collision routine the registry gave it.
template <typename T> bool Is(const ktContact* c)
{
    return c->GetCollideFcn() == &T::Collide;
}

// One fixture of every shape kind, each on its own static body.
struct ShapeZoo
{
    ShapeZoo() : world(ktVec2(0.0f, 0.0f))
    {
        ktCircleShape circle;
        circle.m_radius = 0.5f;
        ktEdgeShape edge;
        edge.Set(ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f));
        ktPolygonShape polygon;
        polygon.SetAsBox(0.5f, 0.5f);
        ktChainShape chain;
        ktVec2 points[3] = {ktVec2(-1.0f, 0.0f), ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f)};
        chain.CreateChain(points, 3);

        const ktShape* shapes[ktShape::e_typeCount] = {&circle, &edge, &polygon, &chain};
        for (int kind = 0; kind < ktShape::e_typeCount; ++kind)
        {
            for (int copy = 0; copy < 2; ++copy)
            {
                ktBodyDef bd;
                ktBody* body = world.CreateBody(&bd);
                fixtures[kind][copy] = body->CreateFixture(shapes[kind], 0.0f);
            }
        }
    }

    ktWorld world;
    ktFixture* fixtures[ktShape::e_typeCount][2];
};

struct RegistryCase
{
    ktShape::Type kindA;
    ktShape::Type kindB;
    bool (*isExpectedClass)(const ktContact*); // null: no contact class for the pair
    bool swapped;                              // fixture B of the call becomes fixture A
};

const ktShape::Type C = ktShape::e_circle;
const ktShape::Type E = ktShape::e_edge;
const ktShape::Type P = ktShape::e_polygon;
const ktShape::Type H = ktShape::e_chain;

const RegistryCase kRegistryCases[] = {
    {C, C, Is<ktCircleContact>, false},           {C, E, Is<ktEdgeAndCircleContact>, true},
    {C, P, Is<ktPolygonAndCircleContact>, true},  {C, H, Is<ktChainAndCircleContact>, true},
    {E, C, Is<ktEdgeAndCircleContact>, false},    {E, E, nullptr, false},
    {E, P, Is<ktEdgeAndPolygonContact>, false},   {E, H, nullptr, false},
    {P, C, Is<ktPolygonAndCircleContact>, false}, {P, E, Is<ktEdgeAndPolygonContact>, true},
    {P, P, Is<ktPolygonContact>, false},          {P, H, Is<ktChainAndPolygonContact>, true},
    {H, C, Is<ktChainAndCircleContact>, false},   {H, E, nullptr, false},
    {H, P, Is<ktChainAndPolygonContact>, false},  {H, H, nullptr, false},
};

TEST(ContactRegistry, EveryKindPairGetsItsClassWithTheRegisteringKindAsFixtureA)
{
    ShapeZoo zoo;
    ktBlockAllocator allocator;

    for (const RegistryCase& rc : kRegistryCases)
    {
        SCOPED_TRACE(testing::Message() << "kinds " << rc.kindA << ", " << rc.kindB);
        ktFixture* fixtureA = zoo.fixtures[rc.kindA][0];
        ktFixture* fixtureB = zoo.fixtures[rc.kindB][1];
        // The second segment of a chain; every other shape has only child 0.
        int indexA = rc.kindA == H ? 1 : 0;
        int indexB = rc.kindB == H ? 1 : 0;

        ktContact* c = ktContact::Create(fixtureA, indexA, fixtureB, indexB, &allocator);
        if (rc.isExpectedClass == nullptr)
        {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(rc.isExpectedClass(c));

        ktFixture* expectedA = rc.swapped ? fixtureB : fixtureA;
        ktFixture* expectedB = rc.swapped ? fixtureA : fixtureB;
        EXPECT_EQ(c->GetFixtureA(), expectedA);
        EXPECT_EQ(c->GetFixtureB(), expectedB);
        EXPECT_EQ(c->GetChildIndexA(), rc.swapped ? indexB : indexA);
        EXPECT_EQ(c->GetChildIndexB(), rc.swapped ? indexA : indexB);

        // A fresh contact: enabled, not touching, no points.
        EXPECT_TRUE(c->IsEnabled());
        EXPECT_FALSE(c->IsTouching());
        EXPECT_EQ(c->GetManifold()->pointCount, 0);
        EXPECT_EQ(c->GetTangentSpeed(), 0.0f);

        ktContact::Destroy(c, &allocator);
    }
}

// Recycled blocks prove that Destroy returned each contact with its class's size: the next
// contact of the same class reuses the freed block.
TEST(ContactRegistry, DestroyReturnsTheBlockForReuse)
{
    ShapeZoo zoo;
    ktBlockAllocator allocator;
    ktFixture* a = zoo.fixtures[P][0];
    ktFixture* b = zoo.fixtures[C][1];

    ktContact* first = ktContact::Create(a, 0, b, 0, &allocator);
    ktContact::Destroy(first, &allocator);
    ktContact* second = ktContact::Create(b, 0, a, 0, &allocator);
    EXPECT_EQ(second, first);
    ktContact::Destroy(second, &allocator);
}

// Only a contact that can tunnel carries the continuous pass's state, after its record in a
// larger block. Two contacts made one after the other get neighbouring blocks, so a state written
// past a block too small for it would land in the next contact; and Destroy must return each block
// to the class it came from, where the next request of that size finds it.
TEST(ContactRegistry, OnlyTunnelingPairsGetTheContinuousStateInTheirBlock)
{
    ContactTestWorld t(ktVec2(0.0f, 0.0f));
    ktFixture* ground = t.groundFixture;
    ktFixture* a = t.AddBall(ktVec2(-2.0f, 2.0f))->GetFixtureList();
    ktFixture* b = t.AddBall(ktVec2(2.0f, 2.0f))->GetFixtureList();
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.bullet = true;
    ktCircleShape shot;
    shot.m_radius = 0.2f;
    ktFixture* bullet = t.world.CreateBody(&bd)->CreateFixture(&shot, 1.0f);
    struct Case
    {
        ktFixture* fixtureA;
        ktFixture* fixtureB;
        bool candidate;
    };
    const Case cases[] = {{a, b, false}, {ground, a, true}, {b, ground, true}, {a, bullet, true}};
    const int candidateSize = static_cast<int>(sizeof(ktContact) + sizeof(ktContactTOI));
    for (const Case& cc : cases)
    {
        SCOPED_TRACE(testing::Message() << "candidate " << cc.candidate);
        ktBlockAllocator allocator;
        ktContact* first = ktContact::Create(cc.fixtureA, 0, cc.fixtureB, 0, &allocator);
        ktContact* second = ktContact::Create(cc.fixtureA, 0, cc.fixtureB, 0, &allocator);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_EQ((first->m_flags & ktContact::e_toiCandidateFlag) != 0, cc.candidate);
        ASSERT_EQ((second->m_flags & ktContact::e_toiCandidateFlag) != 0, cc.candidate);
        if (cc.candidate)
        {
            // The reset state, then a state that fills every byte of it.
            EXPECT_EQ(first->TOI().prev, nullptr);
            EXPECT_EQ(first->TOI().next, nullptr);
            EXPECT_EQ(first->TOI().count, 0);
            EXPECT_EQ(first->TOI().toi, 1.0f);
            first->TOI() = {first, first, -1, -1.0f};
        }
        const ktFixture* fixtureA = second->GetFixtureA();
        EXPECT_TRUE(fixtureA == cc.fixtureA || fixtureA == cc.fixtureB);
        EXPECT_EQ(second->m_prev, nullptr);
        EXPECT_EQ(second->m_next, nullptr);
        EXPECT_EQ(second->m_nodeA.contact, nullptr);
        EXPECT_EQ(second->GetManifold()->pointCount, 0);
        EXPECT_EQ(second->GetFriction(),
                  ktMixFriction(cc.fixtureA->GetFriction(), cc.fixtureB->GetFriction()));

        ktContact::Destroy(second, &allocator);
        ktContact::Destroy(first, &allocator);
        const int size = cc.candidate ? candidateSize : static_cast<int>(sizeof(ktContact));
        void* reused = allocator.Allocate(size);
        EXPECT_EQ(reused, first);
        void* next = allocator.Allocate(size);
        EXPECT_EQ(next, second);
        allocator.Free(next, size);
        allocator.Free(reused, size);
    }
}

// ------------------------------------------------------------------------------------- mixing

TEST(ContactMixing, FrictionIsTheGeometricMeanAndRestitutionTheMaximum)
{
    struct Case
    {
        float frictionA, frictionB, friction;
        float restitutionA, restitutionB, restitution;
    };
    const Case cases[] = {
        {0.4f, 0.9f, 0.6f, 0.2f, 0.8f, 0.8f},
        {0.0f, 0.7f, 0.0f, 0.5f, 0.0f, 0.5f},
        {0.25f, 0.25f, 0.25f, 0.3f, 0.3f, 0.3f},
        {1.0f, 0.01f, 0.1f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& mc : cases)
    {
        EXPECT_NEAR(ktMixFriction(mc.frictionA, mc.frictionB), mc.friction, 1e-6f);
        EXPECT_EQ(ktMixRestitution(mc.restitutionA, mc.restitutionB), mc.restitution);

        ContactTestWorld t(ktVec2(0.0f, 0.0f));
        t.groundFixture->SetFriction(mc.frictionA);
        t.groundFixture->SetRestitution(mc.restitutionA);
        ktBody* ball = t.AddBall(ktVec2(0.0f, 0.4f), 0.5f, mc.frictionB, mc.restitutionB);
        t.world.Step(0.0f, 8, 3);
        ktContact* c = ContactTestWorld::ContactBetween(ball, t.ground);
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(c->GetFriction(), mc.friction, 1e-6f);
        EXPECT_EQ(c->GetRestitution(), mc.restitution);
    }
}

TEST(ContactMixing, OverridesLastUntilReset)
{
    ContactTestWorld t(ktVec2(0.0f, 0.0f));
    ktBody* ball = t.AddBall(ktVec2(0.0f, 0.4f), 0.5f, 0.9f, 0.4f);
    t.groundFixture->SetFriction(0.4f);
    t.world.Step(0.0f, 8, 3);
    ktContact* c = ContactTestWorld::ContactBetween(ball, t.ground);
    ASSERT_NE(c, nullptr);

    c->SetFriction(2.0f);
    c->SetRestitution(0.9f);
    t.Step(3);
    EXPECT_EQ(c->GetFriction(), 2.0f);
    EXPECT_EQ(c->GetRestitution(), 0.9f);

    // The fixtures' current values are mixed again.
    t.groundFixture->SetFriction(0.1f);
    t.groundFixture->SetRestitution(0.7f);
    c->ResetFriction();
    c->ResetRestitution();
    EXPECT_NEAR(c->GetFriction(), 0.3f, 1e-6f);
    EXPECT_EQ(c->GetRestitution(), 0.7f);
}

// -------------------------------------------------------------------------------------- events

TEST(ContactUpdate, BeginThenPreSolveEveryUpdateThenEndOnce)
{
    ContactTestWorld t;
    ktBody* ball = t.AddBall(ktVec2(0.0f, 1.5f));
    std::vector<RecordingListener::Event>& events = t.listener.events;

    int beginIndex = -1;
    for (int step = 0; step < 120 && beginIndex < 0; ++step)
    {
        t.Step();
        for (size_t i = 0; i < events.size(); ++i)
        {
            if (events[i].kind == RecordingListener::e_begin)
            {
                beginIndex = static_cast<int>(i);
            }
        }
    }
    ASSERT_GE(beginIndex, 0) << "the ball never landed";
    // No event precedes the begin event, and pre-solve follows it in the same update.
    EXPECT_EQ(beginIndex, 0);
    ASSERT_GT(events.size(), static_cast<size_t>(beginIndex + 1));
    EXPECT_EQ(events[beginIndex + 1].kind, RecordingListener::e_preSolve);
    EXPECT_TRUE(events[beginIndex].touching);
    EXPECT_GT(events[beginIndex].pointCount, 0);

    // Resting: one pre-solve per step, no further begin, no end.
    events.clear();
    t.Step(30);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_preSolve), 30);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_begin), 0);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 0);

    // Lifted far away: the fat boxes separate, the contact ends and is destroyed.
    events.clear();
    ball->SetTransform(ktVec2(0.0f, 20.0f), 0.0f);
    ball->SetAwake(true);
    t.Step();
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_preSolve), 0);
    EXPECT_EQ(t.world.GetContactCount(), 0);
}

TEST(ContactUpdate, SensorReportsOverlapWithoutPointsOrPreSolve)
{
    ContactTestWorld t;
    t.groundFixture->SetSensor(true);
    ktBody* ball = t.AddBall(ktVec2(0.0f, 1.0f));

    // The ball falls through the sensor ground box (1 unit thick).
    for (int step = 0; step < 120; ++step)
    {
        t.Step();
        ktContact* c = ContactTestWorld::ContactBetween(ball, t.ground);
        if (c != nullptr)
        {
            EXPECT_EQ(c->GetManifold()->pointCount, 0);
        }
    }
    ASSERT_LT(ball->GetPosition().y, -2.0f);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_begin), 1);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_preSolve), 0);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_postSolve), 0);
    for (const RecordingListener::Event& e : t.listener.events)
    {
        EXPECT_EQ(e.pointCount, 0);
        EXPECT_EQ(e.touching, e.kind == RecordingListener::e_begin);
    }
}

// A solid contact that starts or stops touching wakes both bodies; a sensor wakes neither.
TEST(ContactUpdate, TouchChangesWakeOnlySolidPairs)
{
    for (bool sensor : {false, true})
    {
        SCOPED_TRACE(sensor ? "sensor" : "solid");
        ContactTestWorld t(ktVec2(0.0f, 0.0f));
        t.groundFixture->SetSensor(sensor);
        ktBody* ball = t.AddBall(ktVec2(0.0f, 0.45f));
        t.world.Step(0.0f, 8, 3);
        ktContact* c = ContactTestWorld::ContactBetween(ball, t.ground);
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(c->IsTouching());

        // Moved off the ground while asleep; SetTransform does not wake.
        ball->SetAwake(false);
        t.ground->SetAwake(false);
        ball->SetTransform(ktVec2(0.0f, 0.7f), 0.0f);
        t.listener.events.clear();
        c->Update(&t.listener);

        EXPECT_FALSE(c->IsTouching());
        EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
        EXPECT_EQ(ball->IsAwake(), !sensor);
        EXPECT_EQ(t.ground->IsAwake(), !sensor);

        // And back into touch.
        ball->SetAwake(false);
        t.ground->SetAwake(false);
        ball->SetTransform(ktVec2(0.0f, 0.45f), 0.0f);
        c->Update(&t.listener);
        EXPECT_TRUE(c->IsTouching());
        EXPECT_EQ(t.listener.Count(RecordingListener::e_begin), 1);
        EXPECT_EQ(ball->IsAwake(), !sensor);
    }
}

TEST(ContactUpdate, DisablingAndTangentSpeedLastOneUpdate)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    t.Step(10);
    ktContact* c = ContactTestWorld::ContactBetween(box, t.ground);
    ASSERT_NE(c, nullptr);

    // Every pre-solve disables the contact and sets a tangent speed; every next update must have
    // cleared both before the callback runs again.
    t.listener.events.clear();
    t.listener.onPreSolve = [](ktContact* contact)
    {
        contact->SetEnabled(false);
        contact->SetTangentSpeed(3.0f);
    };
    t.Step(5);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_preSolve), 5);
    for (const RecordingListener::Event& e : t.listener.events)
    {
        ASSERT_EQ(e.kind, RecordingListener::e_preSolve);
        EXPECT_TRUE(e.enabled);
        EXPECT_EQ(e.tangentSpeed, 0.0f);
    }
    // No step solved the contact: without support the box falls freely for those five steps.
    EXPECT_NEAR(box->GetLinearVelocity().y, -10.0f * 5.0f * kTestDt, 0.02f);
}

// A disabled contact misses the solve of its own step only.
TEST(ContactUpdate, PreSolveDisablesForOneStep)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    box->SetSleepingAllowed(false);
    t.Step(30);

    int step = 0;
    const int disabledStep = 3;
    t.listener.onPreSolve = [&step](ktContact* contact)
    {
        if (step == disabledStep)
        {
            contact->SetEnabled(false);
        }
    };
    for (step = 0; step < 6; ++step)
    {
        t.listener.events.clear();
        t.Step();
        EXPECT_EQ(t.listener.Count(RecordingListener::e_postSolve), step == disabledStep ? 0 : 1)
            << "step " << step;
    }
    EXPECT_TRUE(ContactTestWorld::ContactBetween(box, t.ground)->IsEnabled());
}

// --------------------------------------------------------------------------- warm-start carry

TEST(ContactUpdate, PersistingPointsKeepTheirImpulsesAndNewPointsStartAtZero)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    t.Step(30);
    ktContact* c = ContactTestWorld::ContactBetween(box, t.ground);
    ASSERT_NE(c, nullptr);
    ktManifold* m = c->GetManifold();
    ASSERT_EQ(m->pointCount, 2);

    uint32_t key0 = m->points[0].id.key;
    uint32_t key1 = m->points[1].id.key;
    ASSERT_NE(key0, key1);
    m->points[0].normalImpulse = 0.25f;
    m->points[0].tangentImpulse = -0.125f;
    m->points[1].normalImpulse = 0.5f;
    m->points[1].tangentImpulse = 0.0625f;
    // The old point 1 no longer matches any feature.
    m->points[1].id.key = 0xFFFFFFFFu;

    c->Update(nullptr);
    ASSERT_EQ(m->pointCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        const ktManifoldPoint& p = m->points[i];
        ASSERT_TRUE(p.id.key == key0 || p.id.key == key1);
        EXPECT_EQ(p.normalImpulse, p.id.key == key0 ? 0.25f : 0.0f);
        EXPECT_EQ(p.tangentImpulse, p.id.key == key0 ? -0.125f : 0.0f);
    }
}

// ---------------------------------------------------------------------------- chain children

TEST(ContactEvaluate, ChainContactCollidesOnlyItsOwnSegment)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBodyDef bd;
    ktBody* ground = world.CreateBody(&bd);
    ktChainShape chain;
    ktVec2 points[4] = {ktVec2(-3.0f, 0.0f), ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f),
                        ktVec2(3.0f, 0.0f)};
    chain.CreateChain(points, 4);
    ktFixture* chainFixture = ground->CreateFixture(&chain, 0.0f);

    bd.type = kt_dynamicBody;
    bd.position.Set(2.0f, 0.4f);
    ktBody* ballBody = world.CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = 0.5f;
    ktFixture* ballFixture = ballBody->CreateFixture(&circle, 1.0f);

    ktBlockAllocator allocator;
    for (int child = 0; child < 3; ++child)
    {
        ktContact* c = ktContact::Create(ballFixture, 0, chainFixture, child, &allocator);
        ASSERT_TRUE(Is<ktChainAndCircleContact>(c));
        c->Evaluate(c->GetManifold(), ground->GetTransform(), ballBody->GetTransform());
        EXPECT_EQ(c->GetManifold()->pointCount, child == 2 ? 1 : 0) << "child " << child;
        if (child == 2)
        {
            // Midway between the chain's skin (y = 0.01) and the ball's bottom (y = -0.1).
            ktWorldManifold wm;
            c->GetWorldManifold(&wm);
            EXPECT_NEAR(wm.normal.x, 0.0f, 1e-6f);
            EXPECT_NEAR(wm.normal.y, 1.0f, 1e-6f);
            EXPECT_NEAR(wm.points[0].x, 2.0f, 1e-5f);
            EXPECT_NEAR(wm.points[0].y, -0.045f, 1e-5f);
        }
        ktContact::Destroy(c, &allocator);
    }
}

} // namespace
