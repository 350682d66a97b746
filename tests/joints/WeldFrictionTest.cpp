// Weld and friction joints: a rigid weld makes two bodies move as one, with the internal impulses
// conserving momentum; a friction joint brings a sliding, spinning body to rest at exactly the
// deceleration its caps allow.
#include "JointTestWorld.h"

#include "joints/ktFrictionJoint.h"
#include "joints/ktWeldJoint.h"

#include <algorithm>

namespace
{

using Weld = JointTestWorld;
using Friction = JointTestWorld;

ktVec2 Momentum(const ktBody* a, const ktBody* b)
{
    return a->GetMass() * a->GetLinearVelocity() + b->GetMass() * b->GetLinearVelocity();
}

} // namespace

// Two bodies with clashing velocities, welded in a weightless world: after the first step they
// tumble as one rigid body, the relative pose never changes, and the total momentum is that of
// the start.
TEST_F(Weld, HoldsTwoBodiesRigidly)
{
    SetGravity(0.0f);
    ktBody* a = CreateBody(ktVec2(0.0f, 5.0f), 2.0f, 0.5f, 0.3f);
    ktBody* b = CreateBody(ktVec2(1.5f, 5.5f), 1.0f, 0.2f, -0.4f);
    a->SetLinearVelocity(ktVec2(1.0f, 2.0f));
    a->SetAngularVelocity(3.0f);
    b->SetLinearVelocity(ktVec2(-1.0f, 0.0f));
    ktWeldJointDef wd;
    wd.Initialize(a, b, ktVec2(0.75f, 5.2f));
    auto* weld = Create<ktWeldJoint>(wd);

    const ktVec2 localB = a->GetLocalPoint(b->GetPosition());
    const float relativeAngle = b->GetAngle() - a->GetAngle();
    const ktVec2 momentum = Momentum(a, b);

    float worstOffset = 0.0f, worstAngle = 0.0f;
    for (int i = 0; i < StepsFor(3.0f); ++i)
    {
        Step();
        worstOffset = std::max(worstOffset, (a->GetLocalPoint(b->GetPosition()) - localB).Length());
        worstAngle = std::max(worstAngle, std::fabs(b->GetAngle() - a->GetAngle() - relativeAngle));
        ktVec2 p = Momentum(a, b);
        ASSERT_NEAR(p.x, momentum.x, 1e-4f) << "step " << i;
        ASSERT_NEAR(p.y, momentum.y, 1e-4f) << "step " << i;
    }
    EXPECT_LE(worstOffset, kt_linearSlop);
    EXPECT_LE(worstAngle, kt_angularSlop);
    // Moving as one: the angular velocities agree and the anchors coincide.
    EXPECT_NEAR(a->GetAngularVelocity(), b->GetAngularVelocity(), 1e-3f);
    EXPECT_LT((weld->GetAnchorA() - weld->GetAnchorB()).Length(), kt_linearSlop);
}

// A weightless box slides and spins over a "ground" it is tied to by a friction joint at its
// centre: the caps bound the decelerations to F / m and T / I, and the solver uses all of them.
TEST_F(Friction, BringsASlidingBodyToRestNoFasterThanItsCapsAllow)
{
    SetGravity(0.0f);
    const float mass = 4.0f, inertia = 2.0f;
    const float v0 = 3.0f, w0 = 2.0f;
    const float maxForce = 2.0f, maxTorque = 0.5f;
    ktBody* box = CreateBody(ktVec2(0.0f, 1.0f), mass, inertia);
    box->SetLinearVelocity(ktVec2(v0, 0.0f));
    box->SetAngularVelocity(w0);
    ktFrictionJointDef fd;
    fd.Initialize(ground, box, box->GetWorldCenter());
    fd.maxForce = maxForce;
    fd.maxTorque = maxTorque;
    auto* friction = Create<ktFrictionJoint>(fd);

    const float linearStop = mass * v0 / maxForce;      // 6 s
    const float angularStop = inertia * w0 / maxTorque; // 8 s
    for (int i = 1; i <= StepsFor(9.0f); ++i)
    {
        Step();
        float t = i * kTestStep;
        float speed = box->GetLinearVelocity().Length();
        float spin = box->GetAngularVelocity();
        ASSERT_NEAR(speed, std::max(0.0f, v0 - maxForce / mass * t), 1e-3f) << "step " << i;
        ASSERT_NEAR(spin, std::max(0.0f, w0 - maxTorque / inertia * t), 1e-3f) << "step " << i;
        if (t < linearStop - kTestStep)
        {
            ASSERT_NEAR(friction->GetReactionForce(1.0f / kTestStep).Length(), maxForce, 1e-3f);
        }
    }
    EXPECT_LT(linearStop, angularStop);
    EXPECT_NEAR(box->GetLinearVelocity().Length(), 0.0f, 1e-6f);
    EXPECT_NEAR(box->GetAngularVelocity(), 0.0f, 1e-6f);
    EXPECT_NEAR(box->GetPosition().x, 0.5f * v0 * linearStop, 0.01f * v0 * linearStop);
}
