// Polygon against polygon by the separating axis test with face clipping.
//
// Sections: separation of one face - the face of greatest separation - incident edge - collinear
// runs - reference face and clipping - manifold.
#include "ktCollide.h"
#include "shapes/ktPolygonShape.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

#if defined(__SSE2__)
/// Faces first to first + 3 of a polygon of `count` vertices in four lanes: lane l holds face
/// first + l, or the last face for a lane past the end, so that every lane reads a real entry.
KT_FORCE_INLINE void ktLoadLanes(const ktVec2* entries, int first, int count, __m128* x, __m128* y)
{
    static_assert(sizeof(ktVec2) == 2 * sizeof(float), "x, y, x, y in a run of entries");
    if (first + 4 <= count)
    {
        const __m128 low = _mm_loadu_ps(&entries[first].x);
        const __m128 high = _mm_loadu_ps(&entries[first + 2].x);
        *x = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        *y = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
        return;
    }
    const ktVec2& e0 = entries[first];
    const ktVec2& e1 = entries[first + 1 < count ? first + 1 : count - 1];
    const ktVec2& e2 = entries[first + 2 < count ? first + 2 : count - 1];
    const ktVec2& e3 = entries[count - 1];
    *x = _mm_setr_ps(e0.x, e1.x, e2.x, e3.x);
    *y = _mm_setr_ps(e0.y, e1.y, e2.y, e3.y);
}

/// ktEdgeSeparation of faces first to first + 3 of poly1, one per lane, by the same operations on
/// each lane in the same order (lane-wise products, sums and differences are the same IEEE
/// operations): the separations of the scalar search, bit for bit. The deepest vertex's
/// coordinates are carried along instead of its index.
KT_FORCE_INLINE __m128 ktEdgeSeparationsFour(const ktPolygonShape* poly1, const ktTransform& xf1,
                                             int first, const ktPolygonShape* poly2,
                                             const ktTransform& xf2)
{
    const __m128 c1 = _mm_set1_ps(xf1.q.c);
    const __m128 s1 = _mm_set1_ps(xf1.q.s);
    const __m128 c2 = _mm_set1_ps(xf2.q.c);
    const __m128 s2 = _mm_set1_ps(xf2.q.s);

    // normal1World = ktMul(xf1.q, n), normal1 = ktMulT(xf2.q, normal1World).
    __m128 nx, ny;
    ktLoadLanes(poly1->m_normals, first, poly1->m_count, &nx, &ny);
    const __m128 worldX = _mm_sub_ps(_mm_mul_ps(c1, nx), _mm_mul_ps(s1, ny));
    const __m128 worldY = _mm_add_ps(_mm_mul_ps(s1, nx), _mm_mul_ps(c1, ny));
    const __m128 normalX = _mm_add_ps(_mm_mul_ps(c2, worldX), _mm_mul_ps(s2, worldY));
    const __m128 normalY =
        _mm_add_ps(_mm_mul_ps(_mm_xor_ps(s2, _mm_set1_ps(-0.0f)), worldX), _mm_mul_ps(c2, worldY));

    // The first vertex of least dot product: min_ps(a, b) is a < b ? a : b, the scalar test.
    __m128 minDot = _mm_set1_ps(kt_maxFloat);
    __m128 deepX = _mm_set1_ps(poly2->m_vertices[0].x);
    __m128 deepY = _mm_set1_ps(poly2->m_vertices[0].y);
    for (int i = 0; i < poly2->m_count; ++i)
    {
        const __m128 vx = _mm_set1_ps(poly2->m_vertices[i].x);
        const __m128 vy = _mm_set1_ps(poly2->m_vertices[i].y);
        const __m128 dot = _mm_add_ps(_mm_mul_ps(vx, normalX), _mm_mul_ps(vy, normalY));
        const __m128 deeper = _mm_cmplt_ps(dot, minDot);
        minDot = _mm_min_ps(dot, minDot);
        deepX = _mm_or_ps(_mm_and_ps(deeper, vx), _mm_andnot_ps(deeper, deepX));
        deepY = _mm_or_ps(_mm_and_ps(deeper, vy), _mm_andnot_ps(deeper, deepY));
    }

    // v1 = ktMul(xf1, face vertex), v2 = ktMul(xf2, deepest vertex), ktDot(v2 - v1, normal1World).
    __m128 fx, fy;
    ktLoadLanes(poly1->m_vertices, first, poly1->m_count, &fx, &fy);
    const __m128 v1x =
        _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c1, fx), _mm_mul_ps(s1, fy)), _mm_set1_ps(xf1.p.x));
    const __m128 v1y =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(s1, fx), _mm_mul_ps(c1, fy)), _mm_set1_ps(xf1.p.y));
    const __m128 v2x =
        _mm_add_ps(_mm_sub_ps(_mm_mul_ps(c2, deepX), _mm_mul_ps(s2, deepY)), _mm_set1_ps(xf2.p.x));
    const __m128 v2y =
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(s2, deepX), _mm_mul_ps(c2, deepY)), _mm_set1_ps(xf2.p.y));
    return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v2x, v1x), worldX),
                      _mm_mul_ps(_mm_sub_ps(v2y, v1y), worldY));
}
#else
/// Separation of poly2 from face edge1 of poly1: the deepest vertex of poly2 along the face normal.
/// Inline: the search below evaluates every face, and the separations are independent, so inlined
/// the processor works on them side by side. (With four-lane registers ktEdgeSeparationsFour takes
/// its place.)
inline float ktEdgeSeparation(const ktPolygonShape* poly1, const ktTransform& xf1, int edge1,
                              const ktPolygonShape* poly2, const ktTransform& xf2)
{
    ktVec2 normal1World = ktMul(xf1.q, poly1->m_normals[edge1]);
    ktVec2 normal1 = ktMulT(xf2.q, normal1World);

    int index = 0;
    float minDot = kt_maxFloat;
    auto visit = [&](int i)
    {
        float dot = ktDot(poly2->m_vertices[i], normal1);
        if (dot < minDot)
        {
            minDot = dot;
            index = i;
        }
    };
    // Four vertices a round (a box's count), in index order: this is the inner loop of the
    // separating axis test, and the compiler keeps a loop of one at -O2.
    const int count = poly2->m_count;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        visit(i);
        visit(i + 1);
        visit(i + 2);
        visit(i + 3);
    }
    for (; i < count; ++i)
    {
        visit(i);
    }

    ktVec2 v1 = ktMul(xf1, poly1->m_vertices[edge1]);
    ktVec2 v2 = ktMul(xf2, poly2->m_vertices[index]);
    return ktDot(v2 - v1, normal1World);
}
#endif

/// The separations of every face of poly1 from poly2 (ktEdgeSeparation), four faces at a time
/// where the processor has four-lane registers.
void ktEdgeSeparations(float separations[kt_maxPolygonVertices], const ktPolygonShape* poly1,
                       const ktTransform& xf1, const ktPolygonShape* poly2, const ktTransform& xf2)
{
#if defined(__SSE2__)
    static_assert(kt_maxPolygonVertices % 4 == 0, "whole groups of four faces fit");
    for (int first = 0; first < poly1->m_count; first += 4)
    {
        _mm_storeu_ps(separations + first, ktEdgeSeparationsFour(poly1, xf1, first, poly2, xf2));
    }
#else
    for (int i = 0; i < poly1->m_count; ++i)
    {
        separations[i] = ktEdgeSeparation(poly1, xf1, i, poly2, xf2);
    }
#endif
}

/// The face of poly1 with the greatest separation from poly2, over all faces: at most 8 by 8 dot
/// products. A climb from the face that looks towards poly2's centroid is cheaper but stops at a
/// local maximum when the polygons are irregular, and the face it returns then carries a wrong
/// normal and a wrong depth. Of equal separations the first face stays chosen. A face separated by
/// more than radius settles that the polygons do not touch, and the choice stops there.
float ktFindMaxSeparation(int* edgeIndex, const ktPolygonShape* poly1, const ktTransform& xf1,
                          const ktPolygonShape* poly2, const ktTransform& xf2, float radius)
{
    float separations[kt_maxPolygonVertices];
    ktEdgeSeparations(separations, poly1, xf1, poly2, xf2);
    int bestEdge = 0;
    float maxSeparation = -kt_maxFloat;
    for (int i = 0; i < poly1->m_count; ++i)
    {
        float s = separations[i];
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

/// Vertices i1 to i2 of poly2 as a world segment whose ends name reference face edge1 and their
/// vertices.
void ktIncidentSegment(ktClipVertex c[2], int edge1, const ktPolygonShape* poly2,
                       const ktTransform& xf2, int i1, int i2)
{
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

/// Faces whose normals differ by a few units in the last place are collinear up to rounding: the
/// hull keeps their shared vertex, but for clipping they are one face. Returns the first and last
/// vertex of the run of such faces around face edge1 of poly (the face's own ends when it has no
/// such neighbour). A short face of a run must not narrow the side planes: the deepest point of
/// the other polygon may lie under its neighbour.
void ktCollinearRun(int* first, int* last, const ktPolygonShape* poly, int edge1)
{
    // About 1e-6 radians: over the largest polygon a face of the run lies within 1e-5 of the plane.
    const float k_sameNormal = 8.0f * kt_epsilon;
    const int count = poly->m_count;
    const ktVec2 normal = poly->m_normals[edge1];
    int begin = edge1;
    int end = edge1 + 1 < count ? edge1 + 1 : 0;
    for (int k = 2; k < count; ++k)
    {
        int before = begin > 0 ? begin - 1 : count - 1;
        if (ktDistanceSquared(poly->m_normals[before], normal) <= k_sameNormal * k_sameNormal)
        {
            begin = before;
        }
        else if (ktDistanceSquared(poly->m_normals[end], normal) <= k_sameNormal * k_sameNormal)
        {
            end = end + 1 < count ? end + 1 : 0;
        }
        else
        {
            break;
        }
    }
    *first = begin;
    *last = end;
}

/// The reference face in world space with its clipping planes: the front plane, and the side
/// planes through the ends of the face (vertices side1 and side2) widened by the skins.
struct ktReferenceFace
{
    enum Clipped
    {
        e_within,      ///< part of the incident segment lies between the side planes
        e_beyondSide1, ///< all of it lies beyond the plane at side1
        e_beyondSide2  ///< all of it lies beyond the plane at side2
    };

    ktVec2 localNormal; ///< in the reference polygon's frame
    ktVec2 planePoint;  ///< the face's midpoint, in the reference polygon's frame
    ktVec2 tangent;     ///< world, from the face's first vertex to its second
    ktVec2 normal;      ///< world
    float radius;       ///< the sum of the skins (m)
    float frontOffset;
    float sideOffset1;
    float sideOffset2;
    int side1;
    int side2;

    void Set(const ktPolygonShape* poly1, const ktTransform& xf1, int edge1, float totalRadius)
    {
        int iv1 = edge1;
        int iv2 = edge1 + 1 < poly1->m_count ? edge1 + 1 : 0;
        ktVec2 v11 = poly1->m_vertices[iv1];
        ktVec2 v12 = poly1->m_vertices[iv2];

        ktVec2 localTangent = v12 - v11;
        localTangent.Normalize();
        localNormal = ktCross(localTangent, 1.0f);
        planePoint = 0.5f * (v11 + v12);
        tangent = ktMul(xf1.q, localTangent);
        normal = ktCross(tangent, 1.0f);
        radius = totalRadius;

        v11 = ktMul(xf1, v11);
        frontOffset = ktDot(normal, v11);
        SetSides(v11, iv1, ktMul(xf1, v12), iv2);
    }

    /// Side planes through world points end1 and end2 (vertices index1 and index2).
    void SetSides(const ktVec2& end1, int index1, const ktVec2& end2, int index2)
    {
        sideOffset1 = -ktDot(tangent, end1) + radius;
        sideOffset2 = ktDot(tangent, end2) + radius;
        side1 = index1;
        side2 = index2;
    }

    /// Clips vertices i1 to i2 of poly2 to the side planes.
    Clipped Clip(ktClipVertex clipped[2], int edge1, const ktPolygonShape* poly2,
                 const ktTransform& xf2, int i1, int i2) const
    {
        ktClipVertex incident[2];
        ktClipVertex half[2];
        ktIncidentSegment(incident, edge1, poly2, xf2, i1, i2);
        if (ktClipSegmentToLine(half, incident, -tangent, sideOffset1, side1) < 2)
        {
            return e_beyondSide1;
        }
        if (ktClipSegmentToLine(clipped, half, tangent, sideOffset2, side2) < 2)
        {
            return e_beyondSide2;
        }
        return e_within;
    }

    /// Writes the clipped points within the skins of the front plane to the manifold, in
    /// poly2's frame; returns how many.
    int Keep(ktManifold* manifold, const ktClipVertex clipped[2], const ktTransform& xf2,
             bool flip) const
    {
        int pointCount = 0;
        for (int i = 0; i < kt_maxManifoldPoints; ++i)
        {
            float separation = ktDot(normal, clipped[i].v) - frontOffset;
            if (separation <= radius)
            {
                ktManifoldPoint* cp = manifold->points + pointCount;
                cp->localPoint = ktMulT(xf2, clipped[i].v);
                cp->id = clipped[i].id;
                if (flip)
                {
                    // Ids always name A's feature first.
                    cp->id.cf = ktSwapFeatures(cp->id.cf);
                }
                ++pointCount;
            }
        }
        return pointCount;
    }
};

/// The second try of a pair that passed the separating axis test but kept no point: both faces
/// widened to their collinear runs, and an incident face that lies wholly beyond a side plane
/// (a run of nearly parallel short faces beside a short reference face) handing over to its
/// neighbour towards the reference face. The ends of the faces walked over lie beyond that side
/// plane, so the walk never turns back.
int ktClipRuns(ktManifold* manifold, ktReferenceFace* rf, const ktPolygonShape* poly1,
               const ktTransform& xf1, int edge1, const ktPolygonShape* poly2,
               const ktTransform& xf2, int incident, bool flip)
{
    int first, last;
    ktCollinearRun(&first, &last, poly1, edge1);
    rf->SetSides(ktMul(xf1, poly1->m_vertices[first]), first, ktMul(xf1, poly1->m_vertices[last]),
                 last);
    const int count2 = poly2->m_count;
    for (int step = 0; step < count2; ++step)
    {
        ktCollinearRun(&first, &last, poly2, incident);
        ktClipVertex clipped[2];
        ktReferenceFace::Clipped where = rf->Clip(clipped, edge1, poly2, xf2, first, last);
        if (where == ktReferenceFace::e_within)
        {
            return rf->Keep(manifold, clipped, xf2, flip);
        }
        // The incident face runs against the reference tangent: its first vertex is the end
        // towards side2.
        incident =
            where == ktReferenceFace::e_beyondSide1 ? (first > 0 ? first - 1 : count2 - 1) : last;
    }
    return 0;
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

    ktReferenceFace rf;
    rf.Set(poly1, xf1, edge1, totalRadius);
    manifold->localNormal = rf.localNormal;
    manifold->localPoint = rf.planePoint;

    int incident = ktFindIncidentEdge(poly1, xf1, edge1, poly2, xf2);
    int next = incident + 1 < poly2->m_count ? incident + 1 : 0;
    ktClipVertex clipped[2];
    int pointCount = 0;
    if (rf.Clip(clipped, edge1, poly2, xf2, incident, next) == ktReferenceFace::e_within)
    {
        pointCount = rf.Keep(manifold, clipped, xf2, flip);
    }
    if (pointCount == 0)
    {
        // Rare, and only where faces are collinear up to rounding or the incident face lies
        // beside a short reference face: the pair may still touch elsewhere.
        pointCount = ktClipRuns(manifold, &rf, poly1, xf1, edge1, poly2, xf2, incident, flip);
    }
    manifold->pointCount = pointCount;
}
