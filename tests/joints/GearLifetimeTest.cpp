// A gear depends on its two coupled joints and on their four bodies: it is solved only while all
// of them take part in the step, and it goes, reported, with any of them.
#include "JointTestWorld.h"

#include "dynamics/ktWorldCallbacks.h"
#include "joints/ktGearJoint.h"
#include "joints/ktRevoluteJoint.h"

#include <string>
#include <vector>

namespace
{

// Names the joints it is told about, in order.
class GoodbyeLog : public ktDestructionListener
{
public:
    void SayGoodbye(ktJoint* joint) override
    {
        std::string name = "?";
        for (const auto& n : names)
        {
            name = n.first == joint ? n.second : name;
        }
        said.push_back(name);
    }
    void SayGoodbye(ktFixture*) override {}

    std::vector<std::pair<const ktJoint*, std::string>> names;
    std::vector<std::string> said;
};

// Two wheels on revolute joints to the ground, geared at ratio 1 (so they turn opposite ways).
class GearedWheels : public JointTestWorld
{
protected:
    GearedWheels()
    {
        SetGravity(0.0f);
        wheel1 = CreateBody(ktVec2(-1.0f, 0.0f), 1.0f, 0.5f);
        wheel2 = CreateBody(ktVec2(1.0f, 0.0f), 1.0f, 0.5f);
        ktRevoluteJointDef rd;
        rd.Initialize(ground, wheel1, wheel1->GetPosition());
        axle1 = world.CreateJoint(&rd);
        rd.Initialize(ground, wheel2, wheel2->GetPosition());
        axle2 = world.CreateJoint(&rd);
        ktGearJointDef gd;
        gd.joint1 = axle1;
        gd.joint2 = axle2;
        gd.ratio = 1.0f;
        gear = world.CreateJoint(&gd);
        log.names = {{axle1, "axle1"}, {axle2, "axle2"}, {gear, "gear"}};
        world.SetDestructionListener(&log);
    }

    int JointCount() const
    {
        int count = 0;
        for (const ktJoint* j = world.GetJointList(); j; j = j->GetNext())
        {
            ++count;
        }
        EXPECT_EQ(count, world.GetJointCount());
        return count;
    }

    static bool Linked(const ktBody* body, const ktJoint* joint)
    {
        for (const ktJointEdge* e = body->GetJointList(); e; e = e->next)
        {
            if (e->joint == joint)
            {
                return true;
            }
        }
        return false;
    }

    ktBody* wheel1;
    ktBody* wheel2;
    ktJoint* axle1;
    ktJoint* axle2;
    ktJoint* gear;
    GoodbyeLog log;
};

} // namespace

// While the ground takes part, spinning one wheel turns the other the opposite way. Once the
// ground is deactivated the axles and the gear lose a body: each wheel then spins on as a free
// body, with exactly the velocity it had.
TEST_F(GearedWheels, GearIsSolvedOnlyWhileItsCoupledBodiesAreActive)
{
    wheel1->SetAngularVelocity(2.0f);
    Step(30);
    EXPECT_NEAR(wheel1->GetAngularVelocity(), 1.0f, 1e-4f);
    EXPECT_NEAR(wheel2->GetAngularVelocity(), -1.0f, 1e-4f);

    ground->SetActive(false);
    wheel1->SetAngularVelocity(3.0f);
    wheel2->SetAngularVelocity(0.5f);
    const float angle1 = wheel1->GetAngle(), angle2 = wheel2->GetAngle();
    const int steps = 30;
    Step(steps);
    EXPECT_EQ(wheel1->GetAngularVelocity(), 3.0f);
    EXPECT_EQ(wheel2->GetAngularVelocity(), 0.5f);
    EXPECT_NEAR(wheel1->GetAngle() - angle1, 3.0f * steps * kTestStep, 1e-4f);
    EXPECT_NEAR(wheel2->GetAngle() - angle2, 0.5f * steps * kTestStep, 1e-4f);
    for (const ktBody* wheel : {wheel1, wheel2})
    {
        EXPECT_EQ(wheel->GetLinearVelocity().x, 0.0f);
        EXPECT_EQ(wheel->GetLinearVelocity().y, 0.0f);
    }

    // Active again, the gear couples the wheels again: their speeds meet at the mean.
    ground->SetActive(true);
    Step(1);
    EXPECT_NEAR(wheel1->GetAngularVelocity() + wheel2->GetAngularVelocity(), 0.0f, 1e-4f);
}

namespace
{

// What is destroyed, and which goodbyes the destruction listener hears, in order.
struct DependencyCase
{
    const char* what;
    std::vector<std::string> goodbyes;
    int jointsLeft;
};

class GearDependency : public GearedWheels, public ::testing::WithParamInterface<DependencyCase>
{
};

} // namespace

// Destroying a coupled joint, or a body of one, destroys the gear first and says goodbye to it;
// the freed blocks are then reused by new joints and bodies, and the world steps on (the
// sanitizer build would catch any dangling gear).
TEST_P(GearDependency, GearGoesFirstAndIsReported)
{
    const DependencyCase& c = GetParam();
    wheel1->SetAngularVelocity(2.0f);
    Step(5);
    const std::string what = c.what;
    if (what == "axle1" || what == "axle2")
    {
        world.DestroyJoint(what == "axle1" ? axle1 : axle2);
    }
    else
    {
        world.DestroyBody(what == "ground" ? ground : wheel1);
    }
    EXPECT_EQ(log.said, c.goodbyes);
    EXPECT_EQ(JointCount(), c.jointsLeft);
    if (what != "wheel1")
    {
        EXPECT_FALSE(Linked(wheel1, gear));
    }
    EXPECT_FALSE(Linked(wheel2, gear));

    // New blocks of the sizes just freed, then steps.
    ktBody* extra = CreateBody(ktVec2(5.0f, 0.0f), 1.0f, 0.5f);
    ktRevoluteJointDef rd;
    rd.Initialize(wheel2, extra, ktVec2(3.0f, 0.0f));
    world.CreateJoint(&rd);
    wheel2->SetAngularVelocity(1.0f);
    Step(10);
    EXPECT_EQ(JointCount(), c.jointsLeft + 1);
    EXPECT_TRUE(std::isfinite(wheel2->GetAngularVelocity()));
}

INSTANTIATE_TEST_SUITE_P(GearedWheels, GearDependency,
                         ::testing::Values(DependencyCase{"axle1", {"gear"}, 1},
                                           DependencyCase{"axle2", {"gear"}, 1},
                                           DependencyCase{"ground", {"gear", "axle2", "axle1"}, 0},
                                           DependencyCase{"wheel1", {"gear", "axle1"}, 1}),
                         [](const ::testing::TestParamInfo<DependencyCase>& info)
                         { return std::string(info.param.what); });
