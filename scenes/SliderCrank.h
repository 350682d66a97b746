// A motor-driven crank pushes a piston up and down a vertical slider whose own motor, at speed 0,
// acts as friction; a payload box rides on the piston.
#ifndef SLIDER_CRANK_H
#define SLIDER_CRANK_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"

class SliderCrank : public Test
{
public:
    // The parts start in one upright line with pins at y = 5, 9 and 17, giving a crank of length 4
    // and a follower of length 8. The piston starts at the top of its stroke, 5 + 4 + 8 = 17, and
    // half a turn later is at 5 - 4 + 8 = 9. Moving one pin means moving the bodies that meet
    // there.
    SliderCrank()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape crankShape;
        crankShape.SetAsBox(0.5f, 2.0f);
        ktBody* crank = CreateDynamicBody(m_world, ktVec2(0.0f, 7.0f), &crankShape, 2.0f);
        ktRevoluteJointDef rjd;
        rjd.Initialize(ground, crank, ktVec2(0.0f, 5.0f));
        // Half a turn per second, so a full stroke up and down takes two seconds if the torque
        // suffices.
        rjd.motorSpeed = 1.0f * kt_pi;
        rjd.maxMotorTorque = 10000.0f;
        rjd.enableMotor = true;
        m_joint1 = (ktRevoluteJoint*)m_world->CreateJoint(&rjd);

        ktPolygonShape followerShape;
        followerShape.SetAsBox(0.5f, 4.0f);
        ktBody* follower = CreateDynamicBody(m_world, ktVec2(0.0f, 13.0f), &followerShape, 2.0f);
        ktRevoluteJointDef followerHinge;
        followerHinge.Initialize(crank, follower, ktVec2(0.0f, 9.0f));
        // This hinge is passive; the crank's motor drives the whole linkage.
        followerHinge.enableMotor = false;
        m_world->CreateJoint(&followerHinge);

        ktPolygonShape box;
        box.SetAsBox(1.5f, 1.5f);
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.fixedRotation = true;
        bd.position.Set(0.0f, 17.0f);
        ktBody* piston = m_world->CreateBody(&bd);
        piston->CreateFixture(&box, 2.0f);
        ktRevoluteJointDef pistonHinge;
        pistonHinge.Initialize(follower, piston, ktVec2(0.0f, 17.0f));
        m_world->CreateJoint(&pistonHinge);

        ktPrismaticJointDef pjd;
        pjd.Initialize(ground, piston, ktVec2(0.0f, 17.0f), ktVec2(0.0f, 1.0f));
        // No motor speed is set, so the motor resists sliding in either direction with a force of
        // at most 1000.
        pjd.maxMotorForce = 1000.0f;
        pjd.enableMotor = true;
        m_joint2 = (ktPrismaticJoint*)m_world->CreateJoint(&pjd);

        // The payload's underside starts at 21.5 and the piston's top at 18.5, so it first drops 3
        // units.
        CreateDynamicBody(m_world, ktVec2(0.0f, 23.0f), &box, 2.0f);
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'f':
            m_joint2->EnableMotor(!m_joint2->IsMotorEnabled());
            // Body B is the piston, the second body given to Initialize. Waking it lets the change
            // act even if the linkage had gone to sleep.
            m_joint2->GetBodyB()->SetAwake(true);
            break;
        case 'm':
            m_joint1->EnableMotor(!m_joint1->IsMotorEnabled());
            m_joint1->GetBodyB()->SetAwake(true);
            break;
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Keys: (f) toggle friction, (m) toggle motor");
        m_textLine += 15;
        // Read after the step, with the step rate turning the joint's impulse into a torque.
        float torque = m_joint1->GetMotorTorque(settings->hz);
        m_debugDraw.DrawString(5, m_textLine, "Motor Torque = %5.0f", torque);
        m_textLine += 15;
    }

    static Test* Create() { return new SliderCrank; }

    ktRevoluteJoint* m_joint1;
    ktPrismaticJoint* m_joint2;
};

#endif
