// Edge Test: a ball and a box on a path of six edges joined through ghost vertices, so that they
// roll and slide over the inner joints without catching.
#ifndef EDGE_TEST_H
#define EDGE_TEST_H

#include "Test.h"

class EdgeTest : public Test
{
public:
    EdgeTest()
    {
        {
            const ktVec2 v[7] = {ktVec2(-10.0f, 0.0f), ktVec2(-7.0f, -2.0f), ktVec2(-4.0f, 0.0f),
                                 ktVec2(0.0f, 0.0f),   ktVec2(4.0f, 0.0f),   ktVec2(7.0f, 2.0f),
                                 ktVec2(10.0f, 0.0f)};

            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            // Edge i runs from v[i] to v[i + 1]; its neighbours' far ends are its ghosts.
            for (int i = 0; i < 6; ++i)
            {
                ktEdgeShape shape;
                shape.Set(v[i], v[i + 1]);
                if (i > 0)
                {
                    shape.m_vertex0 = v[i - 1];
                    shape.m_hasVertex0 = true;
                }
                if (i < 5)
                {
                    shape.m_vertex3 = v[i + 2];
                    shape.m_hasVertex3 = true;
                }
                ground->CreateFixture(&shape, 0.0f);
            }
        }

        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(-0.5f, 0.6f);
            bd.allowSleep = false;
            ktBody* body = m_world->CreateBody(&bd);
            ktCircleShape shape;
            shape.m_radius = 0.5f;
            body->CreateFixture(&shape, 1.0f);
        }

        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(1.0f, 0.6f);
            bd.allowSleep = false;
            ktBody* body = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            body->CreateFixture(&shape, 1.0f);
        }
    }

    static Test* Create() { return new EdgeTest; }
};

#endif
