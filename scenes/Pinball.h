// A closed pinball table with two motorised, limited flippers and a bullet ball. The flippers are
// driven up while 'a' is held and back down otherwise.
#ifndef PINBALL_H
#define PINBALL_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "collision/shapes/ktChainShape.h"
#include "joints/ktRevoluteJoint.h"

// Turns the state of one key into motor speeds for two mirrored flippers. The key handlers only
// set or clear m_button; Step reads it, sets both motor speeds and then advances the world, so a
// key change takes effect in the next simulated frame. The joint limits, not the code in Step,
// stop the flippers at the ends of their swing.
class Pinball : public Test
{
public:
    Pinball()
    {
        ktBody* ground;
        {
            ktBodyDef bd;
            ground = m_world->CreateBody(&bd);

            // Counter-clockwise corners; CreateLoop also joins the last to the first, giving five
            // walls with a V-shaped floor. The floor passes through (-2, 0) and (2, 0), where the
            // flippers pivot.
            ktVec2 vs[5] = {ktVec2(0.0f, -2.0f), ktVec2(8.0f, 6.0f), ktVec2(8.0f, 20.0f),
                            ktVec2(-8.0f, 20.0f), ktVec2(-8.0f, 6.0f)};
            ktChainShape loop;
            loop.CreateLoop(vs, 5);
            ktFixtureDef fd;
            fd.shape = &loop;
            fd.density = 0.0f;
            ground->CreateFixture(&fd);
        }

        {
            ktVec2 p1(-2.0f, 0.0f);
            ktVec2 p2(2.0f, 0.0f);

            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position = p1;
            ktBody* leftFlipper = m_world->CreateBody(&bd);
            bd.position = p2;
            ktBody* rightFlipper = m_world->CreateBody(&bd);

            ktPolygonShape box;
            box.SetAsBox(1.75f, 0.1f);
            leftFlipper->CreateFixture(&box, 1.0f);
            rightFlipper->CreateFixture(&box, 1.0f);

            // One definition serves both joints, so every field that differs must be set again
            // before the second CreateJoint. The ground sits at the origin, so p1 and p2 work
            // unchanged as its local anchors, and the zero anchor on the flipper makes it turn
            // about its middle.
            ktRevoluteJointDef jd;
            jd.bodyA = ground;
            jd.localAnchorB.SetZero();
            jd.enableMotor = true;
            jd.maxMotorTorque = 1000.0f;
            jd.enableLimit = true;

            jd.motorSpeed = 0.0f;
            jd.localAnchorA = p1;
            jd.bodyB = leftFlipper;
            // The inner end of the left flipper is its right end, so positive angles raise it: at
            // -30 degrees it hangs 1.75 * sin(30) = 0.875 below the pivot. The right flipper
            // mirrors this with negated and swapped limits.
            jd.lowerAngle = -30.0f * kt_pi / 180.0f;
            jd.upperAngle = 5.0f * kt_pi / 180.0f;
            m_leftJoint = (ktRevoluteJoint*)m_world->CreateJoint(&jd);

            jd.motorSpeed = 0.0f;
            jd.localAnchorA = p2;
            jd.bodyB = rightFlipper;
            jd.lowerAngle = -5.0f * kt_pi / 180.0f;
            jd.upperAngle = 30.0f * kt_pi / 180.0f;
            m_rightJoint = (ktRevoluteJoint*)m_world->CreateJoint(&jd);
        }

        {
            ktBodyDef bd;
            bd.position.Set(1.0f, 15.0f);
            bd.type = kt_dynamicBody;
            // A flipper end moves at 20 * 1.75 = 35 units per second, over half a unit per step at
            // 60 Hz, more than the ball's 0.4 diameter; bullet mode adds continuous collision
            // against such dynamic bodies.
            bd.bullet = true;
            m_ball = m_world->CreateBody(&bd);

            ktCircleShape shape;
            shape.m_radius = 0.2f;
            m_ball->CreateFixture(&shape, 1.0f);
        }

        m_button = false;
    }

    void Step(Settings* settings) override
    {
        // Setting the speed every frame also keeps both flippers awake.
        if (m_button)
        {
            m_leftJoint->SetMotorSpeed(20.0f);
            m_rightJoint->SetMotorSpeed(-20.0f);
        }
        else
        {
            m_leftJoint->SetMotorSpeed(-10.0f);
            m_rightJoint->SetMotorSpeed(10.0f);
        }

        Test::Step(settings);

        m_debugDraw.DrawString(5, m_textLine, "Press 'a' to control the flippers");
        m_textLine += 15;
    }

    void Keyboard(unsigned char key) override
    {
        if (key == 'a' || key == 'A')
        {
            m_button = true;
        }
    }

    void KeyboardUp(unsigned char key) override
    {
        // Both cases are accepted here as well, so the flippers drop even if Shift changes between
        // press and release.
        if (key == 'a' || key == 'A')
        {
            m_button = false;
        }
    }

    static Test* Create() { return new Pinball; }

    ktRevoluteJoint* m_leftJoint;
    ktRevoluteJoint* m_rightJoint;
    ktBody* m_ball;
    bool m_button;
};

#endif
