// Continuous Test: a thin spinning bar dropped at speed 100 onto an edge, which only the
// continuous pass keeps from passing through, with the accumulated distance and time-of-impact
// statistics.
#ifndef CONTINUOUS_TEST_H
#define CONTINUOUS_TEST_H

#include "ContinuousStatistics.h"
#include "Test.h"

class ContinuousTest : public Test
{
public:
    ContinuousTest()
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

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(0.0f, 20.0f);
        m_body = m_world->CreateBody(&bd);
        ktPolygonShape box;
        box.SetAsBox(2.0f, 0.1f);
        m_body->CreateFixture(&box, 1.0f);

        m_angularVelocity = RandomFloat(-50.0f, 50.0f);
        m_body->SetLinearVelocity(ktVec2(0.0f, -100.0f));
        m_body->SetAngularVelocity(m_angularVelocity);
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        DrawContinuousStatistics(&m_debugDraw, &m_textLine);
    }

    static Test* Create() { return new ContinuousTest; }

    ktBody* m_body;
    float m_angularVelocity;
};

#endif
