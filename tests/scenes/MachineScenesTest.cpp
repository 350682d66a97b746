// The machine scenes: each machine does what it is built for, judged from the bodies' poses and the
// world's contents.
//
// Sections: overlays - car - apply force - pinball - walker - dominos - tumbler - dump
// shell.
#include "CallbackControlTestUtil.h"

#include "scenes/ApplyForce.h"
#include "scenes/Car.h"
#include "scenes/Pinball.h"
#include "scenes/Tumbler.h"
#include "scenes/Zelvik.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Car and walker print before the base's lines, Pinball after them; the rest print none.
TEST(MachineScenes, OverlaysShowTheSceneLinesInPlace)
{
    const char* carKeys = "Keys: left = a, brake = s, right = d, hz down = q, hz up = e";
    const Overlay overlays[] = {
        {"Car", "", {carKeys, "frequency = 4 hz, damping ratio = 0.7", k_pausedLine}},
        {"Car", "qqqqq", {carKeys, "frequency = 0 hz, damping ratio = 0.7", k_pausedLine}},
        {"Car", "ee", {carKeys, "frequency = 6 hz, damping ratio = 0.7", k_pausedLine}},
        {"Apply Force", "", {k_pausedLine}},
        {"Pinball", "", {k_pausedLine, "Press 'a' to control the flippers"}},
        {"Zelvik's Walker",
         "",
         {"Keys: left = a, brake = s, right = d, toggle motor = m", k_pausedLine}},
        {"Dominos", "", {k_pausedLine}},
        {"Tumbler", "", {k_pausedLine}},
        {"Dump Shell", "", {k_pausedLine}},
    };
    for (const Overlay& overlay : overlays)
    {
        ExpectOverlay(overlay);
    }
}

// ------------------------------------------------------------------------------------------- car

TEST(CarScene, DrivesWithTheRearMotorAndTheViewFollows)
{
    SceneHarness h;
    Car* scene = LoadScene<Car>(h, "Car");
    ASSERT_NE(scene, nullptr);
    const ktBody* car = scene->m_car;
    ASSERT_TRUE(h.Step(60));

    // Every run below stays on the flat stretch from x = -20 to x = 20. d turns the rear wheel
    // clockwise: the car rolls right (a motor change also wakes a car that has gone to sleep).
    float x0 = car->GetPosition().x;
    h.Press('d');
    ASSERT_TRUE(h.Step(60));
    EXPECT_GT(car->GetPosition().x - x0, 2.0f);
    EXPECT_GT(car->GetLinearVelocity().x, 3.0f);

    // The view centre is set to the car's x at the start of every frame.
    float before = car->GetPosition().x;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(h.GetSettings().viewCenter.x, before);

    // s brakes the car to a stop.
    h.Press('s');
    ASSERT_TRUE(h.Step(180));
    EXPECT_LT(std::fabs(car->GetLinearVelocity().x), 0.2f);

    // a rolls it back to the left.
    x0 = car->GetPosition().x;
    h.Press('a');
    ASSERT_TRUE(h.Step(120));
    EXPECT_LT(car->GetPosition().x - x0, -3.0f);
    EXPECT_LT(car->GetLinearVelocity().x, -3.0f);

    // Only the rear wheel is driven.
    EXPECT_FALSE(scene->m_spring2->IsMotorEnabled());
    EXPECT_EQ(scene->m_spring2->GetMotorSpeed(), 0.0f);
}

TEST(CarScene, SpringFrequencyFollowsQAndEDownToZero)
{
    SceneHarness h;
    Car* scene = LoadScene<Car>(h, "Car");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(h.Step(120));
    const float sprungHeight = scene->m_car->GetPosition().y;

    const float expected[6] = {3.0f, 2.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (float hz : expected)
    {
        h.Press('q');
        EXPECT_EQ(scene->m_hz, hz);
        EXPECT_EQ(scene->m_spring1->GetSpringFrequency(), hz);
        EXPECT_EQ(scene->m_spring2->GetSpringFrequency(), hz);
    }

    // Without a spring the axles slide freely along the suspension axis and the body sinks onto
    // the ground between its wheels. The settled car is asleep and a frequency change does not
    // wake it; the brake key does.
    h.Press('s');
    ASSERT_TRUE(h.Step(60));
    EXPECT_LT(scene->m_car->GetPosition().y, sprungHeight - 0.2f);

    h.Press('e');
    EXPECT_EQ(scene->m_hz, 1.0f);
    EXPECT_EQ(scene->m_spring1->GetSpringFrequency(), 1.0f);
    EXPECT_EQ(scene->m_spring2->GetSpringFrequency(), 1.0f);
}

// ----------------------------------------------------------------------------------- apply force

TEST(ApplyForceScene, BoxesHeldByFrictionNeverMoveWithoutContact)
{
    SceneHarness h;
    ApplyForce* scene = LoadScene<ApplyForce>(h, "Apply Force");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(h.GetWorld()->GetGravity().y, 0.0f);

    std::vector<ktBody*> boxes;
    std::vector<ktVec2> starts;
    for (ktBody* b : h.Bodies(kt_dynamicBody))
    {
        if (b != scene->m_body)
        {
            boxes.push_back(b);
            starts.push_back(b->GetPosition());
        }
    }
    ASSERT_EQ(boxes.size(), 10u);

    ASSERT_TRUE(h.Step(300));
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        EXPECT_NEAR(boxes[i]->GetPosition().x, starts[i].x, 1e-4f);
        EXPECT_NEAR(boxes[i]->GetPosition().y, starts[i].y, 1e-4f);
    }

    // The thrust acts along the rocket's body axis, towards its pointed end.
    const ktVec2 forward = scene->m_body->GetWorldVector(ktVec2(0.0f, -1.0f));
    h.Press('w');
    ASSERT_TRUE(h.Step(1));
    EXPECT_GT(ktDot(scene->m_body->GetLinearVelocity(), forward), 0.0f);
}

// --------------------------------------------------------------------------------------- pinball

/// Height of the flipper's inner tip (the end nearer the middle of the table).
float InnerTipHeight(const ktRevoluteJoint* joint, float side)
{
    return joint->GetBodyB()->GetWorldPoint(ktVec2(-1.75f * side, 0.0f)).y;
}

/// Whether p lies inside the table's outline, with at least `margin` to each wall.
bool OnTable(const ktVec2& p, float margin)
{
    const ktVec2 outline[5] = {ktVec2(0.0f, -2.0f), ktVec2(8.0f, 6.0f), ktVec2(8.0f, 20.0f),
                               ktVec2(-8.0f, 20.0f), ktVec2(-8.0f, 6.0f)};
    for (int i = 0; i < 5; ++i)
    {
        ktVec2 edge = outline[(i + 1) % 5] - outline[i];
        float distance = ktCross(edge, p - outline[i]) / edge.Length();
        if (distance < margin)
        {
            return false;
        }
    }
    return true;
}

TEST(PinballScene, FlippersRiseWhileAIsHeldAndFallWhenReleased)
{
    SceneHarness h;
    Pinball* scene = LoadScene<Pinball>(h, "Pinball");
    ASSERT_NE(scene, nullptr);
    ::Test* test = h.GetTest();
    ASSERT_TRUE(h.Step(30));
    const float downLeft = InnerTipHeight(scene->m_leftJoint, -1.0f);
    const float downRight = InnerTipHeight(scene->m_rightJoint, 1.0f);

    for (unsigned char key : {'a', 'A'})
    {
        // Held: driven up to the upper stops of 5 degrees (each inner tip rises).
        test->Keyboard(key);
        ASSERT_TRUE(h.Step(30));
        EXPECT_NEAR(scene->m_leftJoint->GetJointAngle(), 0.0873f, 0.05f);
        EXPECT_NEAR(scene->m_rightJoint->GetJointAngle(), -0.0873f, 0.05f);
        EXPECT_GT(InnerTipHeight(scene->m_leftJoint, -1.0f), downLeft + 0.5f);
        EXPECT_GT(InnerTipHeight(scene->m_rightJoint, 1.0f), downRight + 0.5f);

        // Released: back down to the lower stops of 30 degrees.
        test->KeyboardUp(key);
        ASSERT_TRUE(h.Step(30));
        EXPECT_NEAR(scene->m_leftJoint->GetJointAngle(), -0.5236f, 0.05f);
        EXPECT_NEAR(scene->m_rightJoint->GetJointAngle(), 0.5236f, 0.05f);
    }

    // Held for one frame only: up for that frame, down from the next.
    test->Keyboard('a');
    ASSERT_TRUE(h.Step(1));
    EXPECT_GT(scene->m_leftJoint->GetJointSpeed(), 0.0f);
    EXPECT_LT(scene->m_rightJoint->GetJointSpeed(), 0.0f);
    test->KeyboardUp('a');
    ASSERT_TRUE(h.Step(1));
    EXPECT_LT(scene->m_leftJoint->GetJointSpeed(), 0.0f);
    EXPECT_GT(scene->m_rightJoint->GetJointSpeed(), 0.0f);
}

TEST(PinballScene, BallStaysOnTheTable)
{
    SceneHarness h;
    Pinball* scene = LoadScene<Pinball>(h, "Pinball");
    ASSERT_NE(scene, nullptr);
    for (int round = 0; round < 12; ++round)
    {
        h.GetTest()->Keyboard('a');
        for (int frame = 0; frame < 20; ++frame)
        {
            ASSERT_TRUE(h.Step(1));
            ASSERT_TRUE(OnTable(scene->m_ball->GetPosition(), 0.1f)) << h.GetFrameCount();
        }
        h.GetTest()->KeyboardUp('a');
        for (int frame = 0; frame < 30; ++frame)
        {
            ASSERT_TRUE(h.Step(1));
            ASSERT_TRUE(OnTable(scene->m_ball->GetPosition(), 0.1f)) << h.GetFrameCount();
        }
    }
}

// ---------------------------------------------------------------------------------------- walker

struct WalkerRun
{
    const char* keys;
    int direction; ///< +1 walks right, -1 walks left, 0 stays about where it is
};

class ZelvikWalk : public ::testing::TestWithParam<WalkerRun>
{
};

// The crank turns clockwise relative to the chassis at the positive motor speed, and the legs
// then carry the walker to the right.
TEST_P(ZelvikWalk, ChassisMovesTheMotorsWay)
{
    SceneHarness h;
    Zelvik* scene = LoadScene<Zelvik>(h, "Zelvik's Walker");
    ASSERT_NE(scene, nullptr);
    for (const char* k = GetParam().keys; *k; ++k)
    {
        h.Press(static_cast<unsigned char>(*k));
    }
    const float x0 = scene->m_chassis->GetPosition().x;
    ASSERT_TRUE(h.Step(300));
    const float dx = scene->m_chassis->GetPosition().x - x0;
    switch (GetParam().direction)
    {
    case 1:
        EXPECT_GT(dx, 5.0f);
        break;
    case -1:
        EXPECT_LT(dx, -5.0f);
        break;
    default:
        EXPECT_LT(std::fabs(dx), 2.0f);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Walker, ZelvikWalk,
                         ::testing::Values(WalkerRun{"", 1}, WalkerRun{"a", -1}, WalkerRun{"ad", 1},
                                           WalkerRun{"s", 0}, WalkerRun{"m", 0}));

TEST(ZelvikScene, MFreesTheCrank)
{
    SceneHarness h;
    Zelvik* scene = LoadScene<Zelvik>(h, "Zelvik's Walker");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(h.Step(60));
    EXPECT_GT(std::fabs(scene->m_motorJoint->GetMotorTorque(60.0f)), 1.0f);

    h.Press('m');
    EXPECT_FALSE(scene->m_motorJoint->IsMotorEnabled());
    ASSERT_TRUE(h.Step(60));
    EXPECT_EQ(scene->m_motorJoint->GetMotorTorque(60.0f), 0.0f);

    h.Press('m');
    EXPECT_TRUE(scene->m_motorJoint->IsMotorEnabled());
}

// --------------------------------------------------------------------------------------- dominos

TEST(DominosScene, DominoesFallInAChain)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Dominos"));

    // The dominoes are the ten bodies standing on the shelf at y = 11.25, x = -6 ... 3.
    const ktBody* dominoes[10] = {};
    for (ktBody* b : h.Bodies(kt_dynamicBody))
    {
        const ktVec2 p = b->GetPosition();
        const int i = static_cast<int>(std::lround(p.x + 6.0f));
        if (p.y == 11.25f && i >= 0 && i < 10)
        {
            dominoes[i] = b;
        }
    }

    int tipped[10];
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_NE(dominoes[i], nullptr) << i;
        tipped[i] = -1;
    }
    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        for (int i = 0; i < 10; ++i)
        {
            if (tipped[i] < 0 && std::fabs(dominoes[i]->GetAngle()) > 0.2f)
            {
                tipped[i] = frame;
            }
        }
    }

    // Every domino goes over, each after the one before it, and none is left standing.
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_GE(tipped[i], 0) << "domino " << i << " never tipped";
        if (i > 0)
        {
            EXPECT_GT(tipped[i], tipped[i - 1]) << "domino " << i;
        }
        const bool standing = std::fabs(dominoes[i]->GetAngle()) < 0.2f &&
                              std::fabs(dominoes[i]->GetPosition().y - 11.25f) < 0.1f;
        EXPECT_FALSE(standing) << "domino " << i;
    }
}

// --------------------------------------------------------------------------------------- tumbler

/// Dynamic bodies made of exactly one 0.25-by-0.25 box.
int SmallBoxCount(const SceneHarness& h)
{
    int count = 0;
    for (const ktBody* b : h.Bodies(kt_dynamicBody))
    {
        const ktFixture* f = b->GetFixtureList();
        if (f == nullptr || f->GetNext() != nullptr ||
            f->GetShape()->GetType() != ktShape::e_polygon)
        {
            continue;
        }
        const ktPolygonShape* box = static_cast<const ktPolygonShape*>(f->GetShape());
        bool small = box->m_count == 4;
        for (int i = 0; i < box->m_count; ++i)
        {
            small = small && std::fabs(box->m_vertices[i].x) == 0.125f &&
                    std::fabs(box->m_vertices[i].y) == 0.125f;
        }
        count += small ? 1 : 0;
    }
    return count;
}

TEST(TumblerScene, HoldsExactlyEightHundredSmallBoxesAfterEightHundredSteps)
{
    SceneHarness h;
    Tumbler* scene = LoadScene<Tumbler>(h, "Tumbler");
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(SmallBoxCount(h), 0);

    // Bombs and a drag during the pour, as the soak drives every scene. Past the first 400 frames
    // the shapes are no longer drawn: filling hundreds of translucent boxes in the software
    // renderer would take most of the run's time.
    ASSERT_TRUE(h.Exercise("", 400));
    EXPECT_EQ(SmallBoxCount(h), 400);
    h.GetSettings().drawShapes = 0;
    ASSERT_TRUE(h.Exercise("", 400));
    EXPECT_EQ(SmallBoxCount(h), 800);
    ASSERT_TRUE(h.Step(20));
    EXPECT_EQ(SmallBoxCount(h), 800);
    EXPECT_EQ(scene->m_count, 800);
    // Besides the boxes: the scene's ground body, the pivot, the drum and the last bomb.
    EXPECT_EQ(h.GetWorld()->GetBodyCount(), 803 + (h.GetTest()->m_bomb != nullptr ? 1 : 0));
}

TEST(TumblerScene, OnlyFramesThatStepAddABox)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Tumbler"));
    Settings& settings = h.GetSettings();
    settings.pause = 1;
    settings.singleStep = 1;
    ASSERT_TRUE(h.Step(1));
    EXPECT_EQ(settings.singleStep, 0);
    EXPECT_EQ(SmallBoxCount(h), 1) << "a single step adds one";
    ASSERT_TRUE(h.Step(30));
    EXPECT_EQ(SmallBoxCount(h), 1) << "paused frames add none";
    settings.pause = 0;
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(SmallBoxCount(h), 3);
    settings.hz = 0.0f; // a zero time step is no step either
    ASSERT_TRUE(h.Step(2));
    EXPECT_EQ(SmallBoxCount(h), 3);
}

// ------------------------------------------------------------------------------------ dump shell

TEST(DumpShellScene, WorldHasNoGravityThreeBodiesAndTwoJoints)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Dump Shell"));
    ktWorld* world = h.GetWorld();
    ::Test* test = h.GetTest();

    EXPECT_EQ(world->GetGravity().x, 0.0f);
    EXPECT_EQ(world->GetGravity().y, 0.0f);

    // Besides the scene base's own empty ground body: two dynamic planks and a static frame.
    int dynamicCount = 0;
    int frameEdges = 0;
    int others = 0;
    for (const ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        if (b == test->m_groundBody)
        {
            continue;
        }
        if (b->GetType() == kt_dynamicBody)
        {
            ++dynamicCount;
            continue;
        }
        ++others;
        for (const ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            frameEdges += f->GetShape()->GetType() == ktShape::e_edge ? 1 : 0;
        }
    }
    EXPECT_EQ(world->GetBodyCount(), 4);
    EXPECT_EQ(dynamicCount, 2);
    EXPECT_EQ(others, 1);
    EXPECT_EQ(frameEdges, 4);

    EXPECT_EQ(world->GetJointCount(), 2);
    int prismatic = 0;
    int revolute = 0;
    for (const ktJoint* j = world->GetJointList(); j; j = j->GetNext())
    {
        prismatic += j->GetType() == e_prismaticJoint ? 1 : 0;
        revolute += j->GetType() == e_revoluteJoint ? 1 : 0;
    }
    EXPECT_EQ(prismatic, 1);
    EXPECT_EQ(revolute, 1);
}

} // namespace
