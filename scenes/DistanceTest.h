// Distance Test: the closest points and the distance of a long plank and a small box moved and
// turned with the keys.
#ifndef DISTANCE_TEST_H
#define DISTANCE_TEST_H

#include "GeometryHelpers.h"
#include "Test.h"

#include "collision/ktDistance.h"

// Both polygons are bare shapes with transforms, not bodies in the world, so the simulation never
// moves them. B's position and angle are the master values; m_transformB is derived and must be
// set again after each change.
class DistanceTest : public Test
{
public:
    DistanceTest()
    {
        m_transformA.Set(ktVec2(0.0f, -0.2f), 0.0f);
        m_polygonA.SetAsBox(10.0f, 0.2f);

        // Puts B's lower left corner near (10.016, 0.059), just beyond A's top right corner at
        // (10, 0), so the scene opens with a small corner-to-corner gap.
        m_positionB.Set(12.017401f, 0.13678508f);
        m_angleB = -0.0109265f;
        m_transformB.Set(m_positionB, m_angleB);
        m_polygonB.SetAsBox(2.0f, 0.1f);
    }

    /// The distance between the two polygons, skins included, from a cold start.
    ktDistanceOutput ComputeDistance() const
    {
        ktDistanceInput input;
        input.proxyA.Set(&m_polygonA, 0);
        input.proxyB.Set(&m_polygonB, 0);
        input.transformA = m_transformA;
        input.transformB = m_transformB;
        input.useRadii = true;

        ktSimplexCache cache;
        // A count of zero offers no earlier simplex to start from, so the iterations shown are not
        // shortened by the previous step's result.
        cache.count = 0;
        ktDistanceOutput output;
        ktDistance(&output, &cache, &input);
        return output;
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);

        const ktDistanceOutput output = ComputeDistance();

        m_debugDraw.DrawString(5, m_textLine, "distance = %g", output.distance);
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "iterations = %d", output.iterations);
        m_textLine += 15;

        const ktColor color(0.9f, 0.9f, 0.9f);
        DrawPolygonAt(&m_debugDraw, m_polygonA, m_transformA, color);
        DrawPolygonAt(&m_debugDraw, m_polygonB, m_transformB, color);

        m_debugDraw.DrawPoint(output.pointA, 4.0f, ktColor(1.0f, 0.0f, 0.0f));
        m_debugDraw.DrawPoint(output.pointB, 4.0f, ktColor(1.0f, 1.0f, 0.0f));
    }

    void Keyboard(unsigned char key) override
    {
        // Changes position and angle through the pointers; the transform is then rebuilt for any
        // key, which does no harm when nothing moved.
        MovePoseByKey(key, &m_positionB, &m_angleB);
        m_transformB.Set(m_positionB, m_angleB);
    }

    static Test* Create() { return new DistanceTest; }

    ktVec2 m_positionB;
    float m_angleB;
    ktTransform m_transformA;
    ktTransform m_transformB;
    ktPolygonShape m_polygonA;
    ktPolygonShape m_polygonB;
};

#endif
