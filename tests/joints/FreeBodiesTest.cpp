// Joints between two moving bodies in a weightless world. Started with the joint violated (the
// anchors apart, or past a limit by far more than the slop) and the bodies moving and spinning,
// each joint must return within its slop through its position pass, and because every impulse
// it applies, of velocity or of position, acts equally and oppositely on the two bodies, the
// total momentum stays what it was and the centre of mass moves on a straight line at the
// constant velocity momentum / mass. A sign slip on either body breaks one of the two.
#include "JointTestWorld.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"
#include "joints/ktRopeJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include <algorithm>

namespace
{

using FreeBodies = JointTestWorld;

const ktVec2 kStartA(0.0f, 0.0f);
const ktVec2 kStartB(1.5f, 0.4f);
const ktVec2 kAnchor(0.8f, 0.2f); // away from both centres, so that both bodies turn under it
const ktVec2 kAxis(0.9578263f, 0.2873479f); // (1, 0.3), normalised

/// How far a joint is from holding, in metres and radians summed; filled in by each case.
using Violation = std::function<float()>;

struct FreeCase
{
    const char* name;
    /// Creates the joint between the two bodies (at their start poses) and then moves body B so
    /// that the joint starts violated; returns how to measure the violation.
    std::function<Violation(ktWorld&, ktBody* a, ktBody* b)> create;
    /// The violation allowed once settled: a slop; a motor holds a joint up to the angular
    /// slop past its limit, as the limit lets it drift that far before it corrects.
    float tolerance;
};

/// Moves body B by the offset and turns it by the angle.
void Displace(ktBody* b, const ktVec2& offset, float angle)
{
    b->SetTransform(b->GetPosition() + offset, b->GetAngle() + angle);
}

float AnchorGap(const ktJoint* j)
{
    return (j->GetAnchorB() - j->GetAnchorA()).Length();
}

Violation Revolute(ktWorld& world, ktBody* a, ktBody* b, bool limit, float startAngle,
                   float motorSpeed)
{
    ktRevoluteJointDef rd;
    rd.Initialize(a, b, kAnchor);
    rd.enableLimit = limit;
    rd.lowerAngle = -0.2f;
    rd.upperAngle = 0.3f;
    rd.enableMotor = motorSpeed != 0.0f;
    rd.motorSpeed = motorSpeed;
    rd.maxMotorTorque = 5.0f;
    auto* j = static_cast<ktRevoluteJoint*>(world.CreateJoint(&rd));
    Displace(b, ktVec2(0.12f, -0.09f), startAngle);
    return [=]
    {
        const float angle = j->GetJointAngle();
        const float past = limit ? std::max({0.0f, angle - 0.3f, -0.2f - angle}) : 0.0f;
        return AnchorGap(j) + past;
    };
}

Violation Prismatic(ktWorld& world, ktBody* a, ktBody* b, float startTranslation)
{
    ktPrismaticJointDef pd;
    pd.Initialize(a, b, kStartB, kAxis);
    pd.enableLimit = true;
    pd.lowerTranslation = -0.25f;
    pd.upperTranslation = 0.35f;
    auto* j = static_cast<ktPrismaticJoint*>(world.CreateJoint(&pd));
    const ktVec2 perp(-kAxis.y, kAxis.x);
    Displace(b, startTranslation * kAxis + 0.1f * perp, 0.1f);
    return [=]
    {
        const ktVec2 d = b->GetPosition() - a->GetWorldPoint(j->GetLocalAnchorA());
        const ktVec2 axis = a->GetWorldVector(j->GetLocalAxisA());
        const float t = j->GetJointTranslation();
        return std::fabs(ktCross(axis, d)) + std::fabs(b->GetAngle() - a->GetAngle()) +
               std::max({0.0f, t - 0.35f, -0.25f - t});
    };
}

} // namespace

TEST_F(FreeBodies, JointsReturnFromAViolatedStartAndKeepMomentumAndCentreOfMass)
{
    const FreeCase cases[] = {
        {"revolute",
         [](ktWorld& w, ktBody* a, ktBody* b) { return Revolute(w, a, b, false, 0.0f, 0.0f); },
         kt_linearSlop},
        {"revolute past its upper limit",
         [](ktWorld& w, ktBody* a, ktBody* b)
         { return Revolute(w, a, b, true, 0.3f + 0.25f, 0.0f); },
         kt_angularSlop},
        {"revolute past its lower limit",
         [](ktWorld& w, ktBody* a, ktBody* b)
         { return Revolute(w, a, b, true, -0.2f - 0.25f, 0.0f); },
         kt_angularSlop},
        {"revolute motor driving past its upper limit",
         [](ktWorld& w, ktBody* a, ktBody* b)
         { return Revolute(w, a, b, true, 0.3f + 0.1f, 4.0f); },
         kt_angularSlop},
        {"revolute motor driving past its lower limit",
         [](ktWorld& w, ktBody* a, ktBody* b)
         { return Revolute(w, a, b, true, -0.2f - 0.1f, -4.0f); },
         kt_angularSlop},
        {"prismatic past its upper limit",
         [](ktWorld& w, ktBody* a, ktBody* b) { return Prismatic(w, a, b, 0.35f + 0.3f); },
         kt_linearSlop},
        {"prismatic past its lower limit",
         [](ktWorld& w, ktBody* a, ktBody* b) { return Prismatic(w, a, b, -0.25f - 0.3f); },
         kt_linearSlop},
        {"distance",
         [](ktWorld& w, ktBody* a, ktBody* b)
         {
             ktDistanceJointDef dd;
             dd.Initialize(a, b, kAnchor, kStartB + ktVec2(0.2f, 0.3f));
             auto* j = static_cast<ktDistanceJoint*>(w.CreateJoint(&dd));
             Displace(b, ktVec2(0.25f, 0.1f), 0.3f);
             return Violation([=] { return std::fabs(AnchorGap(j) - j->GetLength()); });
         },
         kt_linearSlop},
        {"rope stretched past its length",
         [](ktWorld& w, ktBody* a, ktBody* b)
         {
             ktRopeJointDef rd;
             rd.bodyA = a;
             rd.bodyB = b;
             rd.localAnchorA = a->GetLocalPoint(kAnchor);
             rd.localAnchorB.Set(0.1f, 0.2f);
             rd.maxLength = 0.9f;
             auto* j = static_cast<ktRopeJoint*>(w.CreateJoint(&rd));
             Displace(b, ktVec2(0.3f, 0.2f), 0.0f);
             return Violation([=] { return std::max(0.0f, AnchorGap(j) - 0.9f); });
         },
         kt_linearSlop},
        {"weld",
         [](ktWorld& w, ktBody* a, ktBody* b)
         {
             ktWeldJointDef wd;
             wd.Initialize(a, b, kAnchor);
             auto* j = static_cast<ktWeldJoint*>(w.CreateJoint(&wd));
             Displace(b, ktVec2(-0.1f, 0.1f), 0.2f);
             return Violation(
                 [=] {
                     return AnchorGap(j) +
                            std::fabs(b->GetAngle() - a->GetAngle() - j->GetReferenceAngle());
                 });
         },
         kt_linearSlop},
        {"wheel",
         [](ktWorld& w, ktBody* a, ktBody* b)
         {
             ktWheelJointDef wd;
             wd.Initialize(a, b, kStartB, kAxis);
             wd.frequencyHz = 0.0f; // no spring: the axis alone
             auto* j = static_cast<ktWheelJoint*>(w.CreateJoint(&wd));
             Displace(b, 0.15f * ktVec2(-kAxis.y, kAxis.x), 0.0f);
             return Violation(
                 [=]
                 {
                     const ktVec2 d = j->GetAnchorB() - j->GetAnchorA();
                     return std::fabs(ktCross(a->GetWorldVector(j->GetLocalAxisA()), d));
                 });
         },
         kt_linearSlop},
    };
    SetGravity(0.0f);
    for (const FreeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ktBody* a = CreateBody(kStartA, 3.0f, 0.5f);
        ktBody* b = CreateBody(kStartB, 1.0f, 0.2f, 0.0f);
        Violation violation = c.create(world, a, b);
        ASSERT_GT(violation(), 0.09f) << "the case does not start violated";
        a->SetLinearVelocity(ktVec2(0.3f, -0.2f));
        a->SetAngularVelocity(0.5f);
        b->SetLinearVelocity(ktVec2(-0.4f, 0.6f));
        b->SetAngularVelocity(-1.0f);

        const float mass = a->GetMass() + b->GetMass();
        auto momentum = [&]
        { return a->GetMass() * a->GetLinearVelocity() + b->GetMass() * b->GetLinearVelocity(); };
        auto centre = [&]
        {
            return (1.0f / mass) *
                   (a->GetMass() * a->GetWorldCenter() + b->GetMass() * b->GetWorldCenter());
        };
        const ktVec2 p0 = momentum();
        const ktVec2 c0 = centre();
        for (int i = 1; i <= StepsFor(2.0f); ++i)
        {
            Step();
            ASSERT_LT((momentum() - p0).Length(), 1e-4f) << "step " << i;
            const ktVec2 expected = c0 + (float(i) * kTestStep / mass) * p0;
            ASSERT_LT((centre() - expected).Length(), 1e-4f) << "step " << i;
            // The position pass closes the violation within the first step: its corrections (up
            // to 0.2 m and 8 degrees an iteration) cover these starts in its three iterations.
            // It stops at the slop, which the limits aim at from outside; hence the margin.
            ASSERT_LE(violation(), 1.25f * c.tolerance) << "step " << i;
        }
        world.DestroyBody(a);
        world.DestroyBody(b);
    }
}
