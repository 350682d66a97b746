// Pulley, gear and mouse joints: the ratio relations they enforce, the accelerations those
// relations imply (from the energy of the coupled system), and the pull of the mouse spring.
#include "JointTestWorld.h"

#include "joints/ktGearJoint.h"
#include "joints/ktMouseJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktPulleyJoint.h"
#include "joints/ktRevoluteJoint.h"

#include <string>

namespace
{

using Pulley = JointTestWorld;
using Gear = JointTestWorld;
using Mouse = JointTestWorld;

} // namespace

// Two bodies hang from ground anchors on one rope with ratio r: lengthA + r lengthB is constant,
// so when A descends s, B rises s / r. With masses mA, mB the energy of the system gives
// s'' = g (mA - mB / r) / (mA + mB / r^2).
TEST_F(Pulley, RatioTradesOneAndAHalfMetresForOne)
{
    const float ratio = 1.5f, mA = 2.0f, mB = 1.0f;
    const ktVec2 groundA(-2.0f, 10.0f), groundB(2.0f, 10.0f);
    ktBody* a = CreateBody(ktVec2(-2.0f, 6.0f), mA, 0.0f);
    ktBody* b = CreateBody(ktVec2(2.0f, 6.0f), mB, 0.0f);
    ktPulleyJointDef pd;
    pd.Initialize(a, b, groundA, groundB, a->GetPosition(), b->GetPosition(), ratio);
    auto* pulley = Create<ktPulleyJoint>(pd);
    EXPECT_FLOAT_EQ(pulley->GetLengthA(), 4.0f);
    EXPECT_FLOAT_EQ(pulley->GetLengthB(), 4.0f);

    const float accel = kTestGravity * (mA - mB / ratio) / (mA + mB / (ratio * ratio));
    const float startA = a->GetPosition().y, startB = b->GetPosition().y;
    int steps = 0;
    while (startA - a->GetPosition().y < 1.5f && steps < StepsFor(5.0f))
    {
        Step();
        ++steps;
        float descent = startA - a->GetPosition().y;
        ASSERT_NEAR(b->GetPosition().y - startB, descent / ratio, kt_linearSlop) << steps;
        ASSERT_NEAR(b->GetLinearVelocity().y, -a->GetLinearVelocity().y / ratio, 1e-4f) << steps;
        // Both hang straight: the ropes stay vertical.
        ASSERT_NEAR(a->GetPosition().x, groundA.x, 1e-4f);
        ASSERT_NEAR(b->GetPosition().x, groundB.x, 1e-4f);
    }
    float t = steps * kTestStep;
    float descent = startA - a->GetPosition().y;
    EXPECT_GE(descent, 1.5f);
    // Semi-implicit Euler from rest: s = a t (t + h) / 2.
    EXPECT_NEAR(descent, 0.5f * accel * t * (t + kTestStep), 0.01f * descent);
    EXPECT_NEAR(b->GetPosition().y - startB, descent / ratio, kt_linearSlop);
    EXPECT_NEAR(pulley->GetLengthA() + ratio * pulley->GetLengthB(), 4.0f + ratio * 4.0f,
                kt_linearSlop);
}

// A gear couples two joints on the ground so that coordinate1 + r coordinate2 stays constant. A
// torque tau on the first disc then accelerates it at tau / (I1 + I2 / r^2) for two revolute
// joints, and at tau / (I1 + m2 / r^2) when the second joint is a prismatic slider.
TEST_F(Gear, CouplesTwoJointsAtItsRatio)
{
    struct GearCase
    {
        bool prismatic; // second joint kind
        float ratio;
    };
    const GearCase cases[] = {{false, 2.0f}, {false, -0.5f}, {true, -1.0f / 0.4f}};
    SetGravity(0.0f);
    const float tau = 1.0f, inertia1 = 0.5f, inertia2 = 0.8f, mass2 = 1.5f;
    for (const GearCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.ratio));
        ktBody* disc = CreateBody(ktVec2(0.0f, 0.0f), 1.0f, inertia1);
        ktBody* second = CreateBody(ktVec2(3.0f, 0.0f), mass2, inertia2);

        ktRevoluteJointDef rd;
        rd.Initialize(ground, disc, disc->GetPosition());
        auto* joint1 = Create<ktRevoluteJoint>(rd);
        ktJoint* joint2;
        std::function<float()> coordinate2;
        float driven; // what the second joint's coordinate moves
        if (c.prismatic)
        {
            ktPrismaticJointDef pd;
            pd.Initialize(ground, second, second->GetPosition(), ktVec2(1.0f, 0.0f));
            auto* slider = Create<ktPrismaticJoint>(pd);
            joint2 = slider;
            coordinate2 = [slider] { return slider->GetJointTranslation(); };
            driven = mass2;
        }
        else
        {
            ktRevoluteJointDef rd2;
            rd2.Initialize(ground, second, second->GetPosition());
            auto* wheel = Create<ktRevoluteJoint>(rd2);
            joint2 = wheel;
            coordinate2 = [wheel] { return wheel->GetJointAngle(); };
            driven = inertia2;
        }
        ktGearJointDef gd;
        gd.joint1 = joint1;
        gd.joint2 = joint2;
        // No bodies in the definition: the gear takes them from its joints.
        gd.ratio = c.ratio;
        auto* gear = Create<ktGearJoint>(gd);
        EXPECT_EQ(gear->GetBodyA(), disc);
        EXPECT_EQ(gear->GetBodyB(), second);

        const float alpha = tau / (inertia1 + driven / (c.ratio * c.ratio));
        const int steps = StepsFor(1.0f);
        for (int i = 1; i <= steps; ++i)
        {
            disc->ApplyTorque(tau);
            Step();
            ASSERT_NEAR(joint1->GetJointAngle() + c.ratio * coordinate2(), 0.0f, kt_linearSlop)
                << "step " << i;
        }
        EXPECT_NEAR(disc->GetAngularVelocity(), alpha * steps * kTestStep, 0.01f * alpha);
        world.DestroyJoint(gear);
        world.DestroyBody(disc);
        world.DestroyBody(second);
    }
}

// The mouse spring pulls a weightless body's grabbed point to the target and holds it there.
TEST_F(Mouse, PullsItsBodyToTheTarget)
{
    SetGravity(0.0f);
    const float mass = 2.0f;
    ktBody* body = CreateBody(ktVec2(0.0f, 0.0f), mass, 0.3f);
    ktMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = body->GetWorldCenter(); // grabbed at the centre, so the pull does not spin it
    md.maxForce = 1000.0f * mass;
    auto* mouse = Create<ktMouseJoint>(md);
    EXPECT_EQ(mouse->GetAnchorB(), md.target);

    const ktVec2 target(4.0f, -3.0f);
    mouse->SetTarget(target);
    Step(StepsFor(3.0f));
    EXPECT_LT((mouse->GetAnchorB() - target).Length(), 1e-3f);
    EXPECT_LT(body->GetLinearVelocity().Length(), 1e-3f);
    EXPECT_EQ(mouse->GetAnchorA(), target);
    EXPECT_EQ(mouse->GetReactionTorque(1.0f / kTestStep), 0.0f);
}

// With a small force cap the pull is bounded by it: from rest the body covers at most
// F t^2 / (2 m) and reaches at most the speed F t / m, and the cap is used in full.
TEST_F(Mouse, PullNeverExceedsItsMaximumForce)
{
    SetGravity(0.0f);
    const float mass = 2.0f, maxForce = 3.0f;
    ktBody* body = CreateBody(ktVec2(0.0f, 0.0f), mass, 0.0f);
    ktMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = body->GetPosition();
    md.maxForce = maxForce;
    auto* mouse = Create<ktMouseJoint>(md);
    mouse->SetTarget(ktVec2(100.0f, 0.0f));

    for (int i = 1; i <= StepsFor(1.0f); ++i)
    {
        Step();
        float t = i * kTestStep;
        ASSERT_LE(body->GetLinearVelocity().Length(), maxForce / mass * t + 1e-4f);
        ASSERT_NEAR(mouse->GetReactionForce(1.0f / kTestStep).Length(), maxForce, 1e-3f);
    }
    float t = StepsFor(1.0f) * kTestStep;
    EXPECT_LE(body->GetPosition().x, 0.5f * maxForce / mass * t * (t + kTestStep) + 1e-4f);
    EXPECT_NEAR(body->GetLinearVelocity().x, maxForce / mass * t, 1e-3f);
}
