// Soft constraints: an undamped distance spring, wheel suspension and soft weld, displaced and let
// go in a weightless world, oscillate at their frequency whatever the body's mass or inertia (the
// stiffness is chosen from the effective mass), and the rigid rows around them keep holding.
// Damped, the distance, weld, wheel and mouse springs (between two free bodies where the joint
// has two) decay and oscillate as the damped oscillator's closed form says.
#include "JointTestWorld.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktMouseJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

namespace
{

// The damped oscillator released from rest at x0: x(t) = x0 e^(-sigma t) (cos(wd t) +
// (sigma / wd) sin(wd t)), sigma = zeta w, wd = w sqrt(1 - zeta^2), whose extrema fall every
// half period pi / wd with |x| = x0 e^(-sigma t). The springs are implicit in time, which adds
// a decay of about w^2 h / 2: at 960 Hz, 1 to 2 % of these cases' sigma, below the tolerance.
constexpr float kFineStep = 1.0f / 960.0f;

struct DampedCase
{
    const char* name;
    float hz;
    float zeta;
    /// Creates the spring, starts it deflected and returns its deflection (m or rad).
    std::function<std::function<float()>(const DampedCase&, ktWorld&, ktBody* ground)> create;
};

// Two free bodies of masses 2 and 1 on a spring: their separation oscillates with the reduced
// mass, which the joint's stiffness is chosen from.
std::function<float()> DampedDistance(const DampedCase& c, ktWorld& world, ktBody*)
{
    ktBody* a = CreateMassBody(world, ktVec2(0.0f, 0.0f), 2.0f, 0.3f);
    ktBody* b = CreateMassBody(world, ktVec2(1.2f, 0.0f), 1.0f, 0.1f);
    ktDistanceJointDef dd;
    dd.Initialize(a, b, a->GetPosition(), b->GetPosition());
    dd.length = 1.0f;
    dd.frequencyHz = c.hz;
    dd.dampingRatio = c.zeta;
    world.CreateJoint(&dd);
    return [=] { return (b->GetPosition() - a->GetPosition()).Length() - 1.0f; };
}

// Two free bodies welded at their common centre: the relative angle oscillates with the
// reduced inertia.
std::function<float()> DampedWeld(const DampedCase& c, ktWorld& world, ktBody*)
{
    ktBody* a = CreateMassBody(world, ktVec2(0.0f, 0.0f), 1.0f, 0.4f);
    ktBody* b = CreateMassBody(world, ktVec2(0.0f, 0.0f), 1.0f, 0.2f);
    ktWeldJointDef wd;
    wd.Initialize(a, b, a->GetPosition());
    wd.frequencyHz = c.hz;
    wd.dampingRatio = c.zeta;
    world.CreateJoint(&wd);
    b->SetTransform(b->GetPosition(), 0.25f);
    return [=] { return b->GetAngle() - a->GetAngle(); };
}

// A free chassis of mass 3 above a wheel of mass 1 on a vertical axis through both centres: the
// suspension oscillates with the reduced mass, and the spinning wheel does not disturb it.
std::function<float()> DampedWheel(const DampedCase& c, ktWorld& world, ktBody*)
{
    ktBody* chassis = CreateMassBody(world, ktVec2(0.0f, 0.5f), 3.0f, 1.0f);
    ktBody* wheel = CreateMassBody(world, ktVec2(0.0f, 0.0f), 1.0f, 0.1f);
    ktWheelJointDef wd;
    wd.Initialize(chassis, wheel, wheel->GetPosition(), ktVec2(0.0f, 1.0f));
    wd.frequencyHz = c.hz;
    wd.dampingRatio = c.zeta;
    auto* joint = static_cast<ktWheelJoint*>(world.CreateJoint(&wd));
    wheel->SetTransform(ktVec2(0.0f, -0.2f), 0.0f);
    wheel->SetAngularVelocity(3.0f);
    return [=] { return joint->GetJointTranslation(); };
}

// A body of mass 2 grabbed at its centre, whose target then moves 0.2 away: the mouse joint
// chooses its stiffness from the body's mass.
std::function<float()> DampedMouse(const DampedCase& c, ktWorld& world, ktBody* ground)
{
    ktBody* body = CreateMassBody(world, ktVec2(0.2f, 0.0f), 2.0f, 0.5f);
    ktMouseJointDef md;
    md.bodyA = ground;
    md.bodyB = body;
    md.target = body->GetPosition(); // grabbed at its centre

    md.maxForce = 1000.0f;
    md.frequencyHz = c.hz;
    md.dampingRatio = c.zeta;
    static_cast<ktMouseJoint*>(world.CreateJoint(&md))->SetTarget(ktVec2(0.0f, 0.0f));
    return [=] { return body->GetPosition().x; };
}

} // namespace

TEST_F(Spring, DampedSpringDecaysAtTheClosedFormRateAndFrequency)
{
    const DampedCase cases[] = {
        {"distance", 1.0f, 0.15f, DampedDistance},
        {"weld", 0.7f, 0.2f, DampedWeld},
        {"wheel", 1.5f, 0.25f, DampedWheel},
        {"mouse", 1.0f, 0.3f, DampedMouse},
    };
    for (const DampedCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ktWorld springWorld(ktVec2(0.0f, 0.0f));
        ktBodyDef gd;
        std::function<float()> deflection = c.create(c, springWorld, springWorld.CreateBody(&gd));

        // Extrema (|x| and time) and zero crossings (interpolated) over two and a half periods.
        std::vector<std::pair<float, float>> extrema{{std::fabs(deflection()), 0.0f}};
        std::vector<float> crossings;
        float x = deflection();
        float direction = 0.0f; // of the last change; equal samples do not make an extremum
        const int steps = int(std::lround(2.5f / (c.hz * kFineStep)));
        for (int i = 1; i <= steps; ++i)
        {
            springWorld.Step(kFineStep, 8, 3);
            const float next = deflection();
            if (next != x)
            {
                const float now = next > x ? 1.0f : -1.0f;
                if (direction * now < 0.0f)
                {
                    extrema.emplace_back(std::fabs(x), float(i - 1) * kFineStep);
                }
                direction = now;
            }
            if ((x < 0.0f) != (next < 0.0f))
            {
                crossings.push_back((float(i - 1) + x / (x - next)) * kFineStep);
            }
            x = next;
        }
        ASSERT_GE(extrema.size(), 4u);
        ASSERT_GE(crossings.size(), 4u);

        const float omega = kTwoPi * c.hz;
        const float sigma = c.zeta * omega;
        const float omegaD = omega * std::sqrt(1.0f - c.zeta * c.zeta);
        const auto& first = extrema.front();
        const auto& last = extrema.back();
        const float measuredSigma =
            std::log(first.first / last.first) / (last.second - first.second);
        const float halfPeriod =
            (crossings.back() - crossings.front()) / float(crossings.size() - 1);
        EXPECT_NEAR(measuredSigma, sigma, 0.05f * sigma);
        EXPECT_NEAR(kTwoPi / (2.0f * halfPeriod), omegaD, 0.01f * omegaD);
    }
}
