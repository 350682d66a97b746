// Revolute and prismatic joints against closed-form mechanics: pendulum periods, limits, and
// motion confined to the axis.
#include "JointTestWorld.h"

#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"

#include <algorithm>

namespace
{

using Revolute = JointTestWorld;
using Prismatic = JointTestWorld;

// Rotational inertia of a solid box of mass m and full sides w, h about its centre.
float BoxInertia(float m, float w, float h)
{
    return m * (w * w + h * h) / 12.0f;
}

} // namespace

// A bob of length L hung at the angle theta0 from a pivot at the origin; the period is measured
// from the horizontal position of the centre of mass.
TEST_F(Revolute, PendulumSwingsWithTheSmallAnglePeriod)
{
    struct PendulumCase
    {
        float length;    // pivot to centre of mass
        float width;     // rod width along the swing plane (0: small disc bob)
        float rodLength; // 0: small disc bob; else a uniform rod pivoted at its end
    };
    const PendulumCase cases[] = {{1.0f, 0.0f, 0.0f}, {2.5f, 0.0f, 0.0f}, {0.5f, 0.1f, 1.0f}};
    const float bobRadius = 0.05f;
    const float theta0 = 0.08f;
    for (const PendulumCase& c : cases)
    {
        SCOPED_TRACE(c.length);
        float mass = 2.0f;
        // About the centre of mass; the pivot adds m L^2 (parallel axis). A hinge pins a point of
        // the body, so even a bob must be able to turn.
        float inertiaCm = c.rodLength > 0.0f ? BoxInertia(mass, c.width, c.rodLength)
                                             : 0.5f * mass * bobRadius * bobRadius;
        float inertiaPivot = inertiaCm + mass * c.length * c.length;
        float expected = kTwoPi * std::sqrt(inertiaPivot / (mass * kTestGravity * c.length));

        ktVec2 centre(c.length * std::sin(theta0), -c.length * std::cos(theta0));
        ktBody* bob = CreateBody(centre, mass, inertiaCm, theta0);
        ktRevoluteJointDef rd;
        rd.Initialize(ground, bob, ktVec2(0.0f, 0.0f));
        ktJoint* joint = world.CreateJoint(&rd);

        float period = MeasurePeriod([&] { return bob->GetWorldCenter().x; }, 4.5f * expected);
        EXPECT_NEAR(period, expected, 0.02f * expected);
        // The pivot stays put.
        EXPECT_LT((joint->GetAnchorB() - joint->GetAnchorA()).Length(), kt_linearSlop);

        world.DestroyBody(bob);
    }
}

// A rod hinged at one end is driven against a limit, by gravity or by its motor, and stays there.
TEST_F(Revolute, LimitStopsRotationAtTheBound)
{
    struct LimitCase
    {
        const char* name;
        float gravity;
        float motorSpeed;
        float lower, upper;
        float bound;
    };
    const LimitCase cases[] = {
        {"gravity to lower", -kTestGravity, 0.0f, -0.5f, 0.5f, -0.5f},
        {"motor to upper", 0.0f, 2.0f, -0.5f, 0.3f, 0.3f},
        {"motor to lower", 0.0f, -3.0f, -0.2f, 0.9f, -0.2f},
    };
    for (const LimitCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetGravity(c.gravity);
        const float mass = 1.0f, length = 1.0f;
        ktBody* rod = CreateBody(ktVec2(0.5f * length, 0.0f), mass, BoxInertia(mass, length, 0.1f));
        ktRevoluteJointDef rd;
        rd.Initialize(ground, rod, ktVec2(0.0f, 0.0f));
        rd.enableLimit = true;
        rd.lowerAngle = c.lower;
        rd.upperAngle = c.upper;
        rd.enableMotor = c.motorSpeed != 0.0f;
        rd.motorSpeed = c.motorSpeed;
        rd.maxMotorTorque = 50.0f;
        auto* joint = Create<ktRevoluteJoint>(rd);

        // Before the limit is seen the rod can move at most one step past it.
        float worstOvershoot = 0.0f;
        for (int i = 0; i < StepsFor(3.0f); ++i)
        {
            Step();
            float angle = joint->GetJointAngle();
            worstOvershoot = std::max({worstOvershoot, c.lower - angle, angle - c.upper});
        }
        EXPECT_LT(worstOvershoot, 0.1f);
        EXPECT_NEAR(joint->GetJointAngle(), c.bound, kt_angularSlop + 0.005f);
        EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 0.01f);
        world.DestroyBody(rod);
    }
}

// A spinning box slides under gravity on an inclined axis: no rotation, no motion off the axis,
// the free acceleration g * sin(incline) along it, and a stop at the limit.
TEST_F(Prismatic, KeepsMotionOnItsAxisAndStopsAtTheLimits)
{
    struct AxisCase
    {
        ktVec2 axis; // world direction, normalised below
        float lower, upper;
        float bound;
    };
    const AxisCase cases[] = {{ktVec2(1.0f, 1.0f), -1.0f, 1.0f, -1.0f},
                              {ktVec2(-1.0f, -2.0f), -0.5f, 1.5f, 1.5f}};
    for (const AxisCase& c : cases)
    {
        ktVec2 axis = c.axis;
        axis.Normalize();
        SCOPED_TRACE(axis.y);
        ktBody* box = CreateBody(ktVec2(1.0f, 3.0f), 2.0f, 0.4f);
        box->SetAngularVelocity(4.0f);
        ktPrismaticJointDef pd;
        pd.Initialize(ground, box, box->GetPosition(), c.axis);
        pd.enableLimit = true;
        pd.lowerTranslation = c.lower;
        pd.upperTranslation = c.upper;
        auto* joint = Create<ktPrismaticJoint>(pd);

        const ktVec2 start = box->GetPosition();
        const ktVec2 perp(-axis.y, axis.x);
        const float accel = -kTestGravity * axis.y; // gravity's component along the axis
        for (int i = 1; i <= StepsFor(4.0f); ++i)
        {
            Step();
            ktVec2 d = box->GetPosition() - start;
            ASSERT_LT(std::fabs(ktDot(d, perp)), kt_linearSlop) << "step " << i;
            ASSERT_LT(std::fabs(box->GetAngle()), kt_angularSlop) << "step " << i;
            float t = i * kTestStep;
            if (t <= 0.3f)
            {
                // Semi-implicit Euler from rest: x = a t (t + h) / 2.
                float expected = 0.5f * accel * t * (t + kTestStep);
                ASSERT_NEAR(ktDot(d, axis), expected, 0.01f * std::fabs(expected) + 1e-5f)
                    << "step " << i;
            }
        }
        EXPECT_NEAR(joint->GetJointTranslation(), c.bound, kt_linearSlop + 1e-3f);
        EXPECT_NEAR(joint->GetJointSpeed(), 0.0f, 0.01f);
        world.DestroyBody(box);
    }
}

// Both bodies free in a weightless world, spinning together: the slider stays on the carriage's
// rotating axis, keeps its relative angle, is flung out against the upper limit, and the internal
// impulses conserve the total momentum.
TEST_F(Prismatic, SliderRidesTheAxisOfASpinningCarriage)
{
    SetGravity(0.0f);
    ktBody* carriage = CreateBody(ktVec2(0.0f, 0.0f), 5.0f, 2.0f);
    ktBody* slider = CreateBody(ktVec2(0.3f, 0.0f), 1.0f, 0.1f);
    carriage->SetAngularVelocity(2.0f);
    slider->SetAngularVelocity(2.0f);
    slider->SetLinearVelocity(ktVec2(0.0f, 0.6f)); // the carriage's velocity at the slider
    ktPrismaticJointDef pd;
    pd.Initialize(carriage, slider, slider->GetPosition(), ktVec2(1.0f, 0.0f));
    pd.enableLimit = true;
    pd.lowerTranslation = -0.2f;
    pd.upperTranslation = 0.7f;
    auto* joint = Create<ktPrismaticJoint>(pd);

    auto momentum = [&]
    {
        return carriage->GetMass() * carriage->GetLinearVelocity() +
               slider->GetMass() * slider->GetLinearVelocity();
    };
    const ktVec2 p0 = momentum();
    for (int i = 1; i <= StepsFor(3.0f); ++i)
    {
        Step();
        ktVec2 local = carriage->GetLocalPoint(slider->GetPosition());
        ASSERT_LT(std::fabs(local.y), kt_linearSlop) << "step " << i;
        ASSERT_LT(std::fabs(slider->GetAngle() - carriage->GetAngle()), kt_angularSlop)
            << "step " << i;
        ASSERT_LT((momentum() - p0).Length(), 1e-4f) << "step " << i;
    }
    EXPECT_NEAR(joint->GetJointTranslation(), 0.7f, kt_linearSlop + 1e-3f);
}

TEST_F(Prismatic, StoresItsAxisAsAUnitVector)
{
    ktBody* box = CreateBody(ktVec2(0.0f, 0.0f), 1.0f, 1.0f);
    ktPrismaticJointDef pd;
    pd.Initialize(ground, box, ktVec2(0.0f, 0.0f), ktVec2(2.0f, 1.0f));
    auto* joint = Create<ktPrismaticJoint>(pd);
    EXPECT_NEAR(joint->GetLocalAxisA().x, 2.0f / std::sqrt(5.0f), 1e-6f);
    EXPECT_NEAR(joint->GetLocalAxisA().y, 1.0f / std::sqrt(5.0f), 1e-6f);
}
