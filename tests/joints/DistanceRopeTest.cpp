// Distance and rope joints: the rigid rod's length, and a rope that only ever pulls and never
// lets its bodies part beyond its length.
#include "JointTestWorld.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktRopeJoint.h"

#include <algorithm>

namespace
{

using DistanceJoint = JointTestWorld;
using RopeJoint = JointTestWorld;

} // namespace

// A rigid rod holds a spinning, swinging disc at its length to within the slop in every step.
TEST_F(DistanceJoint, RigidRodKeepsItsLengthWithinTheSlop)
{
    const float length = 2.0f;
    ktBody* disc = CreateBody(ktVec2(length, 4.0f), 1.0f, 0.125f);
    disc->SetAngularVelocity(5.0f);
    disc->SetLinearVelocity(ktVec2(0.0f, 3.0f));
    ktDistanceJointDef dd;
    dd.Initialize(ground, disc, ktVec2(0.0f, 4.0f), disc->GetPosition());
    EXPECT_FLOAT_EQ(dd.length, length);
    world.CreateJoint(&dd);

    float worst = 0.0f;
    for (int i = 0; i < StepsFor(5.0f); ++i)
    {
        Step();
        float d = (disc->GetPosition() - ktVec2(0.0f, 4.0f)).Length();
        worst = std::max(worst, std::fabs(d - length));
    }
    EXPECT_LE(worst, kt_linearSlop);
}

// A bob on a slack rope falls freely until the rope is taut, then swings on it without ever
// exceeding the rope's length; the rope's force only ever points back towards the anchor.
TEST_F(RopeJoint, NeverLetsTheBodiesPartBeyondItsLength)
{
    const float maxLength = 2.0f;
    const ktVec2 anchor(0.0f, 10.0f);
    ktBody* bob = CreateBody(anchor + ktVec2(1.0f, 0.0f), 1.0f, 0.0f);
    bob->SetLinearVelocity(ktVec2(2.0f, 0.0f));
    ktRopeJointDef rd;
    rd.bodyA = ground;
    rd.bodyB = bob;
    rd.localAnchorA = anchor;
    rd.localAnchorB.SetZero();
    rd.maxLength = maxLength;
    auto* rope = Create<ktRopeJoint>(rd);

    const ktVec2 start = bob->GetPosition();
    float longest = 0.0f;
    bool taut = false;
    for (int i = 1; i <= StepsFor(6.0f); ++i)
    {
        Step();
        ktVec2 d = bob->GetPosition() - anchor;
        longest = std::max(longest, d.Length());
        ASSERT_LE(ktDot(rope->GetReactionForce(1.0f / kTestStep), d), 1e-4f) << "step " << i;
        taut = taut || rope->GetLimitState() == e_atUpperLimit;

        float t = i * kTestStep;
        if (t <= 0.2f)
        {
            // Slack: semi-implicit Euler free flight, y = -g t (t + h) / 2.
            ASSERT_NEAR(bob->GetPosition().y - start.y, -0.5f * kTestGravity * t * (t + kTestStep),
                        1e-4f);
            ASSERT_NEAR(bob->GetPosition().x - start.x, 2.0f * t, 1e-4f);
            ASSERT_EQ(rope->GetLimitState(), e_inactiveLimit);
        }
    }
    EXPECT_TRUE(taut);
    EXPECT_LE(longest, maxLength + kt_linearSlop);
    EXPECT_GT(longest, maxLength - kt_linearSlop);
}
