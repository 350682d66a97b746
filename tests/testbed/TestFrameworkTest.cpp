// The scene base in a real GL context: time stepping and pause, the mouse joint, bombs and the
// contact-point record, each checked against the world it drives.
#include "SceneHarness.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace
{

/// A bare scene that counts the joints the world destroys behind its back.
class Scene : public Test
{
public:
    void JointDestroyed(ktJoint*) override { ++m_jointsDestroyed; }

    ktBody* AddBox(ktBodyType type, const ktVec2& position)
    {
        ktBodyDef bd;
        bd.type = type;
        bd.position = position;
        ktBody* body = m_world->CreateBody(&bd);
        ktPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        body->CreateFixture(&box, 1.0f);
        return body;
    }

    ktBody* AddGround(float halfWidth)
    {
        ktBodyDef bd;
        ktBody* ground = m_world->CreateBody(&bd);
        ktEdgeShape edge;
        edge.Set(ktVec2(-halfWidth, 0.0f), ktVec2(halfWidth, 0.0f));
        ground->CreateFixture(&edge, 0.0f);
        return ground;
    }

    int m_jointsDestroyed = 0;
};

class TestFramework : public ::testing::Test
{
protected:
    TestFramework()
    {
        SceneHarness::EnsureContext();
        settings.hz = 60.0f;
    }

    void Frame()
    {
        scene->m_textLine = 30;
        scene->Step(&settings);
    }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Settings settings;
};

TEST_F(TestFramework, PauseHoldsAndSingleStepTakesExactlyOneStep)
{
    ktBody* box = scene->AddBox(kt_dynamicBody, ktVec2(0.0f, 10.0f));
    settings.pause = 1;
    Frame();
    Frame();
    EXPECT_EQ(scene->m_stepCount, 0);
    EXPECT_EQ(box->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(box->GetPosition().y, 10.0f);
    EXPECT_EQ(scene->m_textLine, 45) << "the paused line is printed";

    settings.singleStep = 1;
    Frame();
    EXPECT_EQ(settings.singleStep, 0);
    EXPECT_EQ(scene->m_stepCount, 1);
    // One semi-implicit Euler step of free fall: v = -g h, then y = 10 + v h.
    const float h = 1.0f / 60.0f;
    EXPECT_FLOAT_EQ(box->GetLinearVelocity().y, -10.0f * h);
    EXPECT_FLOAT_EQ(box->GetPosition().y, 10.0f - 10.0f * h * h);

    Frame();
    EXPECT_EQ(scene->m_stepCount, 1);
    EXPECT_FLOAT_EQ(box->GetLinearVelocity().y, -10.0f * h);
}

TEST_F(TestFramework, StepFollowsHertzAndZeroHertzStandsStill)
{
    ktBody* box = scene->AddBox(kt_dynamicBody, ktVec2(0.0f, 10.0f));
    settings.hz = 30.0f;
    Frame();
    EXPECT_FLOAT_EQ(box->GetLinearVelocity().y, -10.0f / 30.0f);
    settings.hz = 0.0f;
    Frame();
    EXPECT_EQ(scene->m_stepCount, 1);
    EXPECT_FLOAT_EQ(box->GetLinearVelocity().y, -10.0f / 30.0f);
}

TEST_F(TestFramework, SettingsReachTheWorldAndTheDrawFlags)
{
    settings.enableWarmStarting = 0;
    settings.enableContinuous = 0;
    settings.enableSubStepping = 1;
    settings.drawShapes = 0;
    settings.drawJoints = 1;
    settings.drawAABBs = 1;
    settings.drawPairs = 1;
    settings.drawCOMs = 1;
    Frame();
    EXPECT_FALSE(scene->m_world->GetWarmStarting());
    EXPECT_FALSE(scene->m_world->GetContinuousPhysics());
    EXPECT_TRUE(scene->m_world->GetSubStepping());
    EXPECT_EQ(scene->m_debugDraw.GetFlags(), 0x0002u | 0x0004u | 0x0008u | 0x0010u);
}

TEST_F(TestFramework, MouseDragsOnlyDynamicBodies)
{
    scene->AddBox(kt_staticBody, ktVec2(-5.0f, 0.0f));
    ktBody* box = scene->AddBox(kt_dynamicBody, ktVec2(5.0f, 0.0f));
    Frame();

    scene->MouseDown(ktVec2(-5.0f, 0.2f));
    EXPECT_EQ(scene->m_mouseJoint, nullptr);
    scene->MouseUp(ktVec2(-5.0f, 0.2f));
    scene->MouseDown(ktVec2(5.6f, 0.2f)); // outside the box, inside its fat box
    EXPECT_EQ(scene->m_mouseJoint, nullptr);
    scene->MouseUp(ktVec2(5.6f, 0.2f));

    scene->MouseDown(ktVec2(5.2f, 0.2f));
    ASSERT_NE(scene->m_mouseJoint, nullptr);
    EXPECT_EQ(scene->m_mouseJoint->GetBodyB(), box);
    EXPECT_EQ(scene->m_mouseJoint->GetBodyA(), scene->m_groundBody);
    EXPECT_FLOAT_EQ(scene->m_mouseJoint->GetMaxForce(), 1000.0f * box->GetMass());
    EXPECT_FLOAT_EQ(scene->m_mouseJoint->GetFrequency(), 5.0f);
    EXPECT_FLOAT_EQ(scene->m_mouseJoint->GetDampingRatio(), 0.7f);

    // Without gravity the grabbed point follows the target.
    scene->m_world->SetGravity(ktVec2(0.0f, 0.0f));
    scene->MouseMove(ktVec2(8.2f, 3.2f));
    EXPECT_EQ(scene->m_mouseJoint->GetTarget().x, 8.2f);
    for (int i = 0; i < 120; ++i)
    {
        Frame();
    }
    ktVec2 grabbed = scene->m_mouseJoint->GetAnchorB();
    EXPECT_NEAR(grabbed.x, 8.2f, 0.05f);
    EXPECT_NEAR(grabbed.y, 3.2f, 0.05f);

    scene->MouseUp(ktVec2(8.2f, 3.2f));
    EXPECT_EQ(scene->m_mouseJoint, nullptr);
    EXPECT_EQ(scene->m_world->GetJointCount(), 0);
}

TEST_F(TestFramework, DestroyingTheDraggedBodyForgetsTheMouseJoint)
{
    ktBody* box = scene->AddBox(kt_dynamicBody, ktVec2(0.0f, 0.0f));
    Frame();
    scene->MouseDown(ktVec2(0.0f, 0.0f));
    ASSERT_NE(scene->m_mouseJoint, nullptr);
    scene->m_world->DestroyBody(box);
    EXPECT_EQ(scene->m_mouseJoint, nullptr);
    EXPECT_EQ(scene->m_jointsDestroyed, 0);
    scene->MouseUp(ktVec2(0.0f, 0.0f));
    Frame();
}

/// The bomb's one fixture: a circle of radius 0.3 and density 20 at the body's origin.
void ExpectBomb(const ktBody* bomb)
{
    ASSERT_NE(bomb, nullptr);
    EXPECT_TRUE(bomb->IsBullet());
    const ktFixture* f = bomb->GetFixtureList();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetNext(), nullptr);
    ASSERT_EQ(f->GetType(), ktShape::e_circle);
    EXPECT_EQ(f->GetShape()->m_radius, 0.3f);
    EXPECT_EQ(f->GetDensity(), 20.0f);
    EXPECT_EQ(f->GetFriction(), 0.2f);
    EXPECT_EQ(f->GetRestitution(), 0.0f);
}

TEST_F(TestFramework, OneBombAtATimeFromTheSky)
{
    const int bodies = scene->m_world->GetBodyCount();
    scene->LaunchBomb();
    scene->LaunchBomb();
    EXPECT_EQ(scene->m_world->GetBodyCount(), bodies + 1);
    ExpectBomb(scene->m_bomb);
    const ktVec2 p = scene->m_bomb->GetPosition();
    EXPECT_EQ(p.y, 30.0f);
    EXPECT_GE(p.x, -15.0f);
    EXPECT_LE(p.x, 15.0f);
    EXPECT_FLOAT_EQ(scene->m_bomb->GetLinearVelocity().x, -5.0f * p.x);
    EXPECT_FLOAT_EQ(scene->m_bomb->GetLinearVelocity().y, -150.0f);
}

TEST_F(TestFramework, ShiftDragFiresAwayFromTheRelease)
{
    scene->ShiftMouseDown(ktVec2(1.0f, 2.0f));
    EXPECT_TRUE(scene->m_bombSpawning);
    EXPECT_EQ(scene->m_bomb, nullptr);
    scene->MouseMove(ktVec2(0.0f, 4.0f));
    Frame(); // draws the aiming line
    scene->MouseUp(ktVec2(0.0f, 4.0f));
    EXPECT_FALSE(scene->m_bombSpawning);
    ExpectBomb(scene->m_bomb);
    EXPECT_EQ(scene->m_bomb->GetPosition().x, 1.0f);
    EXPECT_EQ(scene->m_bomb->GetPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(scene->m_bomb->GetLinearVelocity().x, 30.0f);
    EXPECT_FLOAT_EQ(scene->m_bomb->GetLinearVelocity().y, -60.0f);
}

TEST_F(TestFramework, ShiftPressWhileDraggingDoesNotAim)
{
    scene->AddBox(kt_dynamicBody, ktVec2(0.0f, 0.0f));
    Frame();
    scene->MouseDown(ktVec2(0.0f, 0.0f));
    scene->ShiftMouseDown(ktVec2(0.0f, 0.0f));
    EXPECT_FALSE(scene->m_bombSpawning);
}

TEST_F(TestFramework, ContactPointsOfRestingBoxes)
{
    // Boxes resting on the ground: two persisting points each, normal from the ground up.
    scene->AddGround(20.0f);
    scene->AddBox(kt_dynamicBody, ktVec2(-5.0f, 0.5f));
    scene->AddBox(kt_dynamicBody, ktVec2(5.0f, 0.5f));
    settings.drawContactPoints = 1;
    settings.drawContactNormals = 1;
    for (int i = 0; i < 30; ++i)
    {
        Frame();
    }
    ASSERT_EQ(scene->m_pointCount, 4);
    for (int i = 0; i < scene->m_pointCount; ++i)
    {
        const ContactPoint& cp = scene->m_points[i];
        EXPECT_EQ(cp.state, kt_persistState);
        EXPECT_NEAR(cp.position.y, 0.0f, 0.02f);
        EXPECT_NEAR(std::fabs(cp.normal.y), 1.0f, 1e-5f);
        // The normal points from fixture A to fixture B.
        float fromAtoB =
            cp.fixtureB->GetBody()->GetWorldCenter().y - cp.fixtureA->GetBody()->GetWorldCenter().y;
        EXPECT_GT(cp.normal.y * fromAtoB, 0.0f);
    }
}

TEST_F(TestFramework, ContactPointsStopAtTheBufferSize)
{
    // 1100 boxes side by side on the ground make 2200 points in one step; 2048 are kept.
    scene->AddGround(700.0f);
    for (int i = 0; i < 1100; ++i)
    {
        scene->AddBox(kt_dynamicBody, ktVec2(-660.0f + 1.2f * i, 0.5f));
    }
    Frame();
    Frame();
    EXPECT_EQ(scene->m_pointCount, k_maxContactPoints);
}

TEST_F(TestFramework, ProfileMaximaNeverDecreaseAndTotalsGrow)
{
    for (int i = 0; i < 20; ++i)
    {
        scene->AddBox(kt_dynamicBody, ktVec2(0.0f, 1.1f * i));
    }
    settings.drawProfile = 1;
    settings.drawStats = 1;
    ktProfile lastMax = scene->m_maxProfile;
    float lastTotal = 0.0f;
    for (int i = 0; i < 30; ++i)
    {
        Frame();
        EXPECT_GE(scene->m_maxProfile.step, lastMax.step);
        EXPECT_GE(scene->m_maxProfile.step, scene->m_world->GetProfile().step);
        EXPECT_GE(scene->m_totalProfile.step, lastTotal + scene->m_world->GetProfile().step);
        lastMax = scene->m_maxProfile;
        lastTotal = scene->m_totalProfile.step;
    }
    EXPECT_GT(lastTotal, 0.0f);
    // Paused line absent; two statistics lines, the step's thread line and eight profile lines.
    EXPECT_EQ(scene->m_textLine, 30 + 11 * 15);
}

// The scenes' recorded hashes need every platform to draw the same numbers: the draws must follow
// the minimal standard recurrence exactly. The reference here is the recurrence itself, in 64-bit
// integers, anchored by the value the C++ standard gives for its 10000th step from seed 1.
TEST(RandomNumbers, FollowTheMinimalStandardSequenceOnEveryPlatform)
{
    SeedRandom(1);
    uint64_t x = 1;
    for (int n = 1; n <= 10000; ++n)
    {
        x = x * 48271u % 2147483647u;
        // Counts from 1 to the modulus, which returns the whole value.
        const int count = n % 7 == 0 ? 2147483647 : 1 + n * 7919 % 100000;
        ASSERT_EQ(RandomInt(count), static_cast<int>(x % static_cast<uint64_t>(count))) << n;
    }
    EXPECT_EQ(x, 399268537u);
}

TEST(RandomNumbers, ReseedingRepeatsTheDraws)
{
    for (unsigned seed : {1u, 888u, 2147483646u})
    {
        SeedRandom(seed);
        float first[64];
        for (float& f : first)
        {
            f = RandomFloat(-3.0f, 5.0f);
        }
        RandomInt(10);
        SeedRandom(seed);
        for (int i = 0; i < 64; ++i)
        {
            ASSERT_EQ(RandomFloat(-3.0f, 5.0f), first[i]) << "seed " << seed << ", draw " << i;
        }
    }
}

// Both ends are reached within a 2^-24 spread, and the draws centre in the range: a mapping onto
// half of it, or one that loses the low end, fails.
TEST(RandomNumbers, FloatsFillTheirWholeRange)
{
    SeedRandom(k_randomSeed);
    constexpr int k_draws = 200000;
    float lo = 2.0f, hi = -2.0f, sLo = 9.0f, sHi = 0.0f;
    double sum = 0.0, sSum = 0.0;
    for (int i = 0; i < k_draws; ++i)
    {
        const float r = RandomFloat();
        ASSERT_GE(r, -1.0f);
        ASSERT_LE(r, 1.0f);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        sum += r;
        const float s = RandomFloat(2.0f, 3.0f);
        ASSERT_GE(s, 2.0f);
        ASSERT_LE(s, 3.0f);
        sLo = std::min(sLo, s);
        sHi = std::max(sHi, s);
        sSum += s;
    }
    EXPECT_LT(lo, -0.9999f);
    EXPECT_GT(hi, 0.9999f);
    EXPECT_NEAR(sum / k_draws, 0.0, 0.01);
    EXPECT_LT(sLo, 2.0001f);
    EXPECT_GT(sHi, 2.9999f);
    EXPECT_NEAR(sSum / k_draws, 2.5, 0.005);
}

} // namespace
