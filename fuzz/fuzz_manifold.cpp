// Contact manifolds of every pair of shape kinds: circle-circle, polygon-circle, polygon-polygon,
// edge-circle and edge-polygon (edges with or without ghost vertices, and chain children).
// Sections: core geometry - manifold checks - entry point.
//
// Input: a pair selector, the two shapes, the two transforms.
// Checked against the exact distance of the shapes' cores (double precision, brute force):
// - the record is well formed (point count, type, unit normal, finite values, distinct ids);
// - every point lies on its shape and the world manifold is finite;
// - a point is never reported for shapes farther apart than their skins allow;
// - a point is reported whenever the cores are clearly closer than the sum of the radii, for the
//   pairs whose test is exact (circles, polygon-circle, edge-circle without ghosts; these also
//   report none clearly beyond) and for two polygons.

#include "FuzzCommon.h"

#include "collision/ktCollide.h"
#include "collision/ktManifold.h"

using namespace fuzz;

namespace
{

// ------------------------------------------------------------------------------ core geometry

// The core of a convex shape (without its skin) as world points: 1 for a circle, 2 for an edge,
// the vertices for a polygon.
struct Core
{
    Hull points;
    float radius = 0.0f;
};

Core CoreOf(const ktShape* shape, const ktTransform& xf)
{
    Core c;
    c.radius = shape->m_radius;
    if (shape->GetType() == ktShape::e_circle)
    {
        c.points.v[0] = ToD(ktMul(xf, static_cast<const ktCircleShape*>(shape)->m_p));
        c.points.n = 1;
    }
    else if (shape->GetType() == ktShape::e_edge)
    {
        const ktEdgeShape* e = static_cast<const ktEdgeShape*>(shape);
        c.points.v[0] = ToD(ktMul(xf, e->m_vertex1));
        c.points.v[1] = ToD(ktMul(xf, e->m_vertex2));
        c.points.n = 2;
    }
    else
    {
        const ktPolygonShape* p = static_cast<const ktPolygonShape*>(shape);
        for (int i = 0; i < p->m_count; ++i)
        {
            c.points.v[i] = ToD(ktMul(xf, p->m_vertices[i]));
        }
        c.points.n = p->m_count;
    }
    return c;
}

double DistanceToCore(const Core& c, DVec2 p)
{
    return ConvexDistance(c.points, Point(p.x, p.y));
}

// ------------------------------------------------------------------------------ manifold checks

struct Pair
{
    Core a, b;
    ktTransform xfA, xfB;
    double tol;
};

void CheckId(const ktContactID& id)
{
    FUZZ_CHECK(id.cf.indexA < kt_maxPolygonVertices && id.cf.indexB < kt_maxPolygonVertices);
    FUZZ_CHECK(id.cf.typeA <= ktContactFeature::e_face && id.cf.typeB <= ktContactFeature::e_face);
}

// A reported point q on the incident shape, at signed core separation sep from the reference face
// of the reference shape: q must lie on the incident core, and when it is in front of the face it
// can be at most the skins away (the clip planes are widened by the skins, hence the sqrt(2)).
void CheckFacePoint(const Core& reference, const Core& incident, DVec2 q, double sep, double reach,
                    double tol)
{
    FUZZ_CHECK(DistanceToCore(incident, q) <= tol);
    FUZZ_CHECK(sep <= reach + tol);
    if (sep >= 0.0)
    {
        FUZZ_CHECK(DistanceToCore(reference, q) <= 1.4142136 * reach + tol);
    }
}

// reach: the separation up to which the pair is in contact (the sum of the skins or radii);
// edgePolygon: the manifold comes from the edge-polygon collider.
void CheckManifold(const ktManifold& m, const Pair& pair, double reach, bool edgePolygon = false)
{
    FUZZ_CHECK(m.pointCount >= 0 && m.pointCount <= kt_maxManifoldPoints);
    if (m.pointCount == 0)
    {
        return;
    }
    FUZZ_CHECK(m.type == ktManifold::e_circles || m.type == ktManifold::e_faceA ||
               m.type == ktManifold::e_faceB);
    FUZZ_CHECK(Finite(m.localPoint) && Finite(m.localNormal));
    for (int i = 0; i < m.pointCount; ++i)
    {
        FUZZ_CHECK(Finite(m.points[i].localPoint));
        CheckId(m.points[i].id);
    }
    // Two points are told apart by their ids, except in the edge-polygon manifold on a polygon
    // face, whose incident edge vertices carry the same id by construction (a clipped one gets a
    // new id, an unclipped one keeps it).
    if (m.pointCount == 2 && !(edgePolygon && m.type == ktManifold::e_faceB))
    {
        FUZZ_CHECK(m.points[0].id.key != m.points[1].id.key);
    }

    if (m.type == ktManifold::e_circles)
    {
        FUZZ_CHECK(m.pointCount == 1);
        DVec2 pA = ToD(ktMul(pair.xfA, m.localPoint));
        DVec2 pB = ToD(ktMul(pair.xfB, m.points[0].localPoint));
        FUZZ_CHECK(DistanceToCore(pair.a, pA) <= pair.tol);
        FUZZ_CHECK(DistanceToCore(pair.b, pB) <= pair.tol);
        FUZZ_CHECK(Len(Sub(pB, pA)) <= reach + pair.tol);
    }
    else
    {
        FUZZ_CHECK(std::fabs(m.localNormal.Length() - 1.0f) < 1e-4f);
        bool faceA = m.type == ktManifold::e_faceA;
        const ktTransform& xfRef = faceA ? pair.xfA : pair.xfB;
        const ktTransform& xfInc = faceA ? pair.xfB : pair.xfA;
        DVec2 normal = ToD(ktMul(xfRef.q, m.localNormal));
        DVec2 plane = ToD(ktMul(xfRef, m.localPoint));
        FUZZ_CHECK(DistanceToCore(faceA ? pair.a : pair.b, plane) <= pair.tol);
        for (int i = 0; i < m.pointCount; ++i)
        {
            DVec2 q = ToD(ktMul(xfInc, m.points[i].localPoint));
            double sep = Dot(Sub(q, plane), normal);
            CheckFacePoint(faceA ? pair.a : pair.b, faceA ? pair.b : pair.a, q, sep, reach,
                           pair.tol);
        }
    }

    ktWorldManifold wm;
    wm.Initialize(&m, pair.xfA, pair.a.radius, pair.xfB, pair.b.radius);
    FUZZ_CHECK(Finite(wm.normal) && std::fabs(wm.normal.Length() - 1.0f) < 1e-4f);
    for (int i = 0; i < m.pointCount; ++i)
    {
        FUZZ_CHECK(Finite(wm.points[i]));
    }
}

// Cores clearly within reach give a point; for the exact pairs, clearly beyond gives none. (Two
// polygons are separated along face normals only, so corners a little beyond reach may touch.)
void CheckReach(const ktManifold& m, const Pair& pair, double reach, bool exact)
{
    double d = ConvexDistance(pair.a.points, pair.b.points);
    if (d < reach - pair.tol)
    {
        FUZZ_CHECK(m.pointCount > 0);
    }
    if (exact && d > reach + pair.tol)
    {
        FUZZ_CHECK(m.pointCount == 0);
    }
}

} // namespace

// ------------------------------------------------------------------------------ entry point

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    int kind = in.Index(7);

    ktCircleShape circleA, circleB;
    ktPolygonShape polygonA, polygonB;
    ktEdgeShape edge;
    ktChainShape chain;
    const ktShape* shapeA = nullptr;
    const ktShape* shapeB = nullptr;

    // Shape A.
    switch (kind)
    {
    case 0:
        DecodeCircle(in, &circleA);
        shapeA = &circleA;
        break;
    case 1:
    case 2:
        DecodePolygon(in, &polygonA);
        shapeA = &polygonA;
        break;
    case 3:
    case 4:
        DecodeEdge(in, &edge, in.Bool());
        shapeA = &edge;
        break;
    default:
        DecodeChain(in, &chain);
        chain.GetChildEdge(&edge, in.Index(chain.GetChildCount()));
        shapeA = &edge;
        break;
    }
    // Shape B: a circle or a polygon.
    bool circleOther = kind == 0 || kind == 1 || kind == 3 || kind == 5;
    if (circleOther)
    {
        DecodeCircle(in, &circleB);
        shapeB = &circleB;
    }
    else
    {
        DecodePolygon(in, &polygonB);
        shapeB = &polygonB;
    }

    Pair pair;
    pair.xfA = in.Transform(5.0f);
    pair.xfB.p = pair.xfA.p + in.Vec(-6.0f, 6.0f);
    pair.xfB.q.Set(in.Angle());
    pair.a = CoreOf(shapeA, pair.xfA);
    pair.b = CoreOf(shapeB, pair.xfB);
    pair.tol = 2e-4 * (1.0 + ktMax(ktAbs(pair.xfA.p.x), ktAbs(pair.xfA.p.y)) + 12.0);

    ktManifold m;
    m.pointCount = -1;
    double reach = shapeA->m_radius + shapeB->m_radius;
    switch (kind)
    {
    case 0:
        ktCollideCircles(&m, &circleA, pair.xfA, &circleB, pair.xfB);
        CheckManifold(m, pair, reach);
        CheckReach(m, pair, reach, true);
        break;
    case 1:
        ktCollidePolygonAndCircle(&m, &polygonA, pair.xfA, &circleB, pair.xfB);
        CheckManifold(m, pair, reach);
        CheckReach(m, pair, reach, true);
        break;
    case 2:
        ktCollidePolygons(&m, &polygonA, pair.xfA, &polygonB, pair.xfB);
        CheckManifold(m, pair, reach);
        CheckReach(m, pair, reach, false);
        break;
    case 3:
    case 5:
        ktCollideEdgeAndCircle(&m, &edge, pair.xfA, &circleB, pair.xfB);
        CheckManifold(m, pair, reach);
        if (!edge.m_hasVertex0 && !edge.m_hasVertex3)
        {
            CheckReach(m, pair, reach, true);
        }
        break;
    default:
        // The edge-polygon collider uses a fixed reach of two polygon skins.
        ktCollideEdgeAndPolygon(&m, &edge, pair.xfA, &polygonB, pair.xfB);
        CheckManifold(m, pair, 2.0 * kt_polygonRadius, true);
        break;
    }
    return 0;
}
