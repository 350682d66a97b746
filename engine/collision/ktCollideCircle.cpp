// Circle against circle, and polygon against circle.
#include "ktCollide.h"
#include "shapes/ktCircleShape.h"
#include "shapes/ktPolygonShape.h"

namespace
{

/// A one-point manifold against circle B; the point is B's centre with key 0.
void ktSetCircleManifold(ktManifold* manifold, ktManifold::Type type, const ktVec2& localNormal,
                         const ktVec2& localPoint, const ktCircleShape* circleB)
{
    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.key = 0;
}

} // namespace

void ktCollideCircles(ktManifold* manifold, const ktCircleShape* circleA, const ktTransform& xfA,
                      const ktCircleShape* circleB, const ktTransform& xfB)
{
    manifold->pointCount = 0;

    ktVec2 pA = ktMul(xfA, circleA->m_p);
    ktVec2 pB = ktMul(xfB, circleB->m_p);
    ktVec2 d = pB - pA;
    float radius = circleA->m_radius + circleB->m_radius;
    if (ktDot(d, d) > radius * radius)
    {
        return;
    }

    ktSetCircleManifold(manifold, ktManifold::e_circles, ktVec2(0.0f, 0.0f), circleA->m_p, circleB);
}

// Works in the polygon's frame: the face of greatest separation decides between the face region
// and the two vertex regions of its end points.
void ktCollidePolygonAndCircle(ktManifold* manifold, const ktPolygonShape* polygonA,
                               const ktTransform& xfA, const ktCircleShape* circleB,
                               const ktTransform& xfB)
{
    manifold->pointCount = 0;

    ktVec2 c = ktMul(xfB, circleB->m_p);
    ktVec2 cLocal = ktMulT(xfA, c);

    int normalIndex = 0;
    float separation = -kt_maxFloat;
    float radius = polygonA->m_radius + circleB->m_radius;
    int vertexCount = polygonA->m_count;
    const ktVec2* vertices = polygonA->m_vertices;
    const ktVec2* normals = polygonA->m_normals;

    for (int i = 0; i < vertexCount; ++i)
    {
        float s = ktDot(normals[i], cLocal - vertices[i]);
        if (s > radius)
        {
            // Early out: a separating axis.
            return;
        }
        if (s > separation)
        {
            separation = s;
            normalIndex = i;
        }
    }

    // The centre is inside the polygon: push out through the face of least penetration.
    if (separation < kt_epsilon)
    {
        int next = normalIndex + 1 < vertexCount ? normalIndex + 1 : 0;
        ktSetCircleManifold(manifold, ktManifold::e_faceA, normals[normalIndex],
                            0.5f * (vertices[normalIndex] + vertices[next]), circleB);
        return;
    }

    // The face of greatest separation holds the closest point, or one of its end points does,
    // except where two faces are collinear up to rounding: their separations then tie, and the
    // winner can be the one whose extent the centre lies beyond while it is over the other. The
    // walk moves to the neighbouring face in that case, and only then (the centre lies over the
    // neighbour past the shared vertex), so a polygon whose faces turn clearly keeps the first
    // face.
    int face = normalIndex;
    for (int step = 0; step < vertexCount; ++step)
    {
        int next = face + 1 < vertexCount ? face + 1 : 0;
        ktVec2 v1 = vertices[face];
        ktVec2 v2 = vertices[next];
        float u1 = ktDot(cLocal - v1, v2 - v1);
        float u2 = ktDot(cLocal - v2, v1 - v2);
        if (u1 <= 0.0f || u2 <= 0.0f)
        {
            // Vertex region of v1 (u1 <= 0) or v2, unless the centre is over the face beyond it.
            bool atStart = u1 <= 0.0f;
            int beyond = atStart ? (face > 0 ? face - 1 : vertexCount - 1)
                                 : (next + 1 < vertexCount ? next + 1 : 0);
            ktVec2 v = atStart ? v1 : v2;
            if (step + 1 < vertexCount && ktDot(cLocal - v, vertices[beyond] - v) > 0.0f)
            {
                face = atStart ? beyond : next;
                continue;
            }
            if (ktDistanceSquared(cLocal, v) > radius * radius)
            {
                return;
            }
            ktVec2 normal = cLocal - v;
            normal.Normalize();
            ktSetCircleManifold(manifold, ktManifold::e_faceA, normal, v, circleB);
            return;
        }

        // Face region.
        ktVec2 faceCenter = 0.5f * (v1 + v2);
        float s = ktDot(cLocal - faceCenter, normals[face]);
        if (s > radius)
        {
            return;
        }
        ktSetCircleManifold(manifold, ktManifold::e_faceA, normals[face], faceCenter, circleB);
        return;
    }
}
