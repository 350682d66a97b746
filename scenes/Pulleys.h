// Two boxes hanging from a pulley of ratio 1.5: length A + 1.5 length B stays constant.
#ifndef PULLEYS_H
#define PULLEYS_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktPulleyJoint.h"

class Pulleys : public Test
{
public:
    Pulleys()
    {
        // The boxes are centred at y with half-sizes a and b, and L is the rope length on each
        // side. The ropes run from the box tops at 18 up to 30.
        const float y = 16.0f;
        const float L = 12.0f;
        const float a = 1.0f;
        const float b = 2.0f;

        ktBodyDef bd;
        // A default body is static and sits at the origin, so the wheel offsets are world
        // positions.
        ktBody* ground = m_world->CreateBody(&bd);
        ktCircleShape wheel;
        wheel.m_radius = 2.0f;
        wheel.m_p.Set(-10.0f, y + b + L);
        ground->CreateFixture(&wheel, 0.0f);
        wheel.m_p.Set(10.0f, y + b + L);
        ground->CreateFixture(&wheel, 0.0f);

        ktPolygonShape box;
        box.SetAsBox(a, b);
        ktBody* bodyA = CreateDynamicBody(m_world, ktVec2(-10.0f, y), &box, 5.0f);
        ktBody* bodyB = CreateDynamicBody(m_world, ktVec2(10.0f, y), &box, 5.0f);

        ktPulleyJointDef pulleyDef;
        ktVec2 anchor1(-10.0f, y + b);
        ktVec2 anchor2(10.0f, y + b);
        ktVec2 groundAnchor1(-10.0f, y + b + L);
        ktVec2 groundAnchor2(10.0f, y + b + L);
        // Both lengths start at 12, so the constant is 12 + 1.5 * 12 = 30, and A sinking by 3
        // lifts B by 2. The rope pulls B 1.5 times as hard as A; as the boxes weigh the same, A
        // goes down and B up.
        pulleyDef.Initialize(bodyA, bodyB, groundAnchor1, groundAnchor2, anchor1, anchor2, 1.5f);
        m_joint1 = (ktPulleyJoint*)m_world->CreateJoint(&pulleyDef);
    }

    void Keyboard(unsigned char key) override { (void)key; }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        float ratio = m_joint1->GetRatio();
        float L = m_joint1->GetLengthA() + ratio * m_joint1->GetLengthB();
        m_debugDraw.DrawString(5, m_textLine, "L1 + %4.2f * L2 = %4.2f", ratio, L);
        m_textLine += 15;
    }

    static Test* Create() { return new Pulleys; }

    ktPulleyJoint* m_joint1;
};

#endif
