// Polygon against polygon by the separating axis test with face clipping.
//
// Sections: separation of one face - the face of greatest separation - incident edge - manifold.
#include "ktCollide.h"
#include "shapes/ktPolygonShape.h"

namespace
{

/// Separation of poly2 from face edge1 of poly1: the deepest vertex of poly2 along the face normal.
/// Inline: the search below evaluates every face, and the separations are independent, so inlined
/// the processor works on them side by side.
inline float ktEdgeSeparation(const ktPolygonShape* poly1, const ktTransform& xf1, int edge1,
                              const ktPolygonShape* poly2, const ktTransform& xf2)
{
    ktVec2 normal1World = ktMul(xf1.q, poly1->m_normals[edge1]);
    ktVec2 normal1 = ktMulT(xf2.q, normal1World);

    int index = 0;
    float minDot = kt_maxFloat;
    for (int i = 0; i < poly2->m_count; ++i)
    {
        float dot = ktDot(poly2->m_vertices[i], normal1);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }

    ktVec2 v1 = ktMul(xf1, poly1->m_vertices[edge1]);
    ktVec2 v2 = ktMul(xf2, poly2->m_vertices[index]);
    return ktDot(v2 - v1, normal1World);
}

/// The face of poly1 with the greatest separation from poly2, over all faces: at most 8 by 8 dot
/// products. A climb from the face that looks towards poly2's centroid is cheaper but stops at a
/// local maximum when the polygons are irregular, and the face it returns then carries a wrong
/// normal and a wrong depth. Of equal separations the first face stays chosen. A face separated by
/// more than radius settles that the polygons do not touch, and the search stops there.
float ktFindMaxSeparation(int* edgeIndex, const ktPolygonShape* poly1, const ktTransform& xf1,
                          const ktPolygonShape* poly2, const ktTransform& xf2, float radius)
{
    int bestEdge = 0;
    float maxSeparation = -kt_maxFloat;
    for (int i = 0; i < poly1->m_count; ++i)
    {
        float s = ktEdgeSeparation(poly1, xf1, i, poly2, xf2);
        if (s > maxSeparation)
        {
            maxSeparation = s;
            bestEdge = i;
            if (s > radius)
            {
                break;
            }
        }
    }

    *edgeIndex = bestEdge;
    return maxSeparation;
}

/// The face of poly2 most anti-parallel to reference face edge1 of poly1.
int ktFindIncidentEdge(const ktPolygonShape* poly1, const ktTransform& xf1, int edge1,
                       const ktPolygonShape* poly2, const ktTransform& xf2)
{
    ktVec2 normal1 = ktMulT(xf2.q, ktMul(xf1.q, poly1->m_normals[edge1]));

    int index = 0;
    float minDot = kt_maxFloat;
    for (int i = 0; i < poly2->m_count; ++i)
    {
        float dot = ktDot(normal1, poly2->m_normals[i]);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    }
    return index;
}

/// Face i1 of poly2 as a world segment whose ends name reference face edge1 and their vertices.
void ktIncidentSegment(ktClipVertex c[2], int edge1, const ktPolygonShape* poly2,
                       const ktTransform& xf2, int i1)
{
    int i2 = i1 + 1 < poly2->m_count ? i1 + 1 : 0;
    int ends[2] = {i1, i2};
    for (int k = 0; k < 2; ++k)
    {
        c[k].v = ktMul(xf2, poly2->m_vertices[ends[k]]);
        c[k].id.cf.indexA = static_cast<uint8_t>(edge1);
        c[k].id.cf.indexB = static_cast<uint8_t>(ends[k]);
        c[k].id.cf.typeA = ktContactFeature::e_face;
        c[k].id.cf.typeB = ktContactFeature::e_vertex;
    }
}

} // namespace

// The reference face is the face of greatest separation, preferring A's unless B's is clearly
// better; the incident edge of the other polygon is clipped against the reference face's side
// planes and the clipped points within the skins become the manifold.
void ktCollidePolygons(ktManifold* manifold, const ktPolygonShape* polyA, const ktTransform& xfA,
                       const ktPolygonShape* polyB, const ktTransform& xfB)
{
    manifold->pointCount = 0;
    float totalRadius = polyA->m_radius + polyB->m_radius;

    int edgeA = 0;
    float separationA = ktFindMaxSeparation(&edgeA, polyA, xfA, polyB, xfB, totalRadius);
    if (separationA > totalRadius)
    {
        return;
    }

    int edgeB = 0;
    float separationB = ktFindMaxSeparation(&edgeB, polyB, xfB, polyA, xfA, totalRadius);
    if (separationB > totalRadius)
    {
        return;
    }

    // Hysteresis keeps the choice from flickering between nearly equal faces.
    const float k_relativeTol = 0.98f;
    const float k_absoluteTol = 0.001f;

    const ktPolygonShape* poly1;
    const ktPolygonShape* poly2;
    ktTransform xf1, xf2;
    int edge1;
    bool flip;
    if (separationB > k_relativeTol * separationA + k_absoluteTol)
    {
        poly1 = polyB;
        poly2 = polyA;
        xf1 = xfB;
        xf2 = xfA;
        edge1 = edgeB;
        manifold->type = ktManifold::e_faceB;
        flip = true;
    }
    else
    {
        poly1 = polyA;
        poly2 = polyB;
        xf1 = xfA;
        xf2 = xfB;
        edge1 = edgeA;
        manifold->type = ktManifold::e_faceA;
        flip = false;
    }

    int incident = ktFindIncidentEdge(poly1, xf1, edge1, poly2, xf2);

    int count1 = poly1->m_count;
    const ktVec2* vertices1 = poly1->m_vertices;

    int iv1 = edge1;
    int iv2 = edge1 + 1 < count1 ? edge1 + 1 : 0;

    ktVec2 v11 = vertices1[iv1];
    ktVec2 v12 = vertices1[iv2];

    ktVec2 localTangent = v12 - v11;
    localTangent.Normalize();

    ktVec2 localNormal = ktCross(localTangent, 1.0f);
    ktVec2 planePoint = 0.5f * (v11 + v12);

    ktVec2 tangent = ktMul(xf1.q, localTangent);
    ktVec2 normal = ktCross(tangent, 1.0f);

    v11 = ktMul(xf1, v11);
    v12 = ktMul(xf1, v12);

    // Face offset, and side offsets widened by the skins.
    float frontOffset = ktDot(normal, v11);
    float sideOffset1 = -ktDot(tangent, v11) + totalRadius;
    float sideOffset2 = ktDot(tangent, v12) + totalRadius;

    // Clip the incident face to the reference face's side planes. A face that lies wholly beyond
    // one of them (a run of nearly parallel short faces under a short reference face) hands over
    // to its neighbour towards the reference face, which then holds the touching part; the ends of
    // the faces walked over lie beyond that side plane, so the walk never turns back.
    ktClipVertex incidentEdge[2];
    ktClipVertex clipPoints1[2];
    ktClipVertex clipPoints2[2];
    const int count2 = poly2->m_count;
    for (int step = 0;; ++step)
    {
        ktIncidentSegment(incidentEdge, edge1, poly2, xf2, incident);
        bool beyond1 =
            ktClipSegmentToLine(clipPoints1, incidentEdge, -tangent, sideOffset1, iv1) < 2;
        if (!beyond1 &&
            ktClipSegmentToLine(clipPoints2, clipPoints1, tangent, sideOffset2, iv2) == 2)
        {
            break;
        }
        if (step + 1 == count2)
        {
            return;
        }
        // The incident face runs against the reference tangent: its first vertex is the end
        // towards the reference face's second side.
        incident = beyond1 ? (incident > 0 ? incident - 1 : count2 - 1)
                           : (incident + 1 < count2 ? incident + 1 : 0);
    }

    manifold->localNormal = localNormal;
    manifold->localPoint = planePoint;

    int pointCount = 0;
    for (int i = 0; i < kt_maxManifoldPoints; ++i)
    {
        float separation = ktDot(normal, clipPoints2[i].v) - frontOffset;
        if (separation <= totalRadius)
        {
            ktManifoldPoint* cp = manifold->points + pointCount;
            cp->localPoint = ktMulT(xf2, clipPoints2[i].v);
            cp->id = clipPoints2[i].id;
            if (flip)
            {
                // Ids always name A's feature first.
                cp->id.cf = ktSwapFeatures(cp->id.cf);
            }
            ++pointCount;
        }
    }

    manifold->pointCount = pointCount;
}
