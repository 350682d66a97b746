#ifndef SCENES_VARYING_RESTITUTION_H
#define SCENES_VARYING_RESTITUTION_H

#include "testbed/Test.h"

/// Seven balls dropped on the ground, identical but for restitution: from the ball that stays
/// down after its first impact to the one that keeps bouncing to its drop height.
class VaryingRestitution : public Test
{
public:
    VaryingRestitution()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktCircleShape shape;
            shape.m_radius = 1.0f;

            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;

            const float restitution[e_count] = {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 0.9f, 1.0f};

            for (int i = 0; i < e_count; ++i)
            {
                ktBodyDef bd;
                bd.type = kt_dynamicBody;
                bd.position.Set(-10.0f + 3.0f * i, 20.0f);

                ktBody* body = m_world->CreateBody(&bd);

                fd.restitution = restitution[i];
                body->CreateFixture(&fd);
            }
        }
    }

    static Test* Create() { return new VaryingRestitution; }

    enum
    {
        e_count = 7
    };
};

#endif
