// Bodies with joints: a pendulum on a revolute joint, and a wheel driven by a motor through a wheel
// joint. Prints the pendulum's measured period beside the small-swing formula, and how far the
// motorised cart has driven.
#include <kinetra/kinetra.h>

#include <cmath>
#include <cstdio>

namespace
{
// A pendulum of length 2 m hinged to a static pivot, released 10 degrees from the vertical.
// Returns its period in seconds, from two successive passes through the lowest point.
float PendulumPeriod()
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef pivotDef;
    pivotDef.position.Set(0.0f, 10.0f);
    ktBody* pivot = world.CreateBody(&pivotDef);

    const float length = 2.0f;
    const float start = 10.0f * kt_pi / 180.0f;
    ktBodyDef bobDef;
    bobDef.type = kt_dynamicBody;
    bobDef.position.Set(length * std::sin(start), 10.0f - length * std::cos(start));
    ktBody* bob = world.CreateBody(&bobDef);
    ktCircleShape ball;
    ball.m_radius = 0.05f; // small, so the bob is nearly a point mass
    bob->CreateFixture(&ball, 1.0f);

    ktRevoluteJointDef hinge;
    hinge.Initialize(pivot, bob, pivot->GetPosition());
    world.CreateJoint(&hinge);

    const float dt = 1.0f / 240.0f;
    float previousX = bob->GetPosition().x;
    float firstPass = -1.0f;
    int passes = 0;
    for (int i = 1; i <= 240 * 10; ++i)
    {
        world.Step(dt, 8, 3);
        const float x = bob->GetPosition().x;
        if ((previousX > 0.0f) != (x > 0.0f) && ++passes % 2 == 1)
        {
            // Every second crossing of x = 0 is one full period later.
            const float t = i * dt;
            if (firstPass >= 0.0f)
            {
                return t - firstPass;
            }
            firstPass = t;
        }
        previousX = x;
    }
    return -1.0f;
}

// A box chassis on two wheels, each hung on a wheel joint (a sprung axle); the rear wheel's motor
// turns it clockwise at 10 rad/s, so the cart drives to the right. Returns the distance driven in
// three seconds.
float DriveCart()
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef groundDef;
    ktBody* ground = world.CreateBody(&groundDef);
    ktEdgeShape road;
    road.Set(ktVec2(-50.0f, 0.0f), ktVec2(50.0f, 0.0f));
    ground->CreateFixture(&road, 0.0f);

    ktBodyDef bodyDef;
    bodyDef.type = kt_dynamicBody;
    bodyDef.position.Set(0.0f, 1.0f);
    ktBody* chassis = world.CreateBody(&bodyDef);
    ktPolygonShape frame;
    frame.SetAsBox(1.0f, 0.2f);
    chassis->CreateFixture(&frame, 1.0f);

    ktCircleShape tyre;
    tyre.m_radius = 0.4f;
    ktFixtureDef tyreDef;
    tyreDef.shape = &tyre;
    tyreDef.density = 1.0f;
    tyreDef.friction = 0.9f; // grip on the road
    ktWheelJoint* motor = nullptr;
    for (float x : {-0.8f, 0.8f})
    {
        bodyDef.position.Set(x, 0.4f);
        ktBody* wheel = world.CreateBody(&bodyDef);
        wheel->CreateFixture(&tyreDef);

        ktWheelJointDef axle;
        axle.Initialize(chassis, wheel, wheel->GetPosition(), ktVec2(0.0f, 1.0f));
        axle.frequencyHz = 4.0f; // suspension stiffness
        axle.dampingRatio = 0.7f;
        if (x < 0.0f)
        {
            axle.enableMotor = true;
            axle.motorSpeed = -10.0f; // rad/s; negative is clockwise
            axle.maxMotorTorque = 20.0f;
        }
        ktJoint* joint = world.CreateJoint(&axle);
        if (x < 0.0f)
        {
            motor = static_cast<ktWheelJoint*>(joint);
        }
    }

    for (int i = 0; i < 180; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    std::printf("rear wheel turns at %.1f rad/s\n", motor->GetJointSpeed());
    return chassis->GetPosition().x;
}
} // namespace

int main()
{
    const float period = PendulumPeriod();
    const float formula = 2.0f * kt_pi * std::sqrt(2.0f / 10.0f);
    std::printf("pendulum period %.3f s (small-swing formula %.3f s)\n", period, formula);
    std::printf("cart drove %.1f m\n", DriveCart());
    return 0;
}
