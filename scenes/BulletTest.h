// Bullet Test: a heavy bullet box fired down at a thin bar every 60 steps, from a random x, with
// the distance and time-of-impact statistics of each shot.
#ifndef BULLET_TEST_H
#define BULLET_TEST_H

#include "ContinuousStatistics.h"
#include "Test.h"

class BulletTest : public Test
{
public:
    BulletTest()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape edge;
            edge.Set(ktVec2(-10.0f, 0.0f), ktVec2(10.0f, 0.0f));
            ground->CreateFixture(&edge, 0.0f);
            ktPolygonShape shape;
            shape.SetAsBox(0.2f, 1.0f, ktVec2(0.5f, 1.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
        }
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(0.0f, 4.0f);
            m_body = m_world->CreateBody(&bd);
            ktPolygonShape box;
            box.SetAsBox(2.0f, 0.1f);
            m_body->CreateFixture(&box, 1.0f);
        }
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(m_x, 10.0f);
            bd.bullet = true;
            m_bullet = m_world->CreateBody(&bd);
            ktPolygonShape box;
            box.SetAsBox(0.25f, 0.25f);
            m_bullet->CreateFixture(&box, 100.0f);
            m_bullet->SetLinearVelocity(ktVec2(0.0f, -50.0f));
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        DrawContinuousStatistics(&m_debugDraw, &m_textLine);
        if (m_stepCount % 60 == 0)
        {
            Launch();
        }
    }

    static Test* Create() { return new BulletTest; }

    ktBody* m_body;
    ktBody* m_bullet;
    float m_x = 0.20352793f;

private:
    /// Puts the bar back and fires the bullet again from a new random x.
    void Launch()
    {
        m_body->SetTransform(ktVec2(0.0f, 4.0f), 0.0f);
        m_body->SetLinearVelocity(ktVec2(0.0f, 0.0f));
        m_body->SetAngularVelocity(0.0f);

        m_x = RandomFloat();
        m_bullet->SetTransform(ktVec2(m_x, 10.0f), 0.0f);
        m_bullet->SetLinearVelocity(ktVec2(0.0f, -50.0f));
        m_bullet->SetAngularVelocity(0.0f);

        ResetContinuousStatistics();
    }
};

#endif
