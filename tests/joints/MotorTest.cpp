// Joint motors of the revolute, prismatic and wheel joints: in a weightless world a body driven
// from rest accelerates at exactly (maximum effort) / (inertia) until it reaches the motor speed,
// after which the motor needs no effort at all.
#include "JointTestWorld.h"

#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"
#include "joints/ktWheelJoint.h"

namespace
{

using Motor = JointTestWorld;

// What a test watches of one motor.
struct MotorProbe
{
    std::function<float()> speed;              // joint speed
    std::function<float(float inv_dt)> effort; // motor torque or force
};

struct MotorCase
{
    const char* name;
    bool linear;     // drives a translation (the body's mass) instead of a rotation
    float inertia;   // the rotational inertia or mass being driven
    float maxEffort; // torque or force cap
    float speed;     // target
    std::function<MotorProbe(const MotorCase&, ktWorld&, ktBody* ground, ktBody* driven)> create;
};

template <typename Joint> Joint* CreateIn(ktWorld& world, const ktJointDef& def)
{
    return static_cast<Joint*>(world.CreateJoint(&def));
}

} // namespace

TEST_F(Motor, ReachesItsSpeedUnderItsEffortLimit)
{
    const MotorCase cases[] = {
        {"revolute", false, 0.2f, 0.5f, 10.0f,
         [](const MotorCase& c, ktWorld& w, ktBody* ground, ktBody* driven)
         {
             ktRevoluteJointDef rd;
             rd.Initialize(ground, driven, driven->GetPosition());
             rd.enableMotor = true;
             rd.motorSpeed = c.speed;
             rd.maxMotorTorque = c.maxEffort;
             auto* j = CreateIn<ktRevoluteJoint>(w, rd);
             return MotorProbe{[j] { return j->GetJointSpeed(); },
                               [j](float inv_dt) { return j->GetMotorTorque(inv_dt); }};
         }},
        {"prismatic", true, 3.0f, 1.5f, 2.0f,
         [](const MotorCase& c, ktWorld& w, ktBody* ground, ktBody* driven)
         {
             ktPrismaticJointDef pd;
             pd.Initialize(ground, driven, driven->GetPosition(), ktVec2(1.0f, 0.0f));
             pd.enableMotor = true;
             pd.motorSpeed = c.speed;
             pd.maxMotorForce = c.maxEffort;
             auto* j = CreateIn<ktPrismaticJoint>(w, pd);
             return MotorProbe{[j] { return j->GetJointSpeed(); },
                               [j](float inv_dt) { return j->GetMotorForce(inv_dt); }};
         }},
        {"wheel", false, 0.5f, 1.0f, -6.0f,
         [](const MotorCase& c, ktWorld& w, ktBody* ground, ktBody* driven)
         {
             ktWheelJointDef wd;
             wd.Initialize(ground, driven, driven->GetPosition(), ktVec2(0.0f, 1.0f));
             wd.enableMotor = true;
             wd.motorSpeed = c.speed;
             wd.maxMotorTorque = c.maxEffort;
             auto* j = CreateIn<ktWheelJoint>(w, wd);
             return MotorProbe{[j] { return j->GetJointSpeed(); },
                               [j](float inv_dt) { return j->GetMotorTorque(inv_dt); }};
         }},
    };
    for (const MotorCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetGravity(0.0f);
        // The quantity the motor does not drive is arbitrary.
        ktBody* driven = CreateBody(ktVec2(0.0f, 5.0f), c.linear ? c.inertia : 2.0f,
                                    c.linear ? 1.0f : c.inertia);
        MotorProbe probe = c.create(c, world, ground, driven);
        const float rampTime = c.inertia * std::fabs(c.speed) / c.maxEffort;
        const float sign = c.speed > 0.0f ? 1.0f : -1.0f;

        Step(StepsFor(0.5f * rampTime));
        EXPECT_NEAR(probe.speed(), 0.5f * c.speed, 0.02f * std::fabs(c.speed));
        EXPECT_NEAR(probe.effort(1.0f / kTestStep), sign * c.maxEffort, 1e-4f * c.maxEffort);

        Step(StepsFor(rampTime));
        EXPECT_NEAR(probe.speed(), c.speed, 1e-3f * std::fabs(c.speed));
        EXPECT_NEAR(probe.effort(1.0f / kTestStep), 0.0f, 1e-3f * c.maxEffort);
        world.DestroyBody(driven);
    }
}
