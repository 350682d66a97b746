// Whole-world behaviour against physics computed independently: bounces, friction on a slope,
// collisions of equal masses, stacking and sleeping, continuous collision, determinism, and the
// absence of heap traffic in a steady step.
#include "WorldTestUtil.h"

#include "dynamics/contacts/ktContactSolver.h"
#include "dynamics/ktTimeStep.h"
#include "foundation/ktSettings.h"
#include "foundation/ktStackAllocator.h"
#include "joints/ktRevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

using namespace kttest;

namespace
{

const float kPi = 3.14159265f;

// --------------------------------------------------------------------------------------- bounce

class Bounce : public ::testing::TestWithParam<float>
{
};

TEST_P(Bounce, BallReturnsToAboutRestitutionSquaredOfItsDropHeight)
{
    const float e = GetParam();
    const float radius = 0.5f;
    const float dropHeight = 5.0f;
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    ktBody* ball = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, radius + dropHeight), radius,
                                1.0f, 0.2f, e);

    // Fall, bounce once, and record the apex of the rebound.
    bool bounced = false;
    float apex = 0.0f;
    for (int i = 0; i < 300; ++i)
    {
        StepWorld(&world, 1);
        float vy = ball->GetLinearVelocity().y;
        if (!bounced && vy > 0.0f)
        {
            bounced = true;
        }
        if (bounced)
        {
            apex = ktMax(apex, ball->GetPosition().y - radius);
            if (vy < 0.0f)
            {
                break;
            }
        }
    }
    ASSERT_TRUE(bounced);
    // Energy: the rebound speed is e times the impact speed, so the height scales with e^2.
    const float expected = e * e * dropHeight;
    EXPECT_NEAR(apex, expected, 0.02f * expected + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Simulation, Bounce, ::testing::Values(0.3f, 0.5f, 0.8f, 1.0f));

// ---------------------------------------------------------------------------------------- slope

struct SlopeCase
{
    float degrees;
    bool slides;
};

class Slope : public ::testing::TestWithParam<SlopeCase>
{
};

TEST_P(Slope, BoxHoldsBelowTheFrictionAngleAndSlidesAboveIt)
{
    const SlopeCase sc = GetParam();
    const float theta = sc.degrees * kPi / 180.0f;
    // Mixed friction sqrt(0.9 * 0.4) = 0.6: tan(theta) decides against 0.6, not against either
    // material alone.
    const float boxFriction = 0.9f;
    const float groundFriction = 0.4f;
    const float mu = std::sqrt(boxFriction * groundFriction);
    const float hx = 1.0f, hy = 0.25f;

    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateBox(&world, kt_staticBody, ktVec2(0.0f, 0.0f), 30.0f, 0.5f, 0.0f, theta, groundFriction);
    ktVec2 normal(-std::sin(theta), std::cos(theta));
    ktVec2 downhill(-std::cos(theta), -std::sin(theta));
    ktVec2 start = (0.5f + hy) * normal;
    ktBody* box = CreateBox(&world, kt_dynamicBody, start, hx, hy, 1.0f, theta, boxFriction, 0.0f);

    // Let the contact settle, then measure the motion along the slope over one second.
    StepWorld(&world, 10);
    float s0 = ktDot(box->GetPosition() - start, downhill);
    float v0 = ktDot(box->GetLinearVelocity(), downhill);
    StepWorld(&world, 60);
    float s1 = ktDot(box->GetPosition() - start, downhill);
    float v1 = ktDot(box->GetLinearVelocity(), downhill);

    if (sc.slides)
    {
        // Sliding friction mu N: constant acceleration a = g (sin - mu cos) down the slope. Over
        // n steps of h the integrator covers h sum(v0 + k h a) = n h v0 + a h^2 n (n + 1) / 2.
        const float a = 10.0f * (std::sin(theta) - mu * std::cos(theta));
        const float n = 60.0f;
        EXPECT_NEAR(v1 - v0, a, 0.01f * a);
        EXPECT_NEAR(s1 - s0, v0 + 0.5f * a * (1.0f + 1.0f / n), 0.01f * a);
    }
    else
    {
        EXPECT_LT(std::fabs(s1 - s0), 0.005f);
        EXPECT_LT(std::fabs(v1), 0.01f);
        EXPECT_LT(std::fabs(box->GetAngle() - theta), 0.01f);
    }
}

// tan 25 = 0.47 and tan 30 = 0.58 hold; tan 35 = 0.70 and tan 40 = 0.84 slide.
INSTANTIATE_TEST_SUITE_P(Simulation, Slope,
                         ::testing::Values(SlopeCase{25.0f, false}, SlopeCase{30.0f, false},
                                           SlopeCase{35.0f, true}, SlopeCase{40.0f, true}));

// -------------------------------------------------------------------------------- head-on pairs

class HeadOn : public ::testing::TestWithParam<float>
{
};

TEST_P(HeadOn, EqualFrictionlessCirclesConserveMomentum)
{
    const float e = GetParam();
    const float vA = 6.0f, vB = -2.0f;
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBody* a = CreateCircle(&world, kt_dynamicBody, ktVec2(-2.0f, 0.0f), 0.5f, 1.0f, 0.0f, e);
    ktBody* b = CreateCircle(&world, kt_dynamicBody, ktVec2(2.0f, 0.0f), 0.5f, 1.0f, 0.0f, e);
    a->SetLinearVelocity(ktVec2(vA, 0.0f));
    b->SetLinearVelocity(ktVec2(vB, 0.0f));

    StepWorld(&world, 60);

    // Newton's law of restitution for equal masses: v' = ((vA + vB) -+ e (vA - vB)) / 2.
    const float expectedA = 0.5f * ((vA + vB) - e * (vA - vB));
    const float expectedB = 0.5f * ((vA + vB) + e * (vA - vB));
    EXPECT_NEAR(a->GetLinearVelocity().x, expectedA, 1e-3f);
    EXPECT_NEAR(b->GetLinearVelocity().x, expectedB, 1e-3f);
    EXPECT_NEAR(a->GetLinearVelocity().x + b->GetLinearVelocity().x, vA + vB, 1e-4f);
    EXPECT_EQ(a->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(a->GetAngularVelocity(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Simulation, HeadOn, ::testing::Values(0.0f, 0.5f, 1.0f));

// -------------------------------------------------------------------------------------- pyramid

TEST(Simulation, TwentyRowPyramidStandsAndSleeps)
{
    const int rows = 20;
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    std::vector<ktBody*> boxes = CreatePyramid(&world, rows);
    ASSERT_EQ(boxes.size(), 210u);
    std::vector<ktVec2> starts;
    for (ktBody* b : boxes)
    {
        starts.push_back(b->GetPosition());
    }

    StepWorld(&world, 600);

    int index = 0;
    for (int row = 0; row < rows; ++row)
    {
        for (int j = row; j < rows; ++j, ++index)
        {
            const ktBody* b = boxes[index];
            // Each box drops the 0.25 gap below it and rests one box height above the last, plus
            // at most the skins of both sides (0.01 each) less the slop left overlapping.
            EXPECT_NEAR(b->GetPosition().x, starts[index].x, 0.1f) << "box " << index;
            EXPECT_GE(b->GetPosition().y, 0.5f + row - 0.02f) << "box " << index;
            EXPECT_LE(b->GetPosition().y, 0.5f + (row + 1) * 0.015f + row + 0.02f)
                << "box " << index;
            EXPECT_NEAR(b->GetAngle(), 0.0f, 0.05f) << "box " << index;
            EXPECT_FALSE(b->IsAwake()) << "box " << index;
        }
    }
}

// Both constraint orders stack the pyramid and put it to sleep; the colour order's top box rests
// where the island order's does.
TEST(Simulation, ColourOrderStacksAndSleepsLikeTheIslandOrder)
{
    float topHeight[2];
    for (ktConstraintOrder order : {kt_islandOrder, kt_colourOrder})
    {
        ktWorld world(ktVec2(0.0f, -10.0f));
        world.SetConstraintOrder(order);
        CreateGroundEdge(&world);
        std::vector<ktBody*> boxes = CreatePyramid(&world, 20);
        std::vector<ktVec2> starts;
        for (ktBody* b : boxes)
        {
            starts.push_back(b->GetPosition());
        }
        StepWorld(&world, 600);
        for (size_t i = 0; i < boxes.size(); ++i)
        {
            EXPECT_NEAR(boxes[i]->GetPosition().x, starts[i].x, 0.15f) << "box " << i;
            EXPECT_NEAR(boxes[i]->GetAngle(), 0.0f, 0.05f) << "box " << i;
            EXPECT_FALSE(boxes[i]->IsAwake()) << "box " << i;
        }
        topHeight[order] = boxes.back()->GetPosition().y;
    }
    EXPECT_NEAR(topHeight[kt_colourOrder], topHeight[kt_islandOrder], 0.05f);
    EXPECT_GT(topHeight[kt_colourOrder], 19.0f);
}

// ------------------------------------------------------------------------------------ continuous

struct BulletCase
{
    bool continuous;
    bool subStepping;
    bool tunnels;
};

class Bullet : public ::testing::TestWithParam<BulletCase>
{
};

TEST_P(Bullet, StopsAtAThinWallOnlyWithContinuousCollision)
{
    const BulletCase bc = GetParam();
    ktWorld world(ktVec2(0.0f, 0.0f));
    world.SetContinuousPhysics(bc.continuous);
    world.SetSubStepping(bc.subStepping);
    const float wallX = 5.0f, wallHalf = 0.05f;
    CreateBox(&world, kt_staticBody, ktVec2(wallX, 0.0f), wallHalf, 2.0f);

    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.bullet = true;
    bd.position.Set(0.0f, 0.0f);
    bd.linearVelocity.Set(500.0f, 0.0f);
    ktBody* bullet = world.CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = 0.05f;
    bullet->CreateFixture(&circle, 1.0f);

    StepWorld(&world, 60);
    float x = bullet->GetPosition().x;
    if (bc.tunnels)
    {
        EXPECT_GT(x, wallX + wallHalf);
    }
    else
    {
        EXPECT_LT(x, wallX - wallHalf);
        EXPECT_GT(x, wallX - wallHalf - 0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P(Simulation, Bullet,
                         ::testing::Values(BulletCase{true, false, false},
                                           BulletCase{true, true, false},
                                           BulletCase{false, false, true}));

enum class WallKind
{
    sensor,         // a static sensor never causes an event
    dynamicWall,    // two ordinary dynamic bodies are left to the discrete solver
    dynamicBullet,  // unless one of them is a bullet
    disabledOnTouch // a contact disabled by PreSolve at the event is ignored for the step
};

class DisableOnPreSolve : public ktContactListener
{
public:
    void PreSolve(ktContact* contact, const ktManifold*) override { contact->SetEnabled(false); }
};

class ContinuousPairs : public ::testing::TestWithParam<WallKind>
{
};

TEST_P(ContinuousPairs, OnlyPairsThatCanTunnelAreResolved)
{
    const WallKind kind = GetParam();
    ktWorld world(ktVec2(0.0f, 0.0f));
    DisableOnPreSolve disabler;
    if (kind == WallKind::disabledOnTouch)
    {
        world.SetContactListener(&disabler);
    }

    bool dynamicWall = kind == WallKind::dynamicWall || kind == WallKind::dynamicBullet;
    ktBody* wall = CreateBox(&world, dynamicWall ? kt_dynamicBody : kt_staticBody,
                             ktVec2(5.0f, 0.0f), 0.05f, 2.0f, 10.0f);
    wall->GetFixtureList()->SetSensor(kind == WallKind::sensor);

    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.bullet = kind == WallKind::dynamicBullet;
    bd.linearVelocity.Set(120.0f, 0.0f);
    ktBody* shot = world.CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = 0.05f;
    shot->CreateFixture(&circle, 1.0f);

    StepWorld(&world, 10);
    world.SetContactListener(nullptr);

    bool stopped = kind == WallKind::dynamicBullet;
    if (stopped)
    {
        EXPECT_LT(shot->GetPosition().x, wall->GetPosition().x - 0.05f);
        // The light shot hands its momentum to the heavy wall: they move on together.
        EXPECT_GT(wall->GetLinearVelocity().x, 0.0f);
    }
    else
    {
        EXPECT_GT(shot->GetPosition().x, wall->GetPosition().x + 0.05f);
        EXPECT_FLOAT_EQ(shot->GetLinearVelocity().x, 120.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Simulation, ContinuousPairs,
                         ::testing::Values(WallKind::sensor, WallKind::dynamicWall,
                                           WallKind::dynamicBullet, WallKind::disabledOnTouch));

TEST(Simulation, SubSteppingResolvesOneImpactPerStep)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    world.SetSubStepping(true);
    // Walls with faces at x = +-2.95; circles of radius 0.1 reach them at 0.74 and 0.81 of the
    // first step.
    CreateBox(&world, kt_staticBody, ktVec2(3.0f, 0.0f), 0.05f, 2.0f);
    CreateBox(&world, kt_staticBody, ktVec2(-3.0f, 0.0f), 0.05f, 2.0f);
    ktBody* right = CreateCircle(&world, kt_dynamicBody, ktVec2(1.5f, 0.0f), 0.1f);
    ktBody* left = CreateCircle(&world, kt_dynamicBody, ktVec2(-1.5f, 0.0f), 0.1f);
    right->SetLinearVelocity(ktVec2(110.0f, 0.0f));
    left->SetLinearVelocity(ktVec2(-100.0f, 0.0f));

    // Only the earlier impact is resolved; the other body is left at the end of its sweep,
    // beyond its wall.
    StepWorld(&world, 1);
    EXPECT_LT(right->GetPosition().x, 2.95f);
    EXPECT_GT(right->GetPosition().x, 2.75f);
    EXPECT_LT(left->GetPosition().x, -3.05f);

    // The next step does not integrate again; it continues the pass and resolves the second.
    StepWorld(&world, 1);
    EXPECT_GT(left->GetPosition().x, -2.95f);
    EXPECT_LT(left->GetPosition().x, -2.75f);
    EXPECT_LT(right->GetPosition().x, 2.95f);
}

TEST(Simulation, SwitchingContinuousOffEndsAnUnfinishedSubSteppedPass)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    world.SetSubStepping(true);
    CreateBox(&world, kt_staticBody, ktVec2(3.0f, 0.0f), 0.05f, 2.0f);
    CreateBox(&world, kt_staticBody, ktVec2(-3.0f, 0.0f), 0.05f, 2.0f);
    ktBody* right = CreateCircle(&world, kt_dynamicBody, ktVec2(1.5f, 0.0f), 0.1f);
    ktBody* left = CreateCircle(&world, kt_dynamicBody, ktVec2(-1.5f, 0.0f), 0.1f);
    right->SetLinearVelocity(ktVec2(110.0f, 0.0f));
    left->SetLinearVelocity(ktVec2(-100.0f, 0.0f));
    StepWorld(&world, 1);

    // The pass stopped after one event; without it the world must go on moving.
    world.SetContinuousPhysics(false);
    float x = left->GetPosition().x;
    StepWorld(&world, 1);
    EXPECT_NEAR(left->GetPosition().x, x - 100.0f * kDt, 1e-3f);
}

// ---------------------------------------------------------------------------------- determinism

// A busy scene: a small pyramid, a shower of circles, a pendulum and a bullet.
void BuildBusyScene(ktWorld* world)
{
    ktBody* ground = CreateGroundEdge(world);
    CreatePyramid(world, 6);
    for (int i = 0; i < 24; ++i)
    {
        float x = -10.0f + 0.53f * i;
        float y = 12.0f + 0.37f * (i % 7);
        CreateCircle(world, kt_dynamicBody, ktVec2(x, y), 0.2f + 0.01f * (i % 5), 1.0f, 0.3f, 0.2f);
    }
    ktBody* bob = CreateBox(world, kt_dynamicBody, ktVec2(12.0f, 8.0f), 0.3f, 0.3f);
    ktRevoluteJointDef jd;
    jd.Initialize(ground, bob, ktVec2(9.0f, 8.0f));
    world->CreateJoint(&jd);
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.bullet = true;
    bd.position.Set(-30.0f, 1.0f);
    bd.linearVelocity.Set(150.0f, 0.0f);
    ktBody* bullet = world->CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = 0.1f;
    bullet->CreateFixture(&circle, 5.0f);
}

std::vector<float> Snapshot(const ktWorld& world)
{
    std::vector<float> state;
    for (const ktBody* b = world.GetBodyList(); b; b = b->GetNext())
    {
        state.insert(state.end(),
                     {b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                      b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity()});
    }
    return state;
}

TEST(Simulation, SameSceneTwiceGivesBitIdenticalResults)
{
    auto first = std::make_unique<ktWorld>(ktVec2(0.0f, -10.0f));
    BuildBusyScene(first.get());
    // Unrelated heap and allocator traffic in between, so that nothing can depend on addresses.
    auto filler = std::make_unique<ktWorld>(ktVec2(0.0f, -10.0f));
    CreatePyramid(filler.get(), 3);
    auto second = std::make_unique<ktWorld>(ktVec2(0.0f, -10.0f));
    BuildBusyScene(second.get());

    StepWorld(first.get(), 1000);
    StepWorld(second.get(), 1000);

    std::vector<float> a = Snapshot(*first);
    std::vector<float> b = Snapshot(*second);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_EQ(first->GetContactCount(), second->GetContactCount());
}

// ------------------------------------------------------------------------------------ heap use

TEST(Simulation, SteadyStepTakesNothingFromTheHeap)
{
    long beforeWorld = ktAllocCount;
    ktWorld world(ktVec2(0.0f, -10.0f));
    // The counter sees the world's own allocations, so a step that allocated would show.
    ASSERT_GT(ktAllocCount, beforeWorld);

    world.SetAllowSleeping(false);
    BuildBusyScene(&world);
    StepWorld(&world, 300);

    long before = ktAllocCount;
    StepWorld(&world, 300);
    EXPECT_EQ(ktAllocCount, before);
    // Still busy: the steps did real work.
    EXPECT_GT(world.GetContactCount(), 30);
}

TEST(Simulation, StepScratchIsSizedByTouchingContactsNotByAllContacts)
{
    // A floating grid of circles 0.05 apart: every neighbour's fat box overlaps, so contacts
    // abound, but no two shapes touch, so the solver has nothing to hold.
    ktWorld world(ktVec2(0.0f, 0.0f));
    world.SetAllowSleeping(false);
    for (int i = 0; i < 20; ++i)
    {
        for (int j = 0; j < 20; ++j)
        {
            CreateCircle(&world, kt_dynamicBody, ktVec2(0.55f * i, 0.55f * j), 0.25f, 1.0f, 0.0f,
                         0.0f);
        }
    }
    StepWorld(&world, 3);
    const int contacts = world.GetContactCount();
    ASSERT_GT(contacts, 1000);
    for (const ktContact* c = world.GetContactList(); c; c = c->GetNext())
    {
        ASSERT_FALSE(c->IsTouching());
    }
    // Room for a constraint per contact would alone be this much.
    const size_t perContact =
        sizeof(ktContactVelocityConstraint) + sizeof(ktContactPositionConstraint);
    EXPECT_LT(static_cast<size_t>(world.GetStackPeak()), contacts * perContact / 8);
}

TEST(Simulation, SteadyStepOfTwentyPyramidsTakesNothingFromTheHeap)
{
    // 4,200 boxes in one-island-per-pyramid stacks: the step's temporaries are far beyond the
    // stack allocator's 100 KiB arena.
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetAllowSleeping(false);
    CreateGroundEdge(&world, 300.0f);
    for (int k = 0; k < 20; ++k)
    {
        CreatePyramid(&world, 20, 25.0f * k - 250.0f);
    }

    // The island's body arrays alone (a pointer, a position and a velocity per body) overflow it.
    ASSERT_GT(world.GetBodyCount() * (sizeof(ktBody*) + sizeof(ktPosition) + sizeof(ktVelocity)),
              static_cast<size_t>(kt_stackSize));

    // The rows drop into contact and the contact count settles within the first one and a half
    // seconds: the last pairs come near enough for their fat boxes to overlap after about 65 steps.
    StepWorld(&world, 90);

    long before = ktAllocCount;
    StepWorld(&world, 20);
    EXPECT_EQ(ktAllocCount, before);
    EXPECT_GT(world.GetContactCount(), 8000); // about 9,000
}

} // namespace
