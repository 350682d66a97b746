// A spinning ball on a hinge with a limit and a switchable motor, a big ball that collides only
// with category 1, a hinged platform and a small triangle.
#ifndef REVOLUTE_H
#define REVOLUTE_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktRevoluteJoint.h"

class Revolute : public Test
{
public:
    Revolute()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        {
            ktCircleShape shape;
            shape.m_radius = 0.5f;
            ktBody* body = CreateDynamicBody(m_world, ktVec2(-10.0f, 20.0f), &shape, 5.0f);

            const float w = 100.0f;
            body->SetAwake(true);
            body->SetAngularVelocity(w);
            // The ball's centre is 8 above the hinge, so turning about it at w needs a sideways
            // speed of 8 * w, here 800. The minus sign matches a counter-clockwise spin. Other
            // values would make the joint correct the velocity abruptly in the first step.
            body->SetLinearVelocity(ktVec2(-8.0f * w, 0.0f));

            ktRevoluteJointDef rjd;
            rjd.Initialize(ground, body, ktVec2(-10.0f, 12.0f));
            // Speed and torque are set while the motor is off, so that 'm' only has to switch it
            // on.
            rjd.motorSpeed = 1.0f * kt_pi;
            rjd.maxMotorTorque = 10000.0f;
            rjd.enableMotor = false;
            // Angles are measured from the starting pose, so the ball may swing 45 degrees
            // clockwise and 90 degrees counter-clockwise.
            rjd.lowerAngle = -0.25f * kt_pi;
            rjd.upperAngle = 0.5f * kt_pi;
            rjd.enableLimit = true;
            // Without this the ball and the ground, being joined, would not collide.
            rjd.collideConnected = true;
            m_joint = (ktRevoluteJoint*)m_world->CreateJoint(&rjd);
        }

        {
            ktCircleShape shape;
            shape.m_radius = 3.0f;
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 5.0f;
            fd.friction = 0.2f;
            fd.filter.categoryBits = 1;
            fd.filter.maskBits = 1;
            m_ball = CreateDynamicBody(m_world, ktVec2(5.0f, 30.0f), fd);
        }

        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(20.0f, 10.0f);
            // Continuous collision is also applied against other moving bodies, so a fast one is
            // less likely to pass through a platform 0.4 thick.
            bd.bullet = true;
            ktBody* platform = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            // The offset puts the body's origin at the right end of the box, where the hinge goes;
            // the platform spans x from 0 to 20.
            shape.SetAsBox(10.0f, 0.2f, ktVec2(-10.0f, 0.0f), 0.0f);
            platform->CreateFixture(&shape, 2.0f);

            ktRevoluteJointDef rjd;
            rjd.Initialize(ground, platform, ktVec2(20.0f, 10.0f));
            // The platform lies to the left of its hinge, so a positive angle would lower its free
            // end. The upper limit of 0 therefore holds it level against gravity, while the lower
            // one lets it be knocked up by 45 degrees.
            rjd.lowerAngle = -0.25f * kt_pi;
            rjd.upperAngle = 0.0f;
            rjd.enableLimit = true;
            m_world->CreateJoint(&rjd);
        }

        {
            // The body stays at the origin, so these vertices are world positions, above the
            // platform near its hinge.
            ktVec2 vertices[3] = {ktVec2(17.63f, 36.31f), ktVec2(17.52f, 36.69f),
                                  ktVec2(17.19f, 36.36f)};
            ktPolygonShape triangle;
            triangle.Set(vertices, 3);
            ktFixtureDef fd;
            fd.shape = &triangle;
            fd.density = 1.0f;
            fd.friction = 0.2f;
            CreateDynamicBody(m_world, ktVec2(0.0f, 0.0f), fd);
        }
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
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Keys: (l) limits, (m) motor");
        m_textLine += 15;
    }

    static Test* Create() { return new Revolute; }

    ktBody* m_ball;
    ktRevoluteJoint* m_joint;
};

#endif
