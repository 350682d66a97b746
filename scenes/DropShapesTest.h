// The common base of the scenes that drop bodies of five stock shapes with the number keys: the
// shapes, a ring of 256 body slots that recycles the oldest slot when full, and the drawing of a
// ray's hit or miss.
#ifndef DROP_SHAPES_TEST_H
#define DROP_SHAPES_TEST_H

#include "Test.h"

#include <cmath>

class DropShapesTest : public Test
{
public:
    static constexpr int e_maxBodies = 256;

    DropShapesTest()
    {
        {
            const ktVec2 vertices[3] = {ktVec2(-0.5f, 0.0f), ktVec2(0.5f, 0.0f),
                                        ktVec2(0.0f, 1.5f)};
            m_polygons[0].Set(vertices, 3);
        }
        {
            const ktVec2 vertices[3] = {ktVec2(-0.1f, 0.0f), ktVec2(0.1f, 0.0f),
                                        ktVec2(0.0f, 1.5f)};
            m_polygons[1].Set(vertices, 3);
        }
        {
            // A regular octagon of width w standing on one of its sides.
            const float w = 1.0f;
            const float b = w / (2.0f + sqrtf(2.0f));
            const float s = sqrtf(2.0f) * b;
            const ktVec2 vertices[8] = {
                ktVec2(0.5f * s, 0.0f), ktVec2(0.5f * w, b),     ktVec2(0.5f * w, b + s),
                ktVec2(0.5f * s, w),    ktVec2(-0.5f * s, w),    ktVec2(-0.5f * w, b + s),
                ktVec2(-0.5f * w, b),   ktVec2(-0.5f * s, 0.0f),
            };
            m_polygons[2].Set(vertices, 8);
        }
        m_polygons[3].SetAsBox(0.5f, 0.5f);
        m_circle.m_radius = 0.5f;

        m_bodyIndex = 0;
        for (ktBody*& body : m_bodies)
        {
            body = nullptr;
        }
    }

    /// Creates a body in the cursor's slot (destroying the slot's old body first) carrying shape
    /// `index` (0-3 a polygon, 4 the circle) with the given fixture settings, and advances the
    /// cursor. The circle's body also gets a little angular damping.
    ktBody* DropBody(ktBodyDef* bd, int index, float density, float friction)
    {
        if (m_bodies[m_bodyIndex] != nullptr)
        {
            m_world->DestroyBody(m_bodies[m_bodyIndex]);
            m_bodies[m_bodyIndex] = nullptr;
        }

        if (index == 4)
        {
            bd->angularDamping = 0.02f;
        }
        ktBody* body = m_world->CreateBody(bd);
        m_bodies[m_bodyIndex] = body;

        ktFixtureDef fd;
        fd.shape = index < 4 ? static_cast<const ktShape*>(m_polygons + index) : &m_circle;
        fd.density = density;
        fd.friction = friction;
        body->CreateFixture(&fd);

        m_bodyIndex = (m_bodyIndex + 1) % e_maxBodies;
        return body;
    }

    /// Destroys the body in the lowest occupied slot, if any.
    void DestroyBody()
    {
        for (ktBody*& body : m_bodies)
        {
            if (body != nullptr)
            {
                m_world->DestroyBody(body);
                body = nullptr;
                return;
            }
        }
    }

    /// A ray from `start` that hit at `point` with `normal`.
    void DrawRayHit(const ktVec2& start, const ktVec2& point, const ktVec2& normal)
    {
        m_debugDraw.DrawPoint(point, 5.0f, ktColor(0.4f, 0.9f, 0.4f));
        m_debugDraw.DrawSegment(start, point, ktColor(0.8f, 0.8f, 0.8f));
        m_debugDraw.DrawSegment(point, point + 0.5f * normal, ktColor(0.9f, 0.9f, 0.4f));
    }

    /// A ray from `start` to `end` that hit nothing.
    void DrawRayMiss(const ktVec2& start, const ktVec2& end)
    {
        m_debugDraw.DrawSegment(start, end, ktColor(0.8f, 0.8f, 0.8f));
    }

    int m_bodyIndex;
    ktBody* m_bodies[e_maxBodies];
    ktPolygonShape m_polygons[4];
    ktCircleShape m_circle;
};

#endif
