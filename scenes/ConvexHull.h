// Convex Hull: eight random points, numbered, and the polygon the engine builds from them.
#ifndef CONVEX_HULL_H
#define CONVEX_HULL_H

#include "Test.h"

class ConvexHull : public Test
{
public:
    // As many points as one polygon may hold, so the whole array can be passed to Set.
    static constexpr int e_count = kt_maxPolygonVertices;

    ConvexHull()
    {
        Generate();
        m_auto = false;
    }

    /// New points in [-10, 10]^2, clamped to [-8, 8]^2 so that some fall on the box's border.
    void Generate()
    {
        for (ktVec2& point : m_hullPoints)
        {
            // Named variables fix the draw order, x before y. A draw that gives x = 9.3 is stored
            // as 8, on the border.
            const float x = 10.0f * RandomFloat();
            const float y = 10.0f * RandomFloat();
            point.Set(ktClamp(x, -8.0f, 8.0f), ktClamp(y, -8.0f, 8.0f));
        }
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'a':
            m_auto = !m_auto;
            break;
        case 'g':
            Generate();
            break;
        default:
            break;
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);

        ktPolygonShape shape;
        // Rebuilt from the points in every step. Points inside the hull are not corners of it, so
        // drawing must use m_count, which can be smaller than e_count.
        shape.Set(m_hullPoints, e_count);

        m_debugDraw.DrawString(5, m_textLine, "Press g to generate a new random convex hull");
        m_textLine += 15;

        m_debugDraw.DrawPolygon(shape.m_vertices, shape.m_count, ktColor(0.9f, 0.9f, 0.9f));
        for (int i = 0; i < e_count; ++i)
        {
            m_debugDraw.DrawPoint(m_hullPoints[i], 2.0f, ktColor(0.9f, 0.5f, 0.5f));
            m_debugDraw.DrawString(m_hullPoints[i] + ktVec2(0.05f, 0.05f), "%d", i);
        }

        // New points come only after drawing, so the numbers and the outline on screen belong to
        // the same set; the fresh set shows in the next step.
        if (m_auto)
        {
            Generate();
        }
    }

    static Test* Create() { return new ConvexHull; }

    ktVec2 m_hullPoints[e_count];
    bool m_auto;
};

#endif
