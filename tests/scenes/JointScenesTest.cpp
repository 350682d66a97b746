// The joint showcase scenes: the scenes built to show a coupling keep it, checked against the
// bodies' own poses.
//
// Sections: overlays - gears - pulleys - prismatic keys - web - rope.
#include "CallbackControlTestUtil.h"

#include "scenes/Gears.h"
#include "scenes/Prismatic.h"
#include "scenes/Pulleys.h"
#include "scenes/RopeJoint.h"
#include "scenes/Web.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace
{

std::set<const ktJoint*> WorldJoints(ktWorld* world)
{
    std::set<const ktJoint*> joints;
    for (const ktJoint* j = world->GetJointList(); j; j = j->GetNext())
    {
        joints.insert(j);
    }
    return joints;
}

std::set<const ktBody*> WorldBodies(ktWorld* world)
{
    std::set<const ktBody*> bodies;
    for (const ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        bodies.insert(b);
    }
    return bodies;
}

// Paused from the start nothing has moved: every joint coordinate, motor force and torque is 0
// and each pulley side is 12 long.
TEST(JointScenes, OverlaysShowTheirLinesAfterTheBaseLines)
{
    const Overlay overlays[] = {
        {"Gears",
         "",
         {k_pausedLine, "theta1 + 2.00 * theta2 = 0.00", "theta2 + -0.50 * delta = 0.00"}},
        {"Cantilever", "", {k_pausedLine}},
        {"Prismatic",
         "",
         {k_pausedLine, "Keys: (l) limits, (m) motors, (s) speed", "Motor Force =    0"}},
        {"Revolute", "", {k_pausedLine, "Keys: (l) limits, (m) motor"}},
        {"Pulleys", "", {k_pausedLine, "L1 + 1.50 * L2 = 30.00"}},
        {"Web",
         "",
         {k_pausedLine, "This demonstrates a soft distance joint.",
          "Press: (b) to delete a body, (j) to delete a joint"}},
        {"RopeJoint", "", {k_pausedLine, "Press (j) to toggle the rope joint.", "Rope ON"}},
        {"RopeJoint", "j", {k_pausedLine, "Press (j) to toggle the rope joint.", "Rope OFF"}},
        {"RopeJoint", "jj", {k_pausedLine, "Press (j) to toggle the rope joint.", "Rope ON"}},
        {"Bridge", "", {k_pausedLine}},
        {"Chain", "", {k_pausedLine}},
        {"Slider Crank",
         "",
         {k_pausedLine, "Keys: (f) toggle friction, (m) toggle motor", "Motor Torque =     0"}},
    };
    for (const Overlay& overlay : overlays)
    {
        ExpectOverlay(overlay);
    }
}

// ----------------------------------------------------------------------------------------- gears

// Every coupled body starts at angle 0 on a ground at angle 0, so each joint coordinate is read
// straight off the bodies: a revolute joint's angle is the difference of its bodies' angles, the
// rack's translation is how far it has slid down from y = 12.
TEST(GearsScene, TrainsTurnAtTheirRatios)
{
    SceneHarness h;
    Gears* scene = LoadScene<Gears>(h, "Gears");
    ASSERT_NE(scene, nullptr);

    const ktBody* wheel1 = scene->m_joint1->GetBodyB();
    const ktBody* wheel2 = scene->m_joint2->GetBodyB();
    const ktBody* rack = scene->m_joint3->GetBodyB();

    ktGearJoint* floating = nullptr;
    for (ktJoint* j = h.GetWorld()->GetJointList(); j; j = j->GetNext())
    {
        if (j->GetType() == e_gearJoint && j != scene->m_joint4 && j != scene->m_joint5)
        {
            floating = static_cast<ktGearJoint*>(j);
        }
    }
    ASSERT_NE(floating, nullptr);
    const ktBody* hub = floating->GetBodyA();
    const ktBody* gear = floating->GetBodyB();
    const ktBody* bar = floating->GetJoint1()->GetBodyA();
    ASSERT_EQ(hub->GetType(), kt_staticBody);

    // Swing the bar, which hangs straight down at rest, by dragging its lower end sideways.
    ASSERT_TRUE(h.Drag(ktVec2(10.0f, 3.5f), ktVec2(14.0f, 4.5f), 30));

    float maxSwing = 0.0f;
    for (int frame = 0; frame < 300; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        maxSwing = std::max(maxSwing, std::fabs(bar->GetAngle()));

        const float delta = rack->GetPosition().y - 12.0f;
        EXPECT_NEAR(wheel1->GetAngle() + 2.0f * wheel2->GetAngle(), 0.0f, 0.02f) << frame;
        EXPECT_NEAR(wheel2->GetAngle() - 0.5f * delta, 0.0f, 0.02f) << frame;

        const float hubOnBar = hub->GetAngle() - bar->GetAngle();
        const float gearOnBar = gear->GetAngle() - bar->GetAngle();
        EXPECT_NEAR(hubOnBar + 2.0f * gearOnBar, 0.0f, 0.02f) << frame;
    }

    // The rack fell onto its lower limit and so turned both wheels; the bar did swing.
    EXPECT_NEAR(rack->GetPosition().y - 12.0f, -5.0f, 0.05f);
    EXPECT_NEAR(wheel2->GetAngle(), -2.5f, 0.05f);
    EXPECT_NEAR(wheel1->GetAngle(), 5.0f, 0.1f);
    EXPECT_GT(maxSwing, 0.1f);
}

// --------------------------------------------------------------------------------------- pulleys

TEST(PulleysScene, RopeLengthStaysConstant)
{
    SceneHarness h;
    Pulleys* scene = LoadScene<Pulleys>(h, "Pulleys");
    ASSERT_NE(scene, nullptr);
    const ktBody* boxA = scene->m_joint1->GetBodyA();
    const ktBody* boxB = scene->m_joint1->GetBodyB();
    const ktVec2 startA = boxA->GetPosition();

    float maxError = 0.0f;
    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        // Each rope runs from its ground anchor to the top centre of its box.
        float lengthA = (boxA->GetWorldPoint(ktVec2(0.0f, 2.0f)) - ktVec2(-10.0f, 30.0f)).Length();
        float lengthB = (boxB->GetWorldPoint(ktVec2(0.0f, 2.0f)) - ktVec2(10.0f, 30.0f)).Length();
        maxError = std::max(maxError, std::fabs(lengthA + 1.5f * lengthB - 30.0f));
    }
    EXPECT_LT(maxError, 0.05f);
    EXPECT_GT((boxA->GetPosition() - startA).Length(), 1.0f);
}

// ------------------------------------------------------------------------------- prismatic keys

TEST(PrismaticScene, KeysToggleLimitAndMotorAndReverseTheSpeed)
{
    SceneHarness h;
    Prismatic* scene = LoadScene<Prismatic>(h, "Prismatic");
    ASSERT_NE(scene, nullptr);
    ktPrismaticJoint* joint = scene->m_joint;

    const float speeds[3] = {-10.0f, 10.0f, -10.0f};
    for (float speed : speeds)
    {
        h.Press('s');
        EXPECT_EQ(joint->GetMotorSpeed(), speed);
    }
    h.Press('l');
    EXPECT_FALSE(joint->IsLimitEnabled());
    h.Press('l');
    EXPECT_TRUE(joint->IsLimitEnabled());
    h.Press('m');
    EXPECT_FALSE(joint->IsMotorEnabled());
    h.Press('m');
    EXPECT_TRUE(joint->IsMotorEnabled());

    // Driven at -10 against the lower limit 0, the slider ends at the anchor's end of its track.
    ASSERT_TRUE(h.Step(300));
    EXPECT_NEAR(joint->GetJointTranslation(), 0.0f, 0.05f);
}

// ------------------------------------------------------------------------------------------- web

// The strands of the web as pairs of box indices (-1 = ground), in the scene's joint order.
const int k_strands[8][2] = {{-1, 0}, {-1, 1}, {-1, 2}, {-1, 3}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};

TEST(WebScene, DeletesBodiesAndJointsOneByOneWithoutDanglingSlots)
{
    SceneHarness h;
    Web* scene = LoadScene<Web>(h, "Web");
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(h.Step(30));

    // A model of what must be left: a destroyed box takes all its strands with it.
    bool boxAlive[4] = {true, true, true, true};
    bool strandAlive[8] = {true, true, true, true, true, true, true, true};

    const char keys[] = "bjjbjbbbjj";
    for (const char* k = keys; *k; ++k)
    {
        if (*k == 'b')
        {
            int box = static_cast<int>(std::find(boxAlive, boxAlive + 4, true) - boxAlive);
            if (box < 4)
            {
                boxAlive[box] = false;
                for (int i = 0; i < 8; ++i)
                {
                    strandAlive[i] =
                        strandAlive[i] && k_strands[i][0] != box && k_strands[i][1] != box;
                }
            }
        }
        else
        {
            bool* strand = std::find(strandAlive, strandAlive + 8, true);
            if (strand != strandAlive + 8)
            {
                *strand = false;
            }
        }
        h.Press(static_cast<unsigned char>(*k));
        ASSERT_TRUE(h.Step(10));

        const std::set<const ktJoint*> joints = WorldJoints(h.GetWorld());
        const std::set<const ktBody*> bodies = WorldBodies(h.GetWorld());
        int liveStrands = 0;
        for (int i = 0; i < 8; ++i)
        {
            ASSERT_EQ(scene->m_joints[i] != nullptr, strandAlive[i]) << "strand " << i;
            if (strandAlive[i])
            {
                EXPECT_EQ(joints.count(scene->m_joints[i]), 1u) << "strand " << i;
                ++liveStrands;
            }
        }
        EXPECT_EQ(h.GetWorld()->GetJointCount(), liveStrands);
        for (int i = 0; i < 4; ++i)
        {
            ASSERT_EQ(scene->m_bodies[i] != nullptr, boxAlive[i]) << "box " << i;
            if (boxAlive[i])
            {
                EXPECT_EQ(bodies.count(scene->m_bodies[i]), 1u) << "box " << i;
            }
        }
    }
    EXPECT_EQ(h.GetWorld()->GetJointCount(), 0);
}

// ------------------------------------------------------------------------------------------ rope

int RopeCount(ktWorld* world)
{
    int count = 0;
    for (const ktJoint* j = world->GetJointList(); j; j = j->GetNext())
    {
        count += j->GetType() == e_ropeJoint ? 1 : 0;
    }
    return count;
}

TEST(RopeJointScene, RopeHoldsTheWeightAndJTogglesIt)
{
    SceneHarness h;
    RopeJoint* scene = LoadScene<RopeJoint>(h, "RopeJoint");
    ASSERT_NE(scene, nullptr);
    ktWorld* world = h.GetWorld();
    const ktBody* weight = scene->m_ropeDef.bodyB;

    ASSERT_NE(scene->m_rope, nullptr);
    EXPECT_EQ(RopeCount(world), 1);
    EXPECT_EQ(world->GetJointCount(), 11);

    // The weight never gets farther from the rope's anchor than the rope allows.
    float farthest = 0.0f;
    for (int frame = 0; frame < 300; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        farthest = std::max(farthest, (weight->GetPosition() - ktVec2(0.0f, 15.0f)).Length());
    }
    EXPECT_LT(farthest, 9.01f + 0.01f);

    for (int round = 0; round < 2; ++round)
    {
        h.Press('j');
        EXPECT_EQ(scene->m_rope, nullptr);
        EXPECT_EQ(RopeCount(world), 0);
        EXPECT_EQ(world->GetJointCount(), 10);
        ASSERT_TRUE(h.Step(30));

        h.Press('j');
        ASSERT_NE(scene->m_rope, nullptr);
        EXPECT_EQ(RopeCount(world), 1);
        EXPECT_EQ(world->GetJointCount(), 11);
        EXPECT_FLOAT_EQ(static_cast<ktRopeJoint*>(scene->m_rope)->GetMaxLength(), 9.01f);
        ASSERT_TRUE(h.Step(30));
    }
}

} // namespace
