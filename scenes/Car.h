// A car with a sprung, motor-driven rear wheel on a long track of bumps, a see-saw, a plank bridge
// and a stack of boxes. The view follows the car; the suspension frequency can be tuned.
#ifndef CAR_H
#define CAR_H

#include <algorithm>

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktRevoluteJoint.h"
#include "joints/ktWheelJoint.h"

// The constructor sets the tuning values, lays the static track, hangs the see-saw and bridge on
// it and puts the car together last. The two wheel joints are kept as members because Keyboard
// changes them while the scene runs: the motor through m_spring1 alone, the spring frequency
// through both. Step reads the car's position to move the view before the world advances.
class Car : public Test
{
public:
    Car()
    {
        // These must be set before CreateCar, because CreateSpring copies the frequency and
        // damping into each joint definition.
        m_hz = 4.0f;
        m_zeta = 0.7f;
        m_speed = 50.0f;

        ktBody* ground = CreateTrack();
        CreateSeeSaw(ground);
        CreateBridge(ground);

        ktPolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        for (int i = 0; i < 5; ++i)
        {
            // The boxes are 1 high and centred at y = 0.5, 1.5 and so on to 4.5, so they start
            // exactly stacked on the flat run between x = 200 and 240.
            CreateDynamicBody(m_world, ktVec2(230.0f, 0.5f + i), &box, 0.5f);
        }

        CreateCar();
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'a':
            // A positive speed turns the wheel counter-clockwise, which rolls the car to the left;
            // the key for right therefore uses the negative value.
            m_spring1->SetMotorSpeed(m_speed);
            break;
        case 's':
            // The motor stays enabled with a target speed of zero, so it brakes with up to its
            // maximum torque instead of letting the wheel roll freely.
            m_spring1->SetMotorSpeed(0.0f);
            break;
        case 'd':
            m_spring1->SetMotorSpeed(-m_speed);
            break;
        case 'q':
            // The frequency stops at zero: from 4 it takes four presses to get there, and further
            // ones change nothing. Both joints get the same value so that front and rear stay
            // matched.
            m_hz = std::max(0.0f, m_hz - 1.0f);
            m_spring1->SetSpringFrequency(m_hz);
            m_spring2->SetSpringFrequency(m_hz);
            break;
        case 'e':
            m_hz += 1.0f;
            m_spring1->SetSpringFrequency(m_hz);
            m_spring2->SetSpringFrequency(m_hz);
            break;
        }
    }

    void Step(Settings* settings) override
    {
        m_debugDraw.DrawString(5, m_textLine,
                               "Keys: left = a, brake = s, right = d, hz down = q, hz up = e");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "frequency = %g hz, damping ratio = %g", m_hz,
                               m_zeta);
        m_textLine += 15;

        // Only x follows the car, so hills and jumps do not move the view up or down. The position
        // is the one left by the previous step.
        settings->viewCenter.x = m_car->GetPosition().x;
        Test::Step(settings);
    }

    static Test* Create() { return new Car; }

    ktBody* m_car;
    ktBody* m_wheel1;
    ktBody* m_wheel2;

    float m_hz;
    float m_zeta;
    float m_speed;
    ktWheelJoint* m_spring1;
    ktWheelJoint* m_spring2;

private:
    /// The static track: flat runs, two rounds of bumps, a gap for the bridge, a ramp and a wall.
    ktBody* CreateTrack()
    {
        ktBodyDef bd;
        ktBody* ground = m_world->CreateBody(&bd);

        ktEdgeShape shape;
        ktFixtureDef fd;
        fd.shape = &shape;
        fd.density = 0.0f;
        fd.friction = 0.6f;

        shape.Set(ktVec2(-20.0f, 0.0f), ktVec2(20.0f, 0.0f));
        ground->CreateFixture(&fd);

        // Heights at the end of each segment. Both rounds end at 0, so the second begins level and
        // the flat run after them joins without a step.
        const float hs[10] = {0.25f, 1.0f, 4.0f, 0.0f, 0.0f, -1.0f, -2.0f, -2.0f, -1.25f, 0.0f};
        float x = 20.0f;
        float y1 = 0.0f;
        const float dx = 5.0f;
        for (int round = 0; round < 2; ++round)
        {
            for (float y2 : hs)
            {
                // Each segment starts where the last one ended. The first goes from (20, 0) to
                // (25, 0.25), the next on to (30, 1), and after 20 segments of length 5 x has
                // reached 120.
                shape.Set(ktVec2(x, y1), ktVec2(x + dx, y2));
                ground->CreateFixture(&fd);
                y1 = y2;
                x += dx;
            }
        }

        // The first run starts at 120, where the bumps stop. The space from 160 to 200 is left for
        // the planks, and the ramp ends 5 high at x = 250, before a gap of 10 that the car has to
        // jump.
        const ktVec2 edges[5][2] = {
            {ktVec2(120.0f, 0.0f), ktVec2(160.0f, 0.0f)},
            {ktVec2(200.0f, 0.0f), ktVec2(240.0f, 0.0f)},
            {ktVec2(240.0f, 0.0f), ktVec2(250.0f, 5.0f)},
            {ktVec2(260.0f, 0.0f), ktVec2(300.0f, 0.0f)},
            {ktVec2(300.0f, 0.0f), ktVec2(300.0f, 20.0f)},
        };
        for (const auto& edge : edges)
        {
            shape.Set(edge[0], edge[1]);
            ground->CreateFixture(&fd);
        }
        return ground;
    }

    /// A limited see-saw, set rocking by an angular impulse.
    void CreateSeeSaw(ktBody* ground)
    {
        ktPolygonShape shape;
        shape.SetAsBox(10.0f, 0.25f);
        ktBody* body = CreateDynamicBody(m_world, ktVec2(140.0f, 1.0f), &shape, 1.0f);

        ktRevoluteJointDef jd;
        jd.Initialize(ground, body, body->GetPosition());
        // Joint angles are in radians, so 8 degrees becomes about 0.14 to either side of level.
        jd.lowerAngle = -8.0f * kt_pi / 180.0f;
        jd.upperAngle = 8.0f * kt_pi / 180.0f;
        jd.enableLimit = true;
        m_world->CreateJoint(&jd);

        const float angularImpulse = 100.0f;
        body->SetAwake(true);
        // An angular impulse changes the spin by impulse times inverse inertia. The plank has mass
        // 10 and inertia of about 333.5, so it gains about 0.3 radians per second,
        // counter-clockwise, and its left end dips first.
        body->SetAngularVelocity(body->GetAngularVelocity() + angularImpulse * body->m_invI);
    }

    /// Twenty hinged planks spanning the gap from x = 160 to x = 200.
    void CreateBridge(ktBody* ground)
    {
        ktPolygonShape plank;
        plank.SetAsBox(1.0f, 0.125f);
        ktFixtureDef fd;
        fd.shape = &plank;
        fd.density = 1.0f;
        fd.friction = 0.6f;

        ktRevoluteJointDef jd;
        // The planks are 2 long and centred from x = 161 to 199, filling the gap of 40. With half
        // a thickness of 0.125 below zero, their tops are level with the track.
        ktBody* last = CreateJointedRow(m_world, ground, fd, ktVec2(161.0f, -0.125f),
                                        ktVec2(2.0f, 0.0f), 20, jd);
        jd.Initialize(last, ground, ktVec2(200.0f, -0.125f));
        m_world->CreateJoint(&jd);
    }

    /// The chassis, its two wheels and their suspension; only the rear wheel has a motor.
    void CreateCar()
    {
        ktVec2 vertices[6] = {ktVec2(-1.5f, -0.5f), ktVec2(1.5f, -0.5f),  ktVec2(1.5f, 0.0f),
                              ktVec2(0.0f, 0.9f),   ktVec2(-1.15f, 0.9f), ktVec2(-1.5f, 0.2f)};
        ktPolygonShape chassis;
        chassis.Set(vertices, 6);
        // The chassis has to exist before the springs are made, since CreateSpring attaches each
        // wheel to m_car.
        m_car = CreateDynamicBody(m_world, ktVec2(0.0f, 1.0f), &chassis, 1.0f);

        ktCircleShape circle;
        circle.m_radius = 0.4f;
        ktFixtureDef fd;
        fd.shape = &circle;
        fd.density = 1.0f;
        fd.friction = 0.9f;
        m_wheel1 = CreateDynamicBody(m_world, ktVec2(-1.0f, 0.35f), fd);
        m_wheel2 = CreateDynamicBody(m_world, ktVec2(1.0f, 0.4f), fd);

        m_spring1 = CreateSpring(m_wheel1, 20.0f, true);
        m_spring2 = CreateSpring(m_wheel2, 10.0f, false);
    }

    // Joins a wheel to the chassis at the wheel's own centre, so it spins in place and travels
    // along the vertical axis. With enableMotor false the given torque has no effect.
    ktWheelJoint* CreateSpring(ktBody* wheel, float maxMotorTorque, bool enableMotor)
    {
        ktWheelJointDef jd;
        jd.Initialize(m_car, wheel, wheel->GetPosition(), ktVec2(0.0f, 1.0f));
        jd.motorSpeed = 0.0f;
        jd.maxMotorTorque = maxMotorTorque;
        jd.enableMotor = enableMotor;
        jd.frequencyHz = m_hz;
        jd.dampingRatio = m_zeta;
        // The definition is for a wheel joint, so the joint made from it can be cast down to that
        // type.
        return (ktWheelJoint*)m_world->CreateJoint(&jd);
    }
};

#endif
