// Breakable: a body of two square pieces that splits into two bodies when a contact reports a
// normal impulse above a threshold. The split is requested in PostSolve and carried out after
// the step, since the world is locked while it steps.
#ifndef BREAKABLE_H
#define BREAKABLE_H

#include "Test.h"

class Breakable : public Test
{
public:
    Breakable()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(0.0f, 40.0f);
        bd.angle = 0.25f * kt_pi;
        m_body1 = m_world->CreateBody(&bd);

        m_shape1.SetAsBox(0.5f, 0.5f, ktVec2(-0.5f, 0.0f), 0.0f);
        m_piece1 = m_body1->CreateFixture(&m_shape1, 1.0f);
        m_shape2.SetAsBox(0.5f, 0.5f, ktVec2(0.5f, 0.0f), 0.0f);
        m_piece2 = m_body1->CreateFixture(&m_shape2, 1.0f);
    }

    using Test::PostSolve;
    void PostSolve(ktContact* contact, const ktContactImpulse* impulse) override
    {
        (void)contact;
        if (m_broken)
        {
            return;
        }
        float maxImpulse = 0.0f;
        for (int i = 0; i < impulse->count; ++i)
        {
            maxImpulse = ktMax(maxImpulse, impulse->normalImpulses[i]);
        }
        if (maxImpulse > 40.0f)
        {
            m_break = true;
        }
    }

    void Step(Settings* settings) override
    {
        if (m_break)
        {
            Break();
            m_broken = true;
            m_break = false;
        }
        else if (!m_broken)
        {
            // The velocities of the step before the impact: the impact itself has already slowed
            // the body down when the break is carried out.
            m_velocity = m_body1->GetLinearVelocity();
            m_angularVelocity = m_body1->GetAngularVelocity();
        }
        Test::Step(settings);
    }

    static Test* Create() { return new Breakable; }

    ktBody* m_body1;
    ktPolygonShape m_shape1;
    ktPolygonShape m_shape2;
    ktFixture* m_piece1;
    ktFixture* m_piece2;
    ktVec2 m_velocity = ktVec2(0.0f, 0.0f);
    float m_angularVelocity = 0.0f;
    bool m_break = false;
    bool m_broken = false;

private:
    void Break()
    {
        ktBody* body1 = m_piece1->GetBody();
        const ktVec2 center = body1->GetWorldCenter();

        body1->DestroyFixture(m_piece2);
        m_piece2 = nullptr;

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = body1->GetPosition();
        bd.angle = body1->GetAngle();
        ktBody* body2 = m_world->CreateBody(&bd);
        m_piece2 = body2->CreateFixture(&m_shape2, 1.0f);

        // Both halves keep the rigid motion of the unbroken body: the velocity of each new centre
        // is that of the same material point before the split.
        const ktVec2 velocity1 =
            m_velocity + ktCross(m_angularVelocity, body1->GetWorldCenter() - center);
        const ktVec2 velocity2 =
            m_velocity + ktCross(m_angularVelocity, body2->GetWorldCenter() - center);
        body1->SetAngularVelocity(m_angularVelocity);
        body1->SetLinearVelocity(velocity1);
        body2->SetAngularVelocity(m_angularVelocity);
        body2->SetLinearVelocity(velocity2);
    }
};

#endif
