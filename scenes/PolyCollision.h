// PolyCollision: the contact manifold of two boxes, one of them moved and turned with the keys;
// the world is never stepped.
#ifndef POLY_COLLISION_H
#define POLY_COLLISION_H

#include "GeometryHelpers.h"
#include "Test.h"

#include "collision/ktCollide.h"

// Recomputes the contact between the two boxes from scratch every frame, straight from their
// shapes and transforms, without creating any bodies. Keys change only box B's position and angle,
// from which its transform is rebuilt; box A stays at the origin.
class PolyCollision : public Test
{
public:
    PolyCollision()
    {
        m_polygonA.SetAsBox(0.2f, 0.4f);
        m_transformA.SetIdentity();

        m_polygonB.SetAsBox(0.5f, 0.5f);
        // B starts about 19 units to the right of A, so the first frames show a point count of 0
        // until it is steered closer.
        m_positionB.Set(19.345284f, 1.5632932f);
        m_angleB = 1.9160721f;
        m_transformB.Set(m_positionB, m_angleB);
    }

    /// Only the manifold is shown: no simulation, no statistics.
    void Step(Settings* settings) override
    {
        (void)settings;

        ktManifold manifold;
        ktCollidePolygons(&manifold, &m_polygonA, m_transformA, &m_polygonB, m_transformB);
        ktWorldManifold worldManifold;
        // The manifold is stored in local coordinates; this needs the same transforms as the
        // collision call, plus both polygon radii, to give world points.
        worldManifold.Initialize(&manifold, m_transformA, m_polygonA.m_radius, m_transformB,
                                 m_polygonB.m_radius);

        m_debugDraw.DrawString(5, m_textLine, "point count = %d", manifold.pointCount);
        m_textLine += 15;

        const ktColor color(0.9f, 0.9f, 0.9f);
        DrawPolygonAt(&m_debugDraw, m_polygonA, m_transformA, color);
        DrawPolygonAt(&m_debugDraw, m_polygonB, m_transformB, color);

        // With no contact the count is 0 and the world points are not read.
        for (int i = 0; i < manifold.pointCount; ++i)
        {
            m_debugDraw.DrawPoint(worldManifold.points[i], 4.0f, ktColor(0.9f, 0.3f, 0.3f));
        }
    }

    void Keyboard(unsigned char key) override
    {
        MovePoseByKey(key, &m_positionB, &m_angleB);
        // Step uses only the transform, so without this rebuild a key press would have no visible
        // effect.
        m_transformB.Set(m_positionB, m_angleB);
    }

    static Test* Create() { return new PolyCollision; }

    ktPolygonShape m_polygonA;
    ktPolygonShape m_polygonB;
    ktTransform m_transformA;
    ktTransform m_transformB;
    ktVec2 m_positionB;
    float m_angleB;
};

#endif
