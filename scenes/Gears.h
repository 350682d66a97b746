// Two gear trains: one carried by a swinging bar, and one anchored to the ground in which two
// wheels and a rack are coupled by gear joints, so that the rack falling under gravity turns both
// wheels at fixed ratios.
#ifndef GEARS_H
#define GEARS_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktGearJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"

// Builds both trains in the constructor; after that, each Step advances the world and prints the
// two sums that the anchored train's gear joints hold constant. A gear joint couples two existing
// joints, so the bodies come first, then the joints carrying them, then the gear joints. The
// anchored train's joints are kept in members because Step reads their angles, translation and
// ratios, while the floating train's are left to the world.
class Gears : public Test
{
public:
    Gears()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(50.0f, 0.0f), ktVec2(-50.0f, 0.0f));

        // Both trains share these shapes: circle1 for the hub and wheel 1, circle2 for the gear
        // and wheel 2, box for the bar and the rack. The gear ratios follow the radii, but the
        // body positions are literals, so changing a radius also means moving the centres.
        ktCircleShape circle1;
        circle1.m_radius = 1.0f;
        ktCircleShape circle2;
        circle2.m_radius = 2.0f;
        ktPolygonShape box;
        box.SetAsBox(0.5f, 5.0f);

        // The floating train: a gear on a bar that hangs from a static hub.
        {
            ktBodyDef bd1;
            bd1.position.Set(10.0f, 9.0f);
            ktBody* hub = m_world->CreateBody(&bd1);
            hub->CreateFixture(&circle1, 0.0f);

            ktBody* bar = CreateDynamicBody(m_world, ktVec2(10.0f, 8.0f), &box, 5.0f);
            ktBody* gear = CreateDynamicBody(m_world, ktVec2(10.0f, 6.0f), &circle2, 5.0f);

            ktRevoluteJointDef jd1;
            // The bar comes first in this joint and in jd2, leaving the hub and the gear as second
            // bodies, the same two that jd4 names.
            jd1.Initialize(bar, hub, ktVec2(10.0f, 9.0f));
            ktJoint* barHub = m_world->CreateJoint(&jd1);

            ktRevoluteJointDef jd2;
            jd2.Initialize(bar, gear, ktVec2(10.0f, 6.0f));
            ktJoint* barGear = m_world->CreateJoint(&jd2);

            ktGearJointDef jd4;
            jd4.bodyA = hub;
            jd4.bodyB = gear;
            jd4.joint1 = barHub;
            jd4.joint2 = barGear;
            // The centres are 3 apart, the sum of the radii, so the circles touch at y = 8; the
            // ratio is 2 / 1 = 2.
            jd4.ratio = circle2.m_radius / circle1.m_radius;
            m_world->CreateJoint(&jd4);
        }

        // The anchored train: wheel 1 meshes with wheel 2, which meshes with the rack.
        {
            ktBody* wheel1 = CreateDynamicBody(m_world, ktVec2(-3.0f, 12.0f), &circle1, 5.0f);
            ktRevoluteJointDef jd1;
            jd1.Initialize(ground, wheel1, wheel1->GetPosition());
            m_joint1 = (ktRevoluteJoint*)m_world->CreateJoint(&jd1);

            ktBody* wheel2 = CreateDynamicBody(m_world, ktVec2(0.0f, 12.0f), &circle2, 5.0f);
            ktRevoluteJointDef jd2;
            jd2.Initialize(ground, wheel2, wheel2->GetPosition());
            m_joint2 = (ktRevoluteJoint*)m_world->CreateJoint(&jd2);

            ktBody* rack = CreateDynamicBody(m_world, ktVec2(2.5f, 12.0f), &box, 5.0f);
            ktPrismaticJointDef jd3;
            jd3.Initialize(ground, rack, rack->GetPosition(), ktVec2(0.0f, 1.0f));
            // The rack's centre can travel from y = 7 to 17, so its lower end stops at y = 2,
            // clear of the ground edge.
            jd3.lowerTranslation = -5.0f;
            jd3.upperTranslation = 5.0f;
            jd3.enableLimit = true;
            m_joint3 = (ktPrismaticJoint*)m_world->CreateJoint(&jd3);

            ktGearJointDef jd4;
            jd4.bodyA = wheel1;
            jd4.bodyB = wheel2;
            jd4.joint1 = m_joint1;
            jd4.joint2 = m_joint2;
            jd4.ratio = circle2.m_radius / circle1.m_radius;
            m_joint4 = (ktGearJoint*)m_world->CreateJoint(&jd4);

            ktGearJointDef jd5;
            jd5.bodyA = wheel2;
            jd5.bodyB = rack;
            jd5.joint1 = m_joint2;
            jd5.joint2 = m_joint3;
            // Here theta2 - 0.5 * delta is constant: when the rack drops by 1, wheel 2 turns by
            // -0.5 radians and, through jd4's ratio of 2, wheel 1 by +1.
            jd5.ratio = -1.0f / circle2.m_radius;
            m_joint5 = (ktGearJoint*)m_world->CreateJoint(&jd5);
        }
    }

    void Keyboard(unsigned char key) override { (void)key; }

    void Step(Settings* settings) override
    {
        Test::Step(settings);

        float ratio = m_joint4->GetRatio();
        // Read after the step, so it shows the solved state; both sums start at 0, and any
        // departure from that is error in the gear constraint.
        float value = m_joint1->GetJointAngle() + ratio * m_joint2->GetJointAngle();
        m_debugDraw.DrawString(5, m_textLine, "theta1 + %4.2f * theta2 = %4.2f", ratio, value);
        m_textLine += 15;

        ratio = m_joint5->GetRatio();
        value = m_joint2->GetJointAngle() + ratio * m_joint3->GetJointTranslation();
        m_debugDraw.DrawString(5, m_textLine, "theta2 + %4.2f * delta = %4.2f", ratio, value);
        m_textLine += 15;
    }

    static Test* Create() { return new Gears; }

    ktRevoluteJoint* m_joint1;
    ktRevoluteJoint* m_joint2;
    ktPrismaticJoint* m_joint3;
    ktGearJoint* m_joint4;
    ktGearJoint* m_joint5;
};

#endif
