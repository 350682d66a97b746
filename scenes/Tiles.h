// Tiles: a ground of 2000 static box fixtures on one body under a pyramid of 210 boxes, with the
// broad-phase tree's height against the best possible and the time the construction took.
#ifndef TILES_H
#define TILES_H

#include "Test.h"

#include <cmath>

class Tiles : public Test
{
public:
    Tiles()
    {
        m_fixtureCount = 0;
        ktTimer timer;

        {
            ktBodyDef bd;
            bd.position.Set(0.0f, -0.5f);
            ktBody* ground = m_world->CreateBody(&bd);
            for (int j = 0; j < 10; ++j)
            {
                for (int i = 0; i < 200; ++i)
                {
                    ktPolygonShape shape;
                    shape.SetAsBox(0.5f, 0.5f, ktVec2(-100.0f + i, -1.0f * j), 0.0f);
                    ground->CreateFixture(&shape, 0.0f);
                    ++m_fixtureCount;
                }
            }
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            for (int i = 0; i < 20; ++i)
            {
                ktVec2 position(-7.0f + 0.5625f * i, 0.75f + 1.25f * i);
                for (int j = i; j < 20; ++j)
                {
                    ktBodyDef bd;
                    bd.type = kt_dynamicBody;
                    bd.position = position;
                    ktBody* body = m_world->CreateBody(&bd);
                    body->CreateFixture(&shape, 5.0f);
                    ++m_fixtureCount;
                    position.x += 1.125f;
                }
            }
        }

        m_createTime = timer.GetMilliseconds();
    }

    void Step(Settings* settings) override
    {
        m_debugDraw.DrawString(5, m_textLine, "dynamic tree height = %d, min = %d",
                               m_world->GetTreeHeight(),
                               MinimumTreeHeight(m_world->GetProxyCount()));
        m_textLine += 15;

        Test::Step(settings);

        m_debugDraw.DrawString(5, m_textLine, "create time = %6.2f ms, fixture count = %d",
                               m_createTime, m_fixtureCount);
        m_textLine += 15;
    }

    /// The height bound printed beside the tree's own: ceil(log2(2n - 1)) for the 2n - 1 nodes of
    /// a tree over n leaves. It is one above the true minimum, ceil(log2 n), for most n. Needs at
    /// least one leaf.
    static int MinimumTreeHeight(int leafCount)
    {
        const float nodeCount = static_cast<float>(2 * leafCount - 1);
        return static_cast<int>(ceilf(logf(nodeCount) / 0.6931472f));
    }

    static Test* Create() { return new Tiles; }

    int m_fixtureCount;
    float m_createTime;
};

#endif
