// Shared fixture of the joint tests: a world without contacts (bodies carry no fixtures, their
// mass properties are set directly), a static ground body at the origin, and measuring helpers.
#ifndef KT_JOINT_TEST_WORLD_H
#define KT_JOINT_TEST_WORLD_H

#include "dynamics/ktBody.h"
#include "dynamics/ktWorld.h"
#include "joints/ktJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

constexpr float kTestStep = 1.0f / 60.0f;
constexpr float kTestGravity = 10.0f;
constexpr float kTwoPi = 6.28318530718f;

/// A dynamic body with its centre of mass at its origin and the given mass and rotational inertia
/// about it (0 inertia: a body that cannot rotate).
inline ktBody* CreateMassBody(ktWorld& world, const ktVec2& position, float mass, float inertia,
                              float angle = 0.0f)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position = position;
    bd.angle = angle;
    ktBody* body = world.CreateBody(&bd);
    ktMassData md;
    md.mass = mass;
    md.center.SetZero();
    md.I = inertia;
    body->SetMassData(&md);
    return body;
}

class JointTestWorld : public ::testing::Test
{
protected:
    JointTestWorld() : world(ktVec2(0.0f, -kTestGravity))
    {
        // Sleeping would freeze bodies that rest on purpose (hanging loads, settled limits).
        world.SetAllowSleeping(false);
        ktBodyDef bd;
        ground = world.CreateBody(&bd);
    }

    void SetGravity(float gy) { world.SetGravity(ktVec2(0.0f, gy)); }

    /// CreateMassBody in the fixture's world.
    ktBody* CreateBody(const ktVec2& position, float mass, float inertia, float angle = 0.0f)
    {
        return CreateMassBody(world, position, mass, inertia, angle);
    }

    template <typename Joint> Joint* Create(const ktJointDef& def)
    {
        return static_cast<Joint*>(world.CreateJoint(&def));
    }

    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
        {
            world.Step(kTestStep, 8, 3);
        }
    }

    static int StepsFor(float seconds) { return int(std::lround(seconds / kTestStep)); }

    /// Steps for the given time and returns the mean period between upward zero crossings of the
    /// signal (linearly interpolated), or 0 when fewer than two crossings occurred.
    float MeasurePeriod(const std::function<float()>& signal, float seconds)
    {
        std::vector<float> crossings;
        float previous = signal();
        for (int i = 1; i <= StepsFor(seconds); ++i)
        {
            Step();
            float current = signal();
            if (previous < 0.0f && current >= 0.0f)
            {
                float fraction = previous / (previous - current);
                crossings.push_back((float(i - 1) + fraction) * kTestStep);
            }
            previous = current;
        }
        if (crossings.size() < 2)
        {
            return 0.0f;
        }
        return (crossings.back() - crossings.front()) / float(crossings.size() - 1);
    }

    ktWorld world;
    ktBody* ground;
};

/// Puts a body to sleep through its public interface.
inline void Sleep(ktBody* body)
{
    body->SetAwake(false);
}

#endif
