// Edge against circle and edge against polygon, with ghost vertices for smooth chains.
//
// Sections: edge against circle - edge-polygon collider records - normal limits - separating
// axes - manifold.
#include "ktCollide.h"
#include "shapes/ktCircleShape.h"
#include "shapes/ktEdgeShape.h"
#include "shapes/ktPolygonShape.h"

// ------------------------------------------------------------------------- edge against circle

namespace
{

/// A one-point manifold against circle B with the given feature on the edge.
void ktSetEdgeCircleManifold(ktManifold* manifold, ktManifold::Type type, const ktVec2& localNormal,
                             const ktVec2& localPoint, int indexA, uint8_t typeA,
                             const ktCircleShape* circleB)
{
    manifold->type = type;
    manifold->localNormal = localNormal;
    manifold->localPoint = localPoint;
    manifold->pointCount = 1;
    manifold->points[0].localPoint = circleB->m_p;
    manifold->points[0].id.cf.indexA = static_cast<uint8_t>(indexA);
    manifold->points[0].id.cf.indexB = 0;
    manifold->points[0].id.cf.typeA = typeA;
    manifold->points[0].id.cf.typeB = ktContactFeature::e_vertex;
}

} // namespace

// Voronoi regions of the segment in the edge's frame: the two end points and the interior. An end
// point shared with a ghost neighbour leaves the circle to that neighbour when it is in the
// neighbour's face region, so a circle rolling over a joint gets one manifold, not two.
void ktCollideEdgeAndCircle(ktManifold* manifold, const ktEdgeShape* edgeA, const ktTransform& xfA,
                            const ktCircleShape* circleB, const ktTransform& xfB)
{
    manifold->pointCount = 0;

    ktVec2 Q = ktMulT(xfA, ktMul(xfB, circleB->m_p));

    ktVec2 A = edgeA->m_vertex1;
    ktVec2 B = edgeA->m_vertex2;
    ktVec2 e = B - A;

    // Barycentric coordinates of Q's projection.
    float u = ktDot(e, B - Q);
    float v = ktDot(e, Q - A);

    float radius = edgeA->m_radius + circleB->m_radius;

    if (v <= 0.0f)
    {
        if (ktDistanceSquared(Q, A) > radius * radius)
        {
            return;
        }
        if (edgeA->m_hasVertex0)
        {
            ktVec2 e1 = A - edgeA->m_vertex0;
            if (ktDot(e1, A - Q) > 0.0f)
            {
                return;
            }
        }
        ktSetEdgeCircleManifold(manifold, ktManifold::e_circles, ktVec2(0.0f, 0.0f), A, 0,
                                ktContactFeature::e_vertex, circleB);
        return;
    }

    if (u <= 0.0f)
    {
        if (ktDistanceSquared(Q, B) > radius * radius)
        {
            return;
        }
        if (edgeA->m_hasVertex3)
        {
            ktVec2 e2 = edgeA->m_vertex3 - B;
            if (ktDot(e2, Q - B) > 0.0f)
            {
                return;
            }
        }
        ktSetEdgeCircleManifold(manifold, ktManifold::e_circles, ktVec2(0.0f, 0.0f), B, 1,
                                ktContactFeature::e_vertex, circleB);
        return;
    }

    float den = ktDot(e, e);
    ktVec2 P = (1.0f / den) * (u * A + v * B);
    if (ktDistanceSquared(Q, P) > radius * radius)
    {
        return;
    }

    ktVec2 n(-e.y, e.x);
    if (ktDot(n, Q - A) < 0.0f)
    {
        n = -n;
    }
    n.Normalize();

    ktSetEdgeCircleManifold(manifold, ktManifold::e_faceA, n, A, 0, ktContactFeature::e_face,
                            circleB);
}

// -------------------------------------------------------------- edge-polygon collider records

namespace
{

/// A polygon moved into the edge's frame.
struct ktTempPolygon
{
    ktVec2 vertices[kt_maxPolygonVertices];
    ktVec2 normals[kt_maxPolygonVertices];
    int count;
};

/// A candidate separating axis.
struct ktEPAxis
{
    enum Type
    {
        e_unknown = 0,
        e_edgeA = 1,
        e_edgeB = 2
    };

    Type type;
    int index;
    float separation;
};

/// The face the incident vertices are clipped against, with its two side planes.
struct ktReferenceFace
{
    int index1, index2;
    ktVec2 vertex1, vertex2;
    ktVec2 normal;

    ktVec2 sideNormal1;
    float sideOffset1;

    ktVec2 sideNormal2;
    float sideOffset2;
};

/// Edge against polygon, all in the edge's frame (frame A). The polygon normals accepted as
/// contact normals are limited to the range [m_lowerLimit, m_upperLimit] that the neighbouring
/// segments allow, so no normal points into the solid behind an interior corner.
class ktEPCollider
{
public:
    void Collide(ktManifold* manifold, const ktEdgeShape* edgeA, const ktTransform& xfA,
                 const ktPolygonShape* polygonB, const ktTransform& xfB);
    ktEPAxis ComputeEdgeSeparation() const;
    ktEPAxis ComputePolygonSeparation() const;

private:
    void ComputeLimits(bool hasVertex0, bool hasVertex3);

    ktTempPolygon m_polygonB;

    ktTransform m_xf;
    ktVec2 m_centroidB;
    ktVec2 m_v0, m_v1, m_v2, m_v3;
    ktVec2 m_normal0, m_normal1, m_normal2;
    ktVec2 m_normal;
    ktVec2 m_lowerLimit, m_upperLimit;
    float m_radius;
    bool m_front;
};

// ------------------------------------------------------------------------------- normal limits

// Decides which side of the edge the polygon is on and the range of acceptable normals from the
// convexity of the corners at m_v1 (convex1) and m_v2 (convex2) and the polygon centroid's offsets
// from the three segments' lines.
void ktEPCollider::ComputeLimits(bool hasVertex0, bool hasVertex3)
{
    ktVec2 edge1 = m_v2 - m_v1;
    edge1.Normalize();
    m_normal1.Set(edge1.y, -edge1.x);
    float offset1 = ktDot(m_normal1, m_centroidB - m_v1);
    float offset0 = 0.0f;
    float offset2 = 0.0f;
    bool convex1 = false;
    bool convex2 = false;

    if (hasVertex0)
    {
        ktVec2 edge0 = m_v1 - m_v0;
        edge0.Normalize();
        m_normal0.Set(edge0.y, -edge0.x);
        convex1 = ktCross(edge0, edge1) >= 0.0f;
        offset0 = ktDot(m_normal0, m_centroidB - m_v0);
    }

    if (hasVertex3)
    {
        ktVec2 edge2 = m_v3 - m_v2;
        edge2.Normalize();
        m_normal2.Set(edge2.y, -edge2.x);
        convex2 = ktCross(edge1, edge2) > 0.0f;
        offset2 = ktDot(m_normal2, m_centroidB - m_v2);
    }

    // Normals of absent neighbours are never read.
    const ktVec2& n0 = m_normal0;
    const ktVec2& n1 = m_normal1;
    const ktVec2& n2 = m_normal2;
    const bool f0 = offset0 >= 0.0f;
    const bool f1 = offset1 >= 0.0f;
    const bool f2 = offset2 >= 0.0f;

    // One row per case: the front test, the limits in front, the limits behind.
    auto choose = [this, &n1](bool front, const ktVec2& frontLower, const ktVec2& frontUpper,
                              const ktVec2& backLower, const ktVec2& backUpper)
    {
        m_front = front;
        m_normal = front ? n1 : -n1;
        m_lowerLimit = front ? frontLower : backLower;
        m_upperLimit = front ? frontUpper : backUpper;
    };

    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            choose(f0 || f1 || f2, n0, n2, -n1, -n1);
        }
        else if (convex1)
        {
            choose(f0 || (f1 && f2), n0, n1, -n2, -n1);
        }
        else if (convex2)
        {
            choose(f2 || (f0 && f1), n1, n2, -n1, -n0);
        }
        else
        {
            choose(f0 && f1 && f2, n1, n1, -n2, -n0);
        }
    }
    else if (hasVertex0)
    {
        if (convex1)
        {
            choose(f0 || f1, n0, -n1, n1, -n1);
        }
        else
        {
            choose(f0 && f1, n1, -n1, n1, -n0);
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            choose(f1 || f2, -n1, n2, -n1, n1);
        }
        else
        {
            choose(f1 && f2, -n1, n1, -n2, n1);
        }
    }
    else
    {
        choose(f1, -n1, -n1, n1, n1);
    }
}

// ------------------------------------------------------------------------------ separating axes

ktEPAxis ktEPCollider::ComputeEdgeSeparation() const
{
    ktEPAxis axis;
    axis.type = ktEPAxis::e_edgeA;
    // The edge's front face is 0, its back face 1.
    axis.index = m_front ? 0 : 1;
    axis.separation = kt_maxFloat;

    for (int i = 0; i < m_polygonB.count; ++i)
    {
        float s = ktDot(m_normal, m_polygonB.vertices[i] - m_v1);
        if (s < axis.separation)
        {
            axis.separation = s;
        }
    }
    return axis;
}

ktEPAxis ktEPCollider::ComputePolygonSeparation() const
{
    ktEPAxis axis;
    axis.type = ktEPAxis::e_unknown;
    axis.index = -1;
    axis.separation = -kt_maxFloat;

    ktVec2 perp(-m_normal.y, m_normal.x);

    for (int i = 0; i < m_polygonB.count; ++i)
    {
        ktVec2 n = -m_polygonB.normals[i];

        float s1 = ktDot(n, m_polygonB.vertices[i] - m_v1);
        float s2 = ktDot(n, m_polygonB.vertices[i] - m_v2);
        float s = ktMin(s1, s2);

        if (s > m_radius)
        {
            // A separating axis: no need to look further.
            axis.type = ktEPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
            return axis;
        }

        // Adjacency: a normal outside the limits would point into a neighbouring segment.
        const ktVec2& limit = ktDot(n, perp) >= 0.0f ? m_upperLimit : m_lowerLimit;
        if (ktDot(n - limit, m_normal) < -kt_angularSlop)
        {
            continue;
        }

        if (s > axis.separation)
        {
            axis.type = ktEPAxis::e_edgeB;
            axis.index = i;
            axis.separation = s;
        }
    }
    return axis;
}

// ------------------------------------------------------------------------------------ manifold

void ktEPCollider::Collide(ktManifold* manifold, const ktEdgeShape* edgeA, const ktTransform& xfA,
                           const ktPolygonShape* polygonB, const ktTransform& xfB)
{
    m_xf = ktMulT(xfA, xfB);
    m_centroidB = ktMul(m_xf, polygonB->m_centroid);

    m_v0 = edgeA->m_vertex0;
    m_v1 = edgeA->m_vertex1;
    m_v2 = edgeA->m_vertex2;
    m_v3 = edgeA->m_vertex3;

    // A ghost vertex on its end vertex (within kt_linearSlop) gives no neighbouring segment and no
    // direction to limit the normals by: the end is free.
    const float slopSquared = kt_linearSlop * kt_linearSlop;
    ComputeLimits(edgeA->m_hasVertex0 && ktDistanceSquared(m_v0, m_v1) > slopSquared,
                  edgeA->m_hasVertex3 && ktDistanceSquared(m_v3, m_v2) > slopSquared);

    m_polygonB.count = polygonB->m_count;
    for (int i = 0; i < polygonB->m_count; ++i)
    {
        m_polygonB.vertices[i] = ktMul(m_xf, polygonB->m_vertices[i]);
        m_polygonB.normals[i] = ktMul(m_xf.q, polygonB->m_normals[i]);
    }

    // A fixed contact distance rather than the sum of the skins.
    m_radius = 2.0f * kt_polygonRadius;

    manifold->pointCount = 0;

    ktEPAxis edgeAxis = ComputeEdgeSeparation();
    if (edgeAxis.separation > m_radius)
    {
        return;
    }

    ktEPAxis polygonAxis = ComputePolygonSeparation();
    if (polygonAxis.type != ktEPAxis::e_unknown && polygonAxis.separation > m_radius)
    {
        return;
    }

    // The same hysteresis as between two polygons' faces.
    const float k_relativeTol = 0.98f;
    const float k_absoluteTol = 0.001f;

    ktEPAxis primaryAxis = edgeAxis;
    if (polygonAxis.type != ktEPAxis::e_unknown &&
        polygonAxis.separation > k_relativeTol * edgeAxis.separation + k_absoluteTol)
    {
        primaryAxis = polygonAxis;
    }

    ktClipVertex ie[2];
    ktReferenceFace rf;
    if (primaryAxis.type == ktEPAxis::e_edgeA)
    {
        manifold->type = ktManifold::e_faceA;

        // The incident face is the polygon face most anti-parallel to the edge normal.
        int bestIndex = 0;
        float bestValue = ktDot(m_normal, m_polygonB.normals[0]);
        for (int i = 1; i < m_polygonB.count; ++i)
        {
            float value = ktDot(m_normal, m_polygonB.normals[i]);
            if (value < bestValue)
            {
                bestValue = value;
                bestIndex = i;
            }
        }

        int i1 = bestIndex;
        int i2 = i1 + 1 < m_polygonB.count ? i1 + 1 : 0;
        int ends[2] = {i1, i2};
        for (int k = 0; k < 2; ++k)
        {
            ie[k].v = m_polygonB.vertices[ends[k]];
            ie[k].id.cf.indexA = 0;
            ie[k].id.cf.indexB = static_cast<uint8_t>(ends[k]);
            ie[k].id.cf.typeA = ktContactFeature::e_face;
            ie[k].id.cf.typeB = ktContactFeature::e_vertex;
        }

        if (m_front)
        {
            rf.index1 = 0;
            rf.index2 = 1;
            rf.vertex1 = m_v1;
            rf.vertex2 = m_v2;
            rf.normal = m_normal1;
        }
        else
        {
            rf.index1 = 1;
            rf.index2 = 0;
            rf.vertex1 = m_v2;
            rf.vertex2 = m_v1;
            rf.normal = -m_normal1;
        }
    }
    else
    {
        manifold->type = ktManifold::e_faceB;

        for (int k = 0; k < 2; ++k)
        {
            ie[k].v = k == 0 ? m_v1 : m_v2;
            ie[k].id.cf.indexA = 0;
            ie[k].id.cf.indexB = static_cast<uint8_t>(primaryAxis.index);
            ie[k].id.cf.typeA = ktContactFeature::e_vertex;
            ie[k].id.cf.typeB = ktContactFeature::e_face;
        }

        rf.index1 = primaryAxis.index;
        rf.index2 = rf.index1 + 1 < m_polygonB.count ? rf.index1 + 1 : 0;
        rf.vertex1 = m_polygonB.vertices[rf.index1];
        rf.vertex2 = m_polygonB.vertices[rf.index2];
        rf.normal = m_polygonB.normals[rf.index1];
    }

    rf.sideNormal1.Set(rf.normal.y, -rf.normal.x);
    rf.sideNormal2 = -rf.sideNormal1;
    rf.sideOffset1 = ktDot(rf.sideNormal1, rf.vertex1);
    rf.sideOffset2 = ktDot(rf.sideNormal2, rf.vertex2);

    ktClipVertex clipPoints1[2];
    ktClipVertex clipPoints2[2];
    if (ktClipSegmentToLine(clipPoints1, ie, rf.sideNormal1, rf.sideOffset1, rf.index1) < 2)
    {
        return;
    }
    if (ktClipSegmentToLine(clipPoints2, clipPoints1, rf.sideNormal2, rf.sideOffset2, rf.index2) <
        2)
    {
        return;
    }

    const bool edgeReference = primaryAxis.type == ktEPAxis::e_edgeA;
    if (edgeReference)
    {
        manifold->localNormal = rf.normal;
        manifold->localPoint = rf.vertex1;
    }
    else
    {
        manifold->localNormal = polygonB->m_normals[rf.index1];
        manifold->localPoint = polygonB->m_vertices[rf.index1];
    }

    int pointCount = 0;
    for (int i = 0; i < kt_maxManifoldPoints; ++i)
    {
        float separation = ktDot(rf.normal, clipPoints2[i].v - rf.vertex1);
        if (separation <= m_radius)
        {
            ktManifoldPoint* cp = manifold->points + pointCount;
            if (edgeReference)
            {
                cp->localPoint = ktMulT(m_xf, clipPoints2[i].v);
                cp->id = clipPoints2[i].id;
            }
            else
            {
                cp->localPoint = clipPoints2[i].v;
                cp->id.cf = ktSwapFeatures(clipPoints2[i].id.cf);
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}

} // namespace

void ktCollideEdgeAndPolygon(ktManifold* manifold, const ktEdgeShape* edgeA, const ktTransform& xfA,
                             const ktPolygonShape* polygonB, const ktTransform& xfB)
{
    ktEPCollider collider;
    collider.Collide(manifold, edgeA, xfA, polygonB, xfB);
}
