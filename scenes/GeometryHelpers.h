// Small helpers of the collision-geometry scenes: outlining a polygon at a transform, and the
// keys that move and turn the shape the user steers.
#ifndef GEOMETRY_HELPERS_H
#define GEOMETRY_HELPERS_H

#include "collision/shapes/ktPolygonShape.h"
#include "foundation/ktDraw.h"
#include "foundation/ktMath.h"

/// Outlines `polygon` placed by `xf`.
inline void DrawPolygonAt(ktDraw* draw, const ktPolygonShape& polygon, const ktTransform& xf,
                          const ktColor& color)
{
    ktVec2 vertices[kt_maxPolygonVertices];
    for (int i = 0; i < polygon.m_count; ++i)
    {
        vertices[i] = ktMul(xf, polygon.m_vertices[i]);
    }
    draw->DrawPolygon(vertices, polygon.m_count, color);
}

/// a/d move left/right and s/w down/up by 0.1; q/e turn by a twentieth of a turn counter-clockwise
/// and clockwise. Other keys change nothing.
inline void MovePoseByKey(unsigned char key, ktVec2* position, float* angle)
{
    const float step = 0.1f;
    const float turn = 0.1f * kt_pi;
    switch (key)
    {
    case 'a':
        position->x -= step;
        break;
    case 'd':
        position->x += step;
        break;
    case 's':
        position->y -= step;
        break;
    case 'w':
        position->y += step;
        break;
    case 'q':
        *angle += turn;
        break;
    case 'e':
        *angle -= turn;
        break;
    default:
        break;
    }
}

#endif
