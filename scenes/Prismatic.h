// A box on a sloped prismatic joint with a limit and a motor that can be switched and reversed.
#ifndef PRISMATIC_H
#define PRISMATIC_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktPrismaticJoint.h"

class Prismatic : public Test
{
public:
    Prismatic()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape shape;
        shape.SetAsBox(2.0f, 0.5f);
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(-10.0f, 10.0f);
        // A quarter turn stands the 4 by 1 box on end.
        bd.angle = 0.5f * kt_pi;
        // The box stays simulated even when the limit or motor holds it still, so the key handlers
        // need not wake it.
        bd.allowSleep = false;
        ktBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(&shape, 5.0f);

        ktVec2 axis(2.0f, 1.0f);
        // Normalising gives about (0.894, 0.447), so the limits below are distances along the
        // slope.
        axis.Normalize();
        ktPrismaticJointDef pjd;
        // Both bodies share this anchor at creation, so translation starts at 0, on the lower
        // limit. The motor can carry the box 20 units, from (-10, 10) to about (7.9, 18.9).
        pjd.Initialize(ground, body, ktVec2(0.0f, 0.0f), axis);
        pjd.motorSpeed = 10.0f;
        pjd.maxMotorForce = 10000.0f;
        pjd.enableMotor = true;
        pjd.lowerTranslation = 0.0f;
        pjd.upperTranslation = 20.0f;
        pjd.enableLimit = true;
        m_joint = (ktPrismaticJoint*)m_world->CreateJoint(&pjd);
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'l':
            m_joint->EnableLimit(!m_joint->IsLimitEnabled());
            break;
        case 'm':
            m_joint->EnableMotor(!m_joint->IsMotorEnabled());
            break;
        case 's':
            // Only the sign changes: 10 becomes -10, which drives the box back towards translation
            // 0.
            m_joint->SetMotorSpeed(-m_joint->GetMotorSpeed());
            break;
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Keys: (l) limits, (m) motors, (s) speed");
        m_textLine += 15;
        // The step rate lets the joint turn the last step's impulse into a force.
        float force = m_joint->GetMotorForce(settings->hz);
        m_debugDraw.DrawString(5, m_textLine, "Motor Force = %4.0f", force);
        m_textLine += 15;
    }

    static Test* Create() { return new Prismatic; }

    ktPrismaticJoint* m_joint;
};

#endif
