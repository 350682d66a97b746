// Collision Processing: contact points recorded during the step decide, after the step, which
// bodies to destroy: of two touching dynamic bodies the lighter one disappears, up to six a step.
#ifndef COLLISION_PROCESSING_H
#define COLLISION_PROCESSING_H

#include "Test.h"

#include <algorithm>
#include <functional>

class CollisionProcessing : public Test
{
public:
    static constexpr int k_maxNuke = 6;

    CollisionProcessing()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-50.0f, 0.0f), ktVec2(50.0f, 0.0f));
            ktFixtureDef fd;
            fd.shape = &shape;
            ground->CreateFixture(&fd);
        }

        const ktVec2 triangle[3] = {ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f), ktVec2(0.0f, 2.0f)};
        const ktVec2 largeTriangle[3] = {2.0f * triangle[0], 2.0f * triangle[1],
                                         2.0f * triangle[2]};
        ktPolygonShape polygon;
        ktCircleShape circle;

        polygon.Set(triangle, 3);
        CreateRandomBody(polygon);
        polygon.Set(largeTriangle, 3);
        CreateRandomBody(polygon);
        polygon.SetAsBox(1.0f, 0.5f);
        CreateRandomBody(polygon);
        polygon.SetAsBox(2.0f, 1.0f);
        CreateRandomBody(polygon);
        circle.m_radius = 1.0f;
        CreateRandomBody(circle);
        circle.m_radius = 2.0f;
        CreateRandomBody(circle);
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);

        // The world was locked while the points were recorded; destroy now, each body once.
        ktBody* nuke[k_maxNuke];
        int nukeCount = 0;
        for (int i = 0; i < m_pointCount && nukeCount < k_maxNuke; ++i)
        {
            ktBody* body1 = m_points[i].fixtureA->GetBody();
            ktBody* body2 = m_points[i].fixtureB->GetBody();
            const float mass1 = body1->GetMass();
            const float mass2 = body2->GetMass();
            if (mass1 > 0.0f && mass2 > 0.0f)
            {
                nuke[nukeCount++] = mass2 > mass1 ? body1 : body2;
            }
        }

        std::sort(nuke, nuke + nukeCount, std::less<ktBody*>());
        for (int i = 0; i < nukeCount; ++i)
        {
            if ((i == 0 || nuke[i] != nuke[i - 1]) && nuke[i] != m_bomb)
            {
                m_world->DestroyBody(nuke[i]);
            }
        }
    }

    static Test* Create() { return new CollisionProcessing; }

private:
    /// A dynamic body at a random place above the ground (y drawn first, then x).
    void CreateRandomBody(const ktShape& shape)
    {
        const float y = RandomFloat(2.0f, 35.0f);
        const float x = RandomFloat(-5.0f, 5.0f);
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(x, y);
        ktFixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        m_world->CreateBody(&bd)->CreateFixture(&fd);
    }
};

#endif
