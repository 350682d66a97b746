#ifndef SCENES_PYRAMID_H
#define SCENES_PYRAMID_H

#include "testbed/Test.h"

/// A triangle of 210 boxes resting on the ground: twenty rows, each one box shorter and offset by
/// half a box from the row below.
class Pyramid : public Test
{
public:
    enum
    {
        e_count = 20
    };

    Pyramid()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);

            const ktVec2 deltaX(1.125f, 0.0f);

            for (int i = 0; i < e_count; ++i)
            {
                ktVec2 x(-7.0f + 0.5625f * i, 0.75f + 1.25f * i);

                for (int j = i; j < e_count; ++j)
                {
                    ktBodyDef bd;
                    bd.type = kt_dynamicBody;
                    bd.position = x;
                    ktBody* body = m_world->CreateBody(&bd);
                    body->CreateFixture(&shape, 5.0f);

                    x += deltaX;
                }
            }
        }
    }

    static Test* Create() { return new Pyramid; }
};

#endif
