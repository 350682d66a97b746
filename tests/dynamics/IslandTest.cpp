// The island solver against closed forms of the semi-implicit Euler integrator, its speed limits,
// the sleep rule and island membership.
#include "WorldTestUtil.h"

#include "joints/ktGearJoint.h"
#include "joints/ktRevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kttest;

namespace
{

// Velocity and height after n steps of v_k = (v_{k-1} + h s g) a, y_k = y_{k-1} + h v_k, with
// a = clamp(1 - h c, 0, 1): a geometric series, summed in closed form.
struct FallResult
{
    double v;
    double y;
};

FallResult ClosedFormFall(double v0, double y0, double g, double s, double c, double h, int n)
{
    double a = std::fmin(std::fmax(1.0 - h * c, 0.0), 1.0);
    double gh = h * s * g;
    if (a == 1.0)
    {
        double v = v0 + n * gh;
        double sumV = n * v0 + gh * n * (n + 1) / 2.0;
        return {v, y0 + h * sumV};
    }
    double an = std::pow(a, n);
    double geo = a * (1.0 - an) / (1.0 - a); // sum_{k=1..n} a^k
    double v = an * v0 + gh * geo;
    // sum_k v_k = v0 * geo + gh * sum_k sum_{j=1..k} a^j = v0 * geo + gh * a / (1 - a) * (n - geo)
    double sumV = v0 * geo + gh * a / (1.0 - a) * (n - geo);
    return {v, y0 + h * sumV};
}

struct FallCase
{
    float gravityScale;
    float linearDamping;
    float v0;
};

class FreeFall : public ::testing::TestWithParam<FallCase>
{
};

TEST_P(FreeFall, MatchesClosedFormOfTheIntegrator)
{
    const FallCase fc = GetParam();
    const int n = 90;
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(1.0f, 20.0f);
    bd.linearVelocity.Set(0.0f, fc.v0);
    bd.gravityScale = fc.gravityScale;
    bd.linearDamping = fc.linearDamping;
    ktBody* body = world.CreateBody(&bd);

    StepWorld(&world, n);

    FallResult expected =
        ClosedFormFall(fc.v0, 20.0, -10.0, fc.gravityScale, fc.linearDamping, 1.0 / 60.0, n);
    EXPECT_NEAR(body->GetLinearVelocity().y, expected.v, 1e-4 * (1.0 + std::fabs(expected.v)));
    EXPECT_NEAR(body->GetPosition().y, expected.y, 1e-4 * (1.0 + std::fabs(expected.y)));
    EXPECT_EQ(body->GetPosition().x, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Integrator, FreeFall,
                         ::testing::Values(FallCase{1.0f, 0.0f, 0.0f}, FallCase{1.0f, 0.0f, 3.0f},
                                           FallCase{0.0f, 0.0f, 2.0f}, FallCase{2.5f, 0.0f, 0.0f},
                                           FallCase{1.0f, 0.7f, 5.0f},
                                           // A damping beyond 1/h stops the body every step.
                                           FallCase{1.0f, 1000.0f, 5.0f}));

struct SpinCase
{
    float linearDamping;
    float angularDamping;
    float w0;     ///< rad/s
    float torque; ///< N m, applied before every step
};

class DampedSpin : public ::testing::TestWithParam<SpinCase>
{
};

// The rotation follows the same integrator as the fall: w_k = (w_{k-1} + h T / I) a with
// a = clamp(1 - h c_angular, 0, 1), angle_k = angle_{k-1} + h w_k; and the linear velocity of the
// same body decays by its own coefficient, so that each damping acts on its own velocity only.
TEST_P(DampedSpin, MatchesClosedFormOfTheIntegrator)
{
    const SpinCase sc = GetParam();
    const int n = 90;
    const float inertia = 0.5f;
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.angle = 0.3f;
    bd.angularVelocity = sc.w0;
    bd.linearVelocity.Set(4.0f, 0.0f);
    bd.linearDamping = sc.linearDamping;
    bd.angularDamping = sc.angularDamping;
    ktBody* body = world.CreateBody(&bd);
    ktMassData md;
    md.mass = 2.0f;
    md.center.SetZero();
    md.I = inertia;
    body->SetMassData(&md);
    for (int i = 0; i < n; ++i)
    {
        body->ApplyTorque(sc.torque);
        StepWorld(&world, 1);
    }

    FallResult spin =
        ClosedFormFall(sc.w0, 0.3, sc.torque / inertia, 1.0, sc.angularDamping, 1.0 / 60.0, n);
    EXPECT_NEAR(body->GetAngularVelocity(), spin.v, 1e-4 * (1.0 + std::fabs(spin.v)));
    EXPECT_NEAR(body->GetAngle(), spin.y, 1e-4 * (1.0 + std::fabs(spin.y)));
    FallResult slide = ClosedFormFall(4.0, 0.0, 0.0, 0.0, sc.linearDamping, 1.0 / 60.0, n);
    EXPECT_NEAR(body->GetLinearVelocity().x, slide.v, 1e-4 * (1.0 + std::fabs(slide.v)));
    EXPECT_NEAR(body->GetPosition().x, slide.y, 1e-4 * (1.0 + std::fabs(slide.y)));
}

INSTANTIATE_TEST_SUITE_P(Integrator, DampedSpin,
                         ::testing::Values(SpinCase{0.0f, 0.0f, 3.0f, 0.0f},
                                           SpinCase{0.2f, 1.5f, 5.0f, 0.0f},
                                           SpinCase{2.0f, 0.0f, -4.0f, 0.0f},
                                           SpinCase{0.0f, 0.8f, -2.0f, 1.5f},
                                           // A damping beyond 1/h stops the spin every step.
                                           SpinCase{0.5f, 1000.0f, 5.0f, 0.0f}));

TEST(Island, FixturelessDynamicBodyFallsAsAPointOfUnitMass)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    ktBody* body = world.CreateBody(&bd);
    body->ApplyForce(ktVec2(6.0f, 0.0f), body->GetWorldCenter());
    StepWorld(&world, 1);
    // Force over mass 1: one step of acceleration (6, -10).
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 6.0f * kDt);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -10.0f * kDt);
}

TEST(Island, KinematicBodyIgnoresGravityForcesAndDamping)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_kinematicBody;
    bd.linearVelocity.Set(1.5f, 0.0f);
    bd.linearDamping = 5.0f;
    ktBody* body = world.CreateBody(&bd);
    body->ApplyForce(ktVec2(100.0f, 100.0f), ktVec2(0.0f, 0.0f));
    StepWorld(&world, 60);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, 1.5f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 0.0f);
    EXPECT_NEAR(body->GetPosition().x, 1.5f, 1e-4f);
    EXPECT_EQ(body->GetPosition().y, 0.0f);
}

TEST(Island, SpeedLimitsClampTheStepAndTheStoredVelocity)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBody* body = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 0.5f);
    body->SetLinearVelocity(ktVec2(300.0f, 0.0f));
    body->SetAngularVelocity(200.0f);
    StepWorld(&world, 1);

    // h v = 5 > 2: scaled so that the body moves exactly 2; h w = 3.33 > pi/2: exactly pi/2.
    EXPECT_NEAR(body->GetPosition().x, 2.0f, 1e-5f);
    EXPECT_NEAR(body->GetLinearVelocity().x, 120.0f, 1e-3f);
    EXPECT_NEAR(body->GetAngle(), 0.5f * 3.14159265f, 1e-5f);
    EXPECT_NEAR(body->GetAngularVelocity(), 0.5f * 3.14159265f * 60.0f, 1e-2f);
}

struct SleepCase
{
    float speed;
    float angularSpeed;
    bool sleeps;
};

class SleepTolerance : public ::testing::TestWithParam<SleepCase>
{
};

TEST_P(SleepTolerance, SleepsOnlyBelowBothTolerances)
{
    const SleepCase sc = GetParam();
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBody* body = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 0.5f);
    body->SetLinearVelocity(ktVec2(sc.speed, 0.0f));
    body->SetAngularVelocity(sc.angularSpeed);
    StepWorld(&world, 60);
    EXPECT_EQ(body->IsAwake(), !sc.sleeps);
}

// Linear tolerance 0.01 and angular tolerance 2 degrees (0.0349 rad) per second.
INSTANTIATE_TEST_SUITE_P(Island, SleepTolerance,
                         ::testing::Values(SleepCase{0.0f, 0.0f, true},
                                           SleepCase{0.009f, 0.0f, true},
                                           SleepCase{0.011f, 0.0f, false},
                                           SleepCase{0.0f, 0.034f, true},
                                           SleepCase{0.0f, 0.036f, false}));

TEST(Island, BodyFallsAsleepAfterHalfASecondAtRest)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBody* body = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 0.5f);
    StepWorld(&world, 29);
    EXPECT_TRUE(body->IsAwake());
    StepWorld(&world, 2);
    EXPECT_FALSE(body->IsAwake());
    EXPECT_EQ(body->m_sleepTime, 0.0f);
}

// The sleep rule wants the position iterations to have converged in the step; without any, an
// island never sleeps, a lone body (with no constraint to iterate) as much as a stack.
TEST(Island, WithoutPositionIterationsNothingSleeps)
{
    for (int positionIterations : {0, 1})
    {
        ktWorld world(ktVec2(0.0f, 0.0f));
        ktBody* lone = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 0.5f);
        for (int i = 0; i < 60; ++i)
        {
            world.Step(kDt, kVelocityIterations, positionIterations);
        }
        EXPECT_EQ(lone->IsAwake(), positionIterations == 0) << positionIterations;
    }
}

TEST(Island, BodyWithoutSleepKeepsOnlyItsOwnIslandAwake)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    // Two separate stacks on one ground: the static ground must not link them.
    ktBody* lonely = CreateBox(&world, kt_dynamicBody, ktVec2(-5.0f, 0.5f), 0.5f, 0.5f);
    ktBody* bottom = CreateBox(&world, kt_dynamicBody, ktVec2(5.0f, 0.5f), 0.5f, 0.5f);
    ktBody* top = CreateBox(&world, kt_dynamicBody, ktVec2(5.0f, 1.5f), 0.5f, 0.5f);
    top->SetSleepingAllowed(false);

    StepWorld(&world, 180);
    EXPECT_FALSE(lonely->IsAwake());
    EXPECT_TRUE(top->IsAwake());
    EXPECT_TRUE(bottom->IsAwake());

    // Allowing sleep again lets the whole stack sleep together.
    top->SetSleepingAllowed(true);
    StepWorld(&world, 120);
    EXPECT_FALSE(top->IsAwake());
    EXPECT_FALSE(bottom->IsAwake());
}

TEST(Island, WorldWithoutSleepingWakesEverythingAndKeepsItAwake)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBody* body = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 0.5f);
    StepWorld(&world, 40);
    ASSERT_FALSE(body->IsAwake());
    world.SetAllowSleeping(false);
    EXPECT_TRUE(body->IsAwake());
    StepWorld(&world, 60);
    EXPECT_TRUE(body->IsAwake());
}

TEST(Island, PostSolveReportsTheImpulsesThatCarryARestingBox)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f, 3.0f);
    StepWorld(&world, 120);

    EventLog log;
    world.SetContactListener(&log);
    StepWorld(&world, 1);
    world.SetContactListener(nullptr);

    ASSERT_EQ(log.impulses.size(), 1u);
    const ktContactImpulse& impulse = log.impulses[0];
    ASSERT_EQ(impulse.count, 2);
    EXPECT_GE(impulse.normalImpulses[0], 0.0f);
    EXPECT_GE(impulse.normalImpulses[1], 0.0f);
    // At rest the contact carries the weight: total impulse m g h per step.
    float weightImpulse = box->GetMass() * 10.0f * kDt;
    EXPECT_NEAR(impulse.normalImpulses[0] + impulse.normalImpulses[1], weightImpulse,
                0.02f * weightImpulse);
}

TEST(Island, WithoutWarmStartingImpulsesAreStillStored)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetWarmStarting(false);
    CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f);
    StepWorld(&world, 30);
    const ktManifold* manifold = world.GetContactList()->GetManifold();
    ASSERT_EQ(manifold->pointCount, 2);
    float stored = manifold->points[0].normalImpulse + manifold->points[1].normalImpulse;
    EXPECT_NEAR(stored, box->GetMass() * 10.0f * kDt, 0.05f * box->GetMass() * 10.0f * kDt);
}

TEST(Island, JointToAnInactiveBodyIsNotSolved)
{
    for (bool otherActive : {false, true})
    {
        ktWorld world(ktVec2(0.0f, -10.0f));
        ktBody* body = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 10.0f), 0.25f);
        ktBodyDef bd;
        bd.position.Set(0.0f, 12.0f);
        bd.active = otherActive;
        ktBody* anchor = world.CreateBody(&bd);
        ktRevoluteJointDef jd;
        jd.Initialize(anchor, body, ktVec2(0.0f, 12.0f));
        world.CreateJoint(&jd);

        StepWorld(&world, 30);
        FallResult free = ClosedFormFall(0.0, 10.0, -10.0, 1.0, 0.0, 1.0 / 60.0, 30);
        if (otherActive)
        {
            // The hinge holds the body at its distance from the anchor.
            ktVec2 d = body->GetPosition() - anchor->GetPosition();
            EXPECT_NEAR(d.Length(), 2.0f, 0.01f);
        }
        else
        {
            EXPECT_NEAR(body->GetPosition().y, free.y, 1e-4);
        }
    }
}

// A stack, two geared wheels and a swinging chain on one ground: several islands, a gear joint
// among them, contacts and joints on the shared static body. Returns the dynamic bodies in
// creation order.
std::vector<ktBody*> CreateMachine(ktWorld* world, ktBody* ground, float x)
{
    std::vector<ktBody*> bodies = CreatePyramid(world, 5, x);

    ktRevoluteJoint* axles[2];
    for (int i = 0; i < 2; ++i)
    {
        ktBody* wheel = CreateCircle(world, kt_dynamicBody, ktVec2(x + 3.0f * i, 12.0f), 1.0f);
        ktRevoluteJointDef jd;
        jd.Initialize(ground, wheel, wheel->GetPosition());
        axles[i] = static_cast<ktRevoluteJoint*>(world->CreateJoint(&jd));
        bodies.push_back(wheel);
    }
    ktGearJointDef gd;
    gd.bodyA = axles[0]->GetBodyB();
    gd.bodyB = axles[1]->GetBodyB();
    gd.joint1 = axles[0];
    gd.joint2 = axles[1];
    gd.ratio = 2.0f;
    world->CreateJoint(&gd);
    bodies.back()->SetAngularVelocity(3.0f);

    ktBody* previous = ground;
    for (int i = 0; i < 8; ++i)
    {
        ktBody* link = CreateBox(world, kt_dynamicBody, ktVec2(x + 6.5f + i, 8.0f), 0.5f, 0.125f);
        ktRevoluteJointDef jd;
        jd.Initialize(previous, link, ktVec2(x + 6.0f + i, 8.0f));
        world->CreateJoint(&jd);
        bodies.push_back(link);
        previous = link;
    }
    return bodies;
}

// The islands of a step are solved together; each must still move exactly as it would alone, so
// the bodies of one machine follow the same bits whether or not another shares their world and
// their ground.
TEST(Island, IslandsSolvedTogetherMoveAsTheyWouldAlone)
{
    for (bool sleeping : {false, true})
    {
        ktWorld alone(ktVec2(0.0f, -10.0f));
        ktWorld shared(ktVec2(0.0f, -10.0f));
        alone.SetAllowSleeping(sleeping);
        shared.SetAllowSleeping(sleeping);
        ktBody* groundAlone = CreateGroundEdge(&alone);
        ktBody* groundShared = CreateGroundEdge(&shared);
        std::vector<ktBody*> machine = CreateMachine(&alone, groundAlone, 0.0f);
        std::vector<ktBody*> twin = CreateMachine(&shared, groundShared, 0.0f);
        CreateMachine(&shared, groundShared, 20.0f);

        for (int step = 0; step < 240; ++step)
        {
            alone.Step(kDt, kVelocityIterations, kPositionIterations);
            shared.Step(kDt, kVelocityIterations, kPositionIterations);
        }

        ASSERT_EQ(machine.size(), twin.size());
        for (size_t i = 0; i < machine.size(); ++i)
        {
            const ktBody* a = machine[i];
            const ktBody* b = twin[i];
            float stateA[] = {
                a->GetPosition().x,       a->GetPosition().y,       a->GetAngle(),
                a->GetLinearVelocity().x, a->GetLinearVelocity().y, a->GetAngularVelocity()};
            float stateB[] = {
                b->GetPosition().x,       b->GetPosition().y,       b->GetAngle(),
                b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity()};
            EXPECT_EQ(0, std::memcmp(stateA, stateB, sizeof stateA))
                << "body " << i << (sleeping ? " with" : " without") << " sleeping";
            EXPECT_EQ(a->IsAwake(), b->IsAwake()) << "body " << i;
        }
    }
}

// A static body belongs to every island it touches. When one of them falls asleep it takes the
// ground's awake flag with it, and a later island of the same step that stays awake wakes the
// ground again: the flag tells whether the last island found on it slept.
TEST(Island, SharedGroundIsAwakeWhileItsLastIslandIsAwake)
{
    for (bool restlessFirst : {false, true})
    {
        ktWorld world(ktVec2(0.0f, -10.0f));
        ktBody* ground = CreateGroundEdge(&world);
        // The body list runs from the newest body, and islands are found in that order.
        ktBody* first = nullptr;
        ktBody* last = nullptr;
        last = CreateBox(&world, kt_dynamicBody, ktVec2(-5.0f, 0.5f), 0.5f, 0.5f);
        first = CreateBox(&world, kt_dynamicBody, ktVec2(5.0f, 0.5f), 0.5f, 0.5f);
        ktBody* restless = restlessFirst ? first : last;
        ktBody* sleepy = restlessFirst ? last : first;
        restless->SetSleepingAllowed(false);

        int step = 0;
        while (sleepy->IsAwake() && step < 300)
        {
            StepWorld(&world, 1);
            ++step;
        }
        ASSERT_FALSE(sleepy->IsAwake());
        EXPECT_TRUE(restless->IsAwake());
        EXPECT_EQ(ground->IsAwake(), !restlessFirst) << "in the step the box fell asleep";
    }
}

} // namespace
