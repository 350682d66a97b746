// Body Types: a platform carried by a revolute joint and a prismatic joint, with a payload on
// top, switched between dynamic, static and kinematic from the keyboard. As a kinematic body it
// shuttles between x = -10 and x = 10.
#ifndef BODY_TYPES_H
#define BODY_TYPES_H

#include "Test.h"

#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"

// The constructor builds a chain of ground, platform and hanging attachment, with a free payload
// above it. Keyboard changes only the platform's type and, for the kinematic case, its velocity.
// Step then keeps a kinematic platform shuttling by flipping that velocity before the world
// advances, while a dynamic one is left to its joints and motors.
class BodyTypes : public Test
{
public:
    BodyTypes()
    {
        ktBody* ground;
        {
            ktBodyDef bd;
            ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-20.0f, 0.0f), ktVec2(20.0f, 0.0f));
            ktFixtureDef fd;
            fd.shape = &shape;
            ground->CreateFixture(&fd);
        }
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(0.0f, 3.0f);
            m_attachment = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            // The box reaches from y = 1 to y = 5, so its top edge meets the hinge point and its
            // foot clears the ground by 1.
            shape.SetAsBox(0.5f, 2.0f);
            m_attachment->CreateFixture(&shape, 2.0f);
        }
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(-4.0f, 5.0f);
            m_platform = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            // The long box is turned a quarter and shifted by 4, so it lies flat around world (0,
            // 5), from x = -4 to 4, while the body's origin stays at its left end.
            shape.SetAsBox(0.5f, 4.0f, ktVec2(4.0f, 0.0f), 0.5f * kt_pi);
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.6f;
            fd.density = 2.0f;
            m_platform->CreateFixture(&fd);

            ktRevoluteJointDef rjd;
            // The hinge sits at the middle of the platform, so the attachment can swing without
            // the platform tilting.
            rjd.Initialize(m_attachment, m_platform, ktVec2(0.0f, 5.0f));
            rjd.maxMotorTorque = 50.0f;
            rjd.enableMotor = true;
            m_world->CreateJoint(&rjd);

            ktPrismaticJointDef pjd;
            // The slider locks the platform's height and angle relative to the ground and leaves
            // only travel along x. Translation is counted from this starting pose, so the limits
            // are offsets from it.
            pjd.Initialize(ground, m_platform, ktVec2(0.0f, 5.0f), ktVec2(1.0f, 0.0f));
            pjd.maxMotorForce = 1000.0f;
            pjd.enableMotor = true;
            pjd.lowerTranslation = -10.0f;
            pjd.upperTranslation = 10.0f;
            pjd.enableLimit = true;
            m_world->CreateJoint(&pjd);
        }
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(0.0f, 8.0f);
            ktBody* payload = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            shape.SetAsBox(0.75f, 0.75f);
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.6f;
            fd.density = 2.0f;
            payload->CreateFixture(&fd);
        }
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'd':
            m_platform->SetType(kt_dynamicBody);
            break;
        case 's':
            m_platform->SetType(kt_staticBody);
            break;
        case 'k':
            m_platform->SetType(kt_kinematicBody);
            // The velocities follow the type change, so they reach a body that is already
            // kinematic even when it was static before. The first run goes left at m_speed.
            m_platform->SetLinearVelocity(ktVec2(-m_speed, 0.0f));
            m_platform->SetAngularVelocity(0.0f);
            break;
        default:
            break;
        }
    }

    void Step(Settings* settings) override
    {
        // A kinematic platform follows only its velocity: reverse it at the ends of the track.
        if (m_platform->GetType() == kt_kinematicBody)
        {
            // This is the body's origin, 4 to the left of the slab's middle, so the middle turns
            // round near x = -6 and x = 14.
            const ktVec2 p = m_platform->GetPosition();
            const ktVec2 v = m_platform->GetLinearVelocity();
            // The sign of the velocity is tested too, because the platform may still be past the
            // end one step after turning. At x = -10.05 a speed of -3 becomes 3, and the next step
            // leaves it alone instead of flipping it back.
            if ((p.x < -10.0f && v.x < 0.0f) || (p.x > 10.0f && v.x > 0.0f))
            {
                m_platform->SetLinearVelocity(ktVec2(-v.x, v.y));
            }
        }

        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Keys: (d) dynamic, (s) static, (k) kinematic");
        m_textLine += 15;
    }

    static Test* Create() { return new BodyTypes; }

    ktBody* m_attachment;
    ktBody* m_platform;
    float m_speed = 3.0f;
};

#endif
