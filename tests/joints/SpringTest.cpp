// Soft constraints: an undamped distance spring, wheel suspension and soft weld, displaced and let
// go in a weightless world, oscillate at their frequency whatever the body's mass or inertia (the
// stiffness is chosen from the effective mass), and the rigid rows around them keep holding.
#include "JointTestWorld.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include <algorithm>
#include <string>

namespace
{

using Spring = JointTestWorld;

// What the test watches of one spring: its deflection, and the error of the rows that stay rigid.
struct SpringProbe
{
    std::function<float()> deflection;
    std::function<float()> rigidError;
};

struct SpringCase
{
    const char* name;
    float hz;
    float mass;
    float inertia;
    std::function<SpringProbe(const SpringCase&, ktWorld&, ktBody* ground, ktBody* body)> create;
};

const ktVec2 kRest(0.0f, 5.0f);

SpringProbe DistanceSpring(const SpringCase& c, ktWorld& world, ktBody* ground, ktBody* body)
{
    const float length = 1.0f;
    body->SetTransform(kRest + ktVec2(length + 0.2f, 0.0f), 0.0f);
    ktDistanceJointDef dd;
    dd.Initialize(ground, body, kRest, body->GetPosition());
    dd.length = length;
    dd.frequencyHz = c.hz;
    dd.dampingRatio = 0.0f;
    world.CreateJoint(&dd);
    return SpringProbe{[=] { return body->GetPosition().x - kRest.x - length; },
                       [=] { return std::fabs(body->GetPosition().y - kRest.y); }};
}

SpringProbe WheelSpring(const SpringCase& c, ktWorld& world, ktBody* ground, ktBody* body)
{
    body->SetTransform(kRest + ktVec2(0.0f, -0.3f), 0.0f);
    body->SetAngularVelocity(3.0f); // the wheel spins freely meanwhile
    ktWheelJointDef wd;
    wd.Initialize(ground, body, body->GetPosition(), ktVec2(0.0f, 1.0f));
    wd.localAnchorA = kRest; // the suspension's rest point; the wheel starts 0.3 below it
    wd.frequencyHz = c.hz;
    wd.dampingRatio = 0.0f;
    auto* joint = static_cast<ktWheelJoint*>(world.CreateJoint(&wd));
    return SpringProbe{[=] { return joint->GetJointTranslation(); },
                       [=] { return std::fabs(body->GetPosition().x - kRest.x); }};
}

SpringProbe WeldSpring(const SpringCase& c, ktWorld& world, ktBody* ground, ktBody* body)
{
    body->SetTransform(kRest, 0.25f);
    ktWeldJointDef wd;
    wd.Initialize(ground, body, kRest);
    wd.referenceAngle = 0.0f; // the weld's rest angle; the body starts 0.25 away from it
    wd.frequencyHz = c.hz;
    wd.dampingRatio = 0.0f;
    world.CreateJoint(&wd);
    return SpringProbe{[=] { return body->GetAngle(); },
                       [=] { return (body->GetPosition() - kRest).Length(); }};
}

} // namespace

TEST_F(Spring, OscillatesAtItsFrequency)
{
    const SpringCase cases[] = {
        {"distance", 0.5f, 1.0f, 0.1f, DistanceSpring},
        {"distance", 1.0f, 4.0f, 0.1f, DistanceSpring},
        {"distance", 2.0f, 0.5f, 0.1f, DistanceSpring},
        {"wheel", 1.0f, 2.0f, 0.3f, WheelSpring},
        {"wheel", 2.0f, 0.5f, 0.1f, WheelSpring},
        {"weld", 1.5f, 1.0f, 0.4f, WeldSpring},
        {"weld", 0.7f, 5.0f, 2.0f, WeldSpring},
    };
    SetGravity(0.0f);
    for (const SpringCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.hz));
        ktBody* body = CreateBody(kRest, c.mass, c.inertia);
        SpringProbe probe = c.create(c, world, ground, body);

        float worstRigid = 0.0f;
        float period = MeasurePeriod(
            [&]
            {
                worstRigid = std::max(worstRigid, probe.rigidError());
                return probe.deflection();
            },
            4.5f / c.hz);
        EXPECT_NEAR(1.0f / period, c.hz, 0.02f * c.hz);
        EXPECT_LE(worstRigid, kt_linearSlop);
        world.DestroyBody(body);
    }
}
