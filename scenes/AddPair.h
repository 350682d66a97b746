// Add Pair Stress Test: four hundred tiny balls floating without gravity, struck by a heavy box
// fired at them as a bullet, so that the broad-phase must add many pairs at once.
#ifndef ADD_PAIR_H
#define ADD_PAIR_H

#include "Test.h"

class AddPair : public Test
{
public:
    AddPair()
    {
        m_world->SetGravity(ktVec2(0.0f, 0.0f));

        {
            ktCircleShape shape;
            shape.m_p.SetZero();
            shape.m_radius = 0.1f;

            const float minX = -6.0f;
            const float maxX = 0.0f;
            const float minY = 4.0f;
            const float maxY = 6.0f;

            for (int i = 0; i < 400; ++i)
            {
                // y is drawn before x.
                ktBodyDef bd;
                bd.type = kt_dynamicBody;
                const float y = RandomFloat(minY, maxY);
                const float x = RandomFloat(minX, maxX);
                bd.position.Set(x, y);
                ktBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&shape, 0.01f);
            }
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(1.5f, 1.5f);
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(-40.0f, 5.0f);
            bd.bullet = true;
            ktBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&shape, 1.0f);
            body->SetLinearVelocity(ktVec2(150.0f, 0.0f));
        }
    }

    static Test* Create() { return new AddPair; }
};

#endif
