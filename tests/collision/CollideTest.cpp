// Manifold generation checked against direct geometry.
//
// Sections: helpers - circles - polygon and circle - polygons - edge and circle - edge and
// polygon (including smooth chains) - allocation.
#include "ShapeReference.h"

#include "collision/ktCollide.h"
#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"

#include <gtest/gtest.h>

using namespace shape_reference;

// --------------------------------------------------------------------------------------- helpers

namespace
{

ktTransform Xf(float x, float y, float angle)
{
    ktTransform xf;
    xf.Set(ktVec2(x, y), angle);
    return xf;
}

ktCircleShape Circle(float radius, float x = 0.0f, float y = 0.0f)
{
    ktCircleShape c;
    c.m_radius = radius;
    c.m_p.Set(x, y);
    return c;
}

ktPolygonShape Box(float hx, float hy)
{
    ktPolygonShape p;
    p.SetAsBox(hx, hy);
    return p;
}

ktEdgeShape Edge(ktVec2 a, ktVec2 b)
{
    ktEdgeShape e;
    e.Set(a, b);
    return e;
}

ktManifold Fresh()
{
    ktManifold m;
    m.pointCount = -1;
    return m;
}

/// Separation of a manifold point as the contact solver sees it: along the world normal, between
/// the reference plane and the clip point, less both radii.
double PointSeparation(const ktManifold& m, int i, const ktTransform& xfA, float rA,
                       const ktTransform& xfB, float rB)
{
    switch (m.type)
    {
    case ktManifold::e_circles:
    {
        DVec2 pA = ToWorld(xfA, m.localPoint);
        DVec2 pB = ToWorld(xfB, m.points[0].localPoint);
        return Len(Sub(pB, pA)) - rA - rB;
    }
    case ktManifold::e_faceA:
    {
        DVec2 n = ToD(ktMul(xfA.q, m.localNormal));
        DVec2 plane = ToWorld(xfA, m.localPoint);
        return Dot(Sub(ToWorld(xfB, m.points[i].localPoint), plane), n) - rA - rB;
    }
    case ktManifold::e_faceB:
    {
        DVec2 n = ToD(ktMul(xfB.q, m.localNormal));
        DVec2 plane = ToWorld(xfB, m.localPoint);
        return Dot(Sub(ToWorld(xfA, m.points[i].localPoint), plane), n) - rA - rB;
    }
    }
    return 0.0;
}

ktVec2 WorldNormal(const ktManifold& m, const ktTransform& xfA, float rA, const ktTransform& xfB,
                   float rB)
{
    ktWorldManifold wm;
    wm.Initialize(&m, xfA, rA, xfB, rB);
    return wm.normal;
}

/// Closest point of a convex polygon's boundary to p.
DVec2 ClosestOnBoundary(DVec2 p, const std::vector<DVec2>& v)
{
    DVec2 best = v[0];
    double bestDistance = 1e300;
    for (size_t i = 0; i < v.size(); ++i)
    {
        DVec2 a = v[i], e = Sub(v[(i + 1) % v.size()], a);
        double t = std::clamp(Dot(Sub(p, a), e) / Dot(e, e), 0.0, 1.0);
        DVec2 q = Add(a, Scale(t, e));
        if (Len(Sub(p, q)) < bestDistance)
        {
            bestDistance = Len(Sub(p, q));
            best = q;
        }
    }
    return best;
}

/// Separation of b's vertices from face i of the counter-clockwise polygon a.
double FaceSeparation(const std::vector<DVec2>& a, size_t i, const std::vector<DVec2>& b)
{
    DVec2 e = Sub(a[(i + 1) % a.size()], a[i]);
    DVec2 n = Scale(1.0 / Len(e), DVec2{e.y, -e.x});
    double s = 1e300;
    for (const DVec2& q : b)
    {
        s = std::min(s, Dot(n, Sub(q, a[i])));
    }
    return s;
}

/// Distance between two disjoint convex polygons: the least distance of a vertex of either from
/// the other's boundary.
double DisjointDistance(const std::vector<DVec2>& a, const std::vector<DVec2>& b)
{
    double d = 1e300;
    for (const DVec2& p : a)
    {
        d = std::min(d, BoundaryDistance(p, b));
    }
    for (const DVec2& p : b)
    {
        d = std::min(d, BoundaryDistance(p, a));
    }
    return d;
}

/// Greatest separation of b's vertices from the faces of a (separating axis test).
double MaxFaceSeparation(const std::vector<DVec2>& a, const std::vector<DVec2>& b)
{
    double best = -1e300;
    for (size_t i = 0; i < a.size(); ++i)
    {
        best = std::max(best, FaceSeparation(a, i, b));
    }
    return best;
}

} // namespace

// --------------------------------------------------------------------------------------- circles

TEST(CollideCircles, TouchingCountsAndBeyondDoesNot)
{
    struct Case
    {
        float distance;
        int points;
    };
    const Case cases[] = {{1.0f, 1}, {2.0f, 1}, {2.001f, 0}, {0.0f, 1}};
    ktCircleShape a = Circle(1.0f, 0.25f, 0.0f);
    ktCircleShape b = Circle(1.0f, 0.0f, -0.5f);
    for (const Case& c : cases)
    {
        // World centres (1.25, 1) and (1.25 + distance, 1), exact in float.
        ktTransform xfA = Xf(1.0f, 1.0f, 0.0f);
        ktTransform xfB = Xf(1.25f + c.distance, 1.5f, 0.0f);
        ktManifold m = Fresh();
        ktCollideCircles(&m, &a, xfA, &b, xfB);
        ASSERT_EQ(m.pointCount, c.points) << c.distance;
        if (c.points == 0)
        {
            continue;
        }
        EXPECT_EQ(m.type, ktManifold::e_circles);
        EXPECT_EQ(m.localPoint, a.m_p);
        EXPECT_EQ(m.localNormal, ktVec2(0.0f, 0.0f));
        EXPECT_EQ(m.points[0].localPoint, b.m_p);
        EXPECT_EQ(m.points[0].id.key, 0u);
        EXPECT_NEAR(PointSeparation(m, 0, xfA, 1.0f, xfB, 1.0f), c.distance - 2.0f, 1e-5);
        if (c.distance > 0.0f)
        {
            ktVec2 n = WorldNormal(m, xfA, 1.0f, xfB, 1.0f);
            EXPECT_EQ(n, ktVec2(1.0f, 0.0f));
        }
    }
}

// ---------------------------------------------------------------------------- polygon and circle

TEST(CollidePolygonAndCircle, RegionsOfABox)
{
    // A 2 x 1 box turned by 90 degrees at (1, 1): world extent x in [0.5, 1.5], y in [-1, 3].
    ktPolygonShape box = Box(2.0f, 0.5f);
    ktTransform xfA = Xf(1.0f, 1.0f, 0.5f * kt_pi);
    struct Case
    {
        float x, y, r;
        int points;
        float nx, ny; // world normal
        float separation;
    };
    const Case cases[] = {
        {2.0f, 1.5f, 0.6f, 1, 1.0f, 0.0f, 0.5f - 0.61f},                      // right face
        {2.0f, 1.5f, 0.45f, 0, 0, 0, 0},                                      // right face, too far
        {2.0f, 3.5f, 0.8f, 1, sqrtf(0.5f), sqrtf(0.5f), sqrtf(0.5f) - 0.81f}, // corner (1.5, 3)
        {2.0f, 3.5f, 0.69f, 0, 0, 0, 0},                                      // corner, too far
        {1.2f, 2.0f, 0.1f, 1, 1.0f, 0.0f, -0.3f - 0.11f},     // inside, nearest right face
        {1.0f, -0.95f, 0.1f, 1, 0.0f, -1.0f, -0.05f - 0.11f}, // inside, nearest bottom
    };
    for (const Case& c : cases)
    {
        ktCircleShape circle = Circle(c.r);
        ktTransform xfB = Xf(c.x, c.y, 0.3f);
        ktManifold m = Fresh();
        ktCollidePolygonAndCircle(&m, &box, xfA, &circle, xfB);
        ASSERT_EQ(m.pointCount, c.points) << c.x << "," << c.y << " r " << c.r;
        if (c.points == 0)
        {
            continue;
        }
        EXPECT_EQ(m.type, ktManifold::e_faceA);
        EXPECT_EQ(m.points[0].id.key, 0u);
        EXPECT_EQ(m.points[0].localPoint, circle.m_p);
        ktVec2 n = WorldNormal(m, xfA, box.m_radius, xfB, c.r);
        EXPECT_NEAR(n.x, c.nx, 1e-5f);
        EXPECT_NEAR(n.y, c.ny, 1e-5f);
        EXPECT_NEAR(PointSeparation(m, 0, xfA, box.m_radius, xfB, c.r), c.separation, 1e-5);
    }
}

TEST(CollidePolygonAndCircle, RandomConfigurationsAgainstClosestPoints)
{
    std::mt19937 rng(555);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int outsideHits = 0, insideHits = 0;
    for (int trial = 0; trial < 4000; ++trial)
    {
        ktPolygonShape poly;
        std::vector<ktVec2> pts = RandomPoints(rng, 7, 1.0f);
        poly.Set(pts.data(), 7);
        ktTransform xfA = Xf(u(rng), u(rng), 3.0f * u(rng));
        ktCircleShape circle = Circle(0.05f + 0.3f * (u(rng) + 1.0f), 0.2f * u(rng), 0.2f * u(rng));
        ktTransform xfB = Xf(2.0f * u(rng), 2.0f * u(rng), 3.0f * u(rng));

        std::vector<DVec2> w = ToWorld(xfA, poly.m_vertices, poly.m_count);
        DVec2 c = ToWorld(xfB, circle.m_p);
        bool inside = InsideByAreas(c, w);
        DVec2 q = ClosestOnBoundary(c, w);
        double distance = Len(Sub(c, q));
        double radius = poly.m_radius + circle.m_radius;

        ktManifold m = Fresh();
        ktCollidePolygonAndCircle(&m, &poly, xfA, &circle, xfB);
        if (distance < 1e-4 || std::fabs(distance - radius) < 1e-4)
        {
            continue; // on the boundary or on the contact threshold
        }

        if (!inside)
        {
            ASSERT_EQ(m.pointCount, distance <= radius ? 1 : 0) << "trial " << trial;
            if (m.pointCount == 1)
            {
                ++outsideHits;
                ktVec2 n = WorldNormal(m, xfA, poly.m_radius, xfB, circle.m_radius);
                DVec2 expected = Scale(1.0 / distance, Sub(c, q));
                EXPECT_NEAR(n.x, expected.x, 1e-3);
                EXPECT_NEAR(n.y, expected.y, 1e-3);
                EXPECT_NEAR(PointSeparation(m, 0, xfA, poly.m_radius, xfB, circle.m_radius),
                            distance - radius, 1e-4);
            }
        }
        else
        {
            // Pushed out through the face of least penetration.
            ASSERT_EQ(m.pointCount, 1);
            ++insideHits;
            int face = 0;
            double best = -1e300;
            double second = -1e300;
            for (size_t i = 0; i < w.size(); ++i)
            {
                double s = LeftDistance(c, w[(i + 1) % w.size()], w[i]);
                if (s > best)
                {
                    second = best;
                    best = s;
                    face = int(i);
                }
                else if (s > second)
                {
                    second = s;
                }
            }
            if (best - second < 1e-4)
            {
                continue;
            }
            ktVec2 n = WorldNormal(m, xfA, poly.m_radius, xfB, circle.m_radius);
            DVec2 expected = ToD(ktMul(xfA.q, poly.m_normals[face]));
            EXPECT_NEAR(n.x, expected.x, 1e-5);
            EXPECT_NEAR(n.y, expected.y, 1e-5);
            EXPECT_NEAR(PointSeparation(m, 0, xfA, poly.m_radius, xfB, circle.m_radius),
                        best - radius, 1e-4);
        }
    }
    EXPECT_GT(outsideHits, 300);
    EXPECT_GT(insideHits, 300);
}

// Faces that are collinear up to rounding tie in separation, and the tie may go to the face whose
// extent the centre lies beyond: the circle over the other one must still touch it. The cases are
// hulls of nearly collinear points whose two faces got the same normal in single precision, with
// the circle in the polygon's frame (exact hexadecimal values).
TEST(CollidePolygonAndCircle, FacesCollinearUpToRoundingStillTouch)
{
    struct Case
    {
        std::vector<ktVec2> points;
        ktVec2 centre;
        float radius;
    };
    const Case cases[] = {
        {{{0x1.cfb744p+1f, -0x1.a669cap+1f},
          {0x1.c65434p+1f, -0x1.37a5a8p+0f},
          {0x1.bcf124p+1f, 0x1.bb1086p-1f},
          {0x1.4a6bc8p-3f, 0x1.7d1c52p+1f},
          {-0x1.15daa2p+1f, -0x1.958448p+1f}},
         {0x1.c967cep+1f, -0x1.b24322p+0f},
         0x1.2bb836p-2f},
        {{{0x1.72f3aap+1f, 0x1.4254fap+1f},
          {-0x1.4421f6p+0f, 0x1.84f58ep-1f},
          {-0x1.9c5e68p+1f, -0x1.201e3p-3f},
          {-0x1.be9532p-1f, -0x1.50bce2p+1f},
          {0x1.935d76p-2f, -0x1.08b556p+1f},
          {0x1.c9632p+0f, -0x1.72f3aap+0f}},
         {0x1.cdaa84p+0f, -0x1.3403bp+1f},
         0x1.f1f764p-1f},
    };
    for (const Case& c : cases)
    {
        ktPolygonShape poly;
        poly.Set(c.points.data(), static_cast<int>(c.points.size()));
        ASSERT_EQ(poly.m_count, static_cast<int>(c.points.size()));
        ktCircleShape circle = Circle(c.radius, c.centre.x, c.centre.y);
        ktTransform identity = Xf(0.0f, 0.0f, 0.0f);

        std::vector<DVec2> w = ToWorld(identity, poly.m_vertices, poly.m_count);
        DVec2 centre = ToD(c.centre);
        double distance = Len(Sub(centre, ClosestOnBoundary(centre, w)));
        double reach = poly.m_radius + circle.m_radius;
        ASSERT_LT(distance, reach - 0.05) << "the circle clearly reaches into the skin";

        ktManifold m = Fresh();
        ktCollidePolygonAndCircle(&m, &poly, identity, &circle, identity);
        ASSERT_EQ(m.pointCount, 1);
        EXPECT_NEAR(PointSeparation(m, 0, identity, poly.m_radius, identity, circle.m_radius),
                    distance - reach, 1e-5);
    }
}

// -------------------------------------------------------------------------------------- polygons

TEST(CollidePolygons, StackedBoxesGiveTwoStablePointsOnAsFace)
{
    ktPolygonShape a = Box(0.5f, 0.5f);
    ktPolygonShape b = Box(0.5f, 0.5f);
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);

    uint32_t keys[2] = {0, 0};
    for (int step = 0; step < 5; ++step)
    {
        // B's bottom face touches A's top face; B drifts sideways a little each step, never as
        // far as the skins that widen A's side planes, so no corner gets clipped.
        ktTransform xfB = Xf(0.003f * step, 1.0f, 0.0f);
        ktManifold m = Fresh();
        ktCollidePolygons(&m, &a, xfA, &b, xfB);
        ASSERT_EQ(m.pointCount, 2);
        // Equal separations (0 and 0): A's face is the reference.
        EXPECT_EQ(m.type, ktManifold::e_faceA);
        ktVec2 n = WorldNormal(m, xfA, a.m_radius, xfB, b.m_radius);
        EXPECT_NEAR(n.x, 0.0f, 1e-6f);
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(PointSeparation(m, i, xfA, a.m_radius, xfB, b.m_radius), -0.02, 1e-6);
            if (step == 0)
            {
                keys[i] = m.points[i].id.key;
            }
            EXPECT_EQ(m.points[i].id.key, keys[i]);
        }
        EXPECT_NE(keys[0], keys[1]);
    }
}

TEST(CollidePolygons, ContactReachesAcrossTheSkins)
{
    struct Case
    {
        float gap;
        int points;
    };
    const Case cases[] = {{-0.05f, 2}, {0.0f, 2}, {0.015f, 2}, {0.0199f, 2}, {0.03f, 0}};
    ktPolygonShape a = Box(1.0f, 0.25f);
    ktPolygonShape b = Box(0.5f, 0.5f);
    for (const Case& c : cases)
    {
        ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
        ktTransform xfB = Xf(0.2f, 0.75f + c.gap, 0.0f);
        ktManifold m = Fresh();
        ktCollidePolygons(&m, &a, xfA, &b, xfB);
        ASSERT_EQ(m.pointCount, c.points) << c.gap;
        for (int i = 0; i < m.pointCount; ++i)
        {
            EXPECT_NEAR(PointSeparation(m, i, xfA, a.m_radius, xfB, b.m_radius), c.gap - 0.02f,
                        1e-5);
        }
    }
}

TEST(CollidePolygons, RotatedBoxCornerAgainstEitherFace)
{
    // A diamond (box turned by 45 degrees) whose lowest corner dips 0.05 into a wide flat box.
    ktPolygonShape flat = Box(3.0f, 0.5f);
    ktPolygonShape diamond = Box(0.5f, 0.5f);
    float h = sqrtf(0.5f); // centre-to-corner distance
    ktTransform xfFlat = Xf(0.0f, 0.0f, 0.0f);
    ktTransform xfDiamond = Xf(0.3f, 0.5f + h - 0.05f, 0.25f * kt_pi);

    for (int order = 0; order < 2; ++order)
    {
        bool flatIsA = order == 0;
        const ktPolygonShape* pa = flatIsA ? &flat : &diamond;
        const ktPolygonShape* pb = flatIsA ? &diamond : &flat;
        ktTransform xfA = flatIsA ? xfFlat : xfDiamond;
        ktTransform xfB = flatIsA ? xfDiamond : xfFlat;

        ktManifold m = Fresh();
        ktCollidePolygons(&m, pa, xfA, pb, xfB);
        ASSERT_EQ(m.pointCount, 1);
        // The flat box's top face is the reference whichever shape it is.
        EXPECT_EQ(m.type, flatIsA ? ktManifold::e_faceA : ktManifold::e_faceB);
        ktVec2 n = WorldNormal(m, xfA, 0.01f, xfB, 0.01f);
        EXPECT_NEAR(n.x, 0.0f, 1e-5f);
        EXPECT_NEAR(n.y, flatIsA ? 1.0f : -1.0f, 1e-5f);
        EXPECT_NEAR(PointSeparation(m, 0, xfA, 0.01f, xfB, 0.01f), -0.05 - 0.02, 1e-5);

        // The point is the diamond's corner, named as (flat face 2, diamond vertex) from A's side.
        ktContactFeature cf = m.points[0].id.cf;
        const ktManifoldPoint& p = m.points[0];
        DVec2 corner = flatIsA ? ToWorld(xfB, p.localPoint) : ToWorld(xfA, p.localPoint);
        EXPECT_NEAR(corner.x, 0.3, 1e-5);
        EXPECT_NEAR(corner.y, 0.45, 1e-5);
        int flatFace = flatIsA ? cf.indexA : cf.indexB;
        int diamondVertex = flatIsA ? cf.indexB : cf.indexA;
        EXPECT_EQ(flatFace, 2);
        EXPECT_EQ(flatIsA ? cf.typeA : cf.typeB, ktContactFeature::e_face);
        EXPECT_EQ(flatIsA ? cf.typeB : cf.typeA, ktContactFeature::e_vertex);
        DVec2 v = ToWorld(xfDiamond, diamond.m_vertices[diamondVertex]);
        EXPECT_NEAR(v.x, corner.x, 1e-5);
        EXPECT_NEAR(v.y, corner.y, 1e-5);
    }
}

TEST(CollidePolygons, RandomPairsAgainstTheSeparatingAxisTest)
{
    std::mt19937 rng(31337);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::uniform_int_distribution<int> countDist(3, 8);
    int withPoints = 0, separated = 0, shallowWithPoints = 0;
    for (int trial = 0; trial < 4000; ++trial)
    {
        ktPolygonShape pa, pb;
        std::vector<ktVec2> ptsA = RandomPoints(rng, countDist(rng), 1.0f);
        std::vector<ktVec2> ptsB = RandomPoints(rng, countDist(rng), 1.0f);
        pa.Set(ptsA.data(), int(ptsA.size()));
        pb.Set(ptsB.data(), int(ptsB.size()));
        ktTransform xfA = Xf(u(rng), u(rng), 3.0f * u(rng));
        ktTransform xfB = Xf(xfA.p.x + 2.0f * u(rng), xfA.p.y + 2.0f * u(rng), 3.0f * u(rng));
        if (trial % 2 == 1)
        {
            // Near contact: move B along a random direction until the separation reaches a
            // random target around the skins (bisection; the separation is convex in distance).
            float target = 0.05f * u(rng);
            ktVec2 dir(u(rng), u(rng));
            dir.Normalize();
            std::vector<DVec2> wa = ToWorld(xfA, pa.m_vertices, pa.m_count);
            float lo = 0.0f, hi = 4.0f;
            for (int k = 0; k < 24; ++k)
            {
                float mid = 0.5f * (lo + hi);
                xfB.p = xfA.p + mid * dir;
                std::vector<DVec2> wb = ToWorld(xfB, pb.m_vertices, pb.m_count);
                double s = std::max(MaxFaceSeparation(wa, wb), MaxFaceSeparation(wb, wa));
                (s < target ? lo : hi) = mid;
            }
        }

        std::vector<DVec2> wa = ToWorld(xfA, pa.m_vertices, pa.m_count);
        std::vector<DVec2> wb = ToWorld(xfB, pb.m_vertices, pb.m_count);
        double sA = MaxFaceSeparation(wa, wb);
        double sB = MaxFaceSeparation(wb, wa);
        const double totalRadius = 0.02;

        ktManifold m = Fresh();
        ktCollidePolygons(&m, &pa, xfA, &pb, xfB);
        ASSERT_GE(m.pointCount, 0);
        ASSERT_LE(m.pointCount, 2);

        double sMax = std::max(sA, sB);
        if (sMax > totalRadius + 1e-5)
        {
            ++separated;
            ASSERT_EQ(m.pointCount, 0) << "trial " << trial;
            continue;
        }
        // Hill climbing finds the greatest separation for shapes near contact; deep overlaps
        // (never seen by the solver, which keeps shapes within a few skins) may stop it at a
        // local maximum.
        bool shallow = std::min(sA, sB) > -0.25;
        if (shallow && sMax < totalRadius - 1e-5)
        {
            // Near contact, every pair within the skins touches.
            ASSERT_GT(m.pointCount, 0) << "trial " << trial;
        }
        if (m.pointCount == 0)
        {
            continue;
        }
        ++withPoints;

        // The reference face: the face of greatest separation, A's unless B's is clearly better.
        double threshold = 0.98 * sA + 0.001;
        if (shallow && std::fabs(sB - threshold) > 1e-5)
        {
            EXPECT_EQ(m.type, sB > threshold ? ktManifold::e_faceB : ktManifold::e_faceA)
                << "trial " << trial;
        }
        bool flip = m.type == ktManifold::e_faceB;
        const ktPolygonShape& p1 = flip ? pb : pa;
        const ktTransform& xf2 = flip ? xfA : xfB;
        const std::vector<DVec2>& w1 = flip ? wb : wa;
        const std::vector<DVec2>& w2 = flip ? wa : wb;
        double sRef = flip ? sB : sA;

        // localNormal and localPoint name one face of the reference polygon: which one?
        int ref = -1;
        for (int i = 0; i < p1.m_count; ++i)
        {
            ktVec2 mid = 0.5f * (p1.m_vertices[i] + p1.m_vertices[(i + 1) % p1.m_count]);
            if (Len(Sub(ToD(p1.m_normals[i]), ToD(m.localNormal))) < 1e-5 &&
                Len(Sub(ToD(mid), ToD(m.localPoint))) < 1e-5)
            {
                ref = i;
            }
        }
        ASSERT_GE(ref, 0) << "trial " << trial;
        int refEnd = (ref + 1) % p1.m_count;
        DVec2 r0 = w1[ref], r1 = w1[refEnd];
        DVec2 tangent = Scale(1.0 / Len(Sub(r1, r0)), Sub(r1, r0));
        DVec2 normal = {tangent.y, -tangent.x};
        double refSeparation = 1e300;
        for (const DVec2& q : w2)
        {
            refSeparation = std::min(refSeparation, Dot(normal, Sub(q, r0)));
        }
        if (shallow)
        {
            ++shallowWithPoints;
            EXPECT_NEAR(refSeparation, sRef, 1e-5) << "trial " << trial; // a global maximum
        }
        else
        {
            EXPECT_LE(refSeparation, sRef + 1e-5);
        }

        for (int i = 0; i < m.pointCount; ++i)
        {
            const ktManifoldPoint& mp = m.points[i];
            DVec2 cp = ToWorld(xf2, mp.localPoint);
            EXPECT_LT(BoundaryDistance(cp, w2), 1e-4);
            EXPECT_LE(Dot(normal, Sub(cp, r0)), totalRadius + 1e-5);
            double along = Dot(tangent, Sub(cp, r0));
            EXPECT_GE(along, -totalRadius - 1e-4);
            EXPECT_LE(along, Len(Sub(r1, r0)) + totalRadius + 1e-4);

            // Ids name A's feature first; undo the flip to read them from the reference side.
            ktContactFeature cf = flip ? ktSwapFeatures(mp.id.cf) : mp.id.cf;
            if (cf.typeA == ktContactFeature::e_face)
            {
                // An incident vertex that survived clipping.
                EXPECT_EQ(cf.indexA, ref);
                EXPECT_EQ(cf.typeB, ktContactFeature::e_vertex);
                DVec2 v = ToWorld(xf2, (flip ? pa : pb).m_vertices[cf.indexB]);
                EXPECT_LT(Len(Sub(v, cp)), 1e-5);
            }
            else
            {
                // A crossing of the incident edge (indexB) with a side plane (indexA).
                EXPECT_EQ(cf.typeB, ktContactFeature::e_face);
                ASSERT_TRUE(cf.indexA == ref || cf.indexA == refEnd);
                double expectedAlong =
                    cf.indexA == ref ? -totalRadius : Len(Sub(r1, r0)) + totalRadius;
                EXPECT_NEAR(along, expectedAlong, 1e-4);
                // indexB is the incident edge's first vertex, except when both ends were cut
                // and the second cut started from the edge's second vertex.
                size_t n2 = w2.size();
                size_t j = cf.indexB;
                double onEdge = std::min(PointSegmentDistance(cp, w2[j], w2[(j + 1) % n2]),
                                         PointSegmentDistance(cp, w2[(j + n2 - 1) % n2], w2[j]));
                EXPECT_LT(onEdge, 1e-4);
            }
        }
    }
    EXPECT_GT(withPoints, 1000);
    EXPECT_GT(shallowWithPoints, 800);
    EXPECT_GT(separated, 500);
}

// Two irregular hexagons whose cores are 0.0134 apart: a face search that climbs from the face
// towards the other centroid stops on B at a local maximum (-0.165 where A's best is 0.0134), so
// B's face becomes the reference and the deepest point comes out 0.0019 too deep. A's face of
// greatest separation must be the reference face, and the manifold's depth that separation.
TEST(CollidePolygons, JustApartPairTakesTheFaceOfGreatestSeparation)
{
    const ktVec2 pointsA[6] = {
        {-0x1.39bf3cp+0f, 0x1.ce2094p-4f},  {-0x1.2e67c6p+0f, 0x1.56bd02p-3f},
        {0x1.1774c6p-6f, -0x1.056b38p-3f},  {0x1.443a14p+0f, 0x1.25d26p-2f},
        {-0x1.51e9a4p+0f, -0x1.0142ecp-6f}, {-0x1.28361cp+0f, 0x1.218b98p-4f}};
    const ktVec2 pointsB[6] = {{-0x1.e5c368p-3f, 0x1.3851b8p-4f}, {-0x1.b826acp-5f, 0x1.df4ccp-4f},
                               {0x1.0c6d0ap-2f, 0x1.15d1e6p-4f},  {-0x1.c48c12p-3f, 0x1.469372p-4f},
                               {0x1.6bed54p-2f, 0x1.cf0c2p-5f},   {0x1.266e6p-2f, -0x1.712c88p-4f}};
    ktPolygonShape pa, pb;
    pa.Set(pointsA, 6);
    pb.Set(pointsB, 6);
    ktTransform xfA, xfB;
    xfA.p.Set(-0x1.8ef598p-3f, 0x1.2ea2e8p-2f);
    xfA.q.s = 0x1.ab0bf6p-1f;
    xfA.q.c = 0x1.1a71e4p-1f;
    xfB.p.Set(-0x1.b4be5cp-1f, -0x1.2a2bdp-2f);
    xfB.q.s = 0x1.e4f696p-1f;
    xfB.q.c = 0x1.485b8cp-2f;

    std::vector<DVec2> wa = ToWorld(xfA, pa.m_vertices, pa.m_count);
    std::vector<DVec2> wb = ToWorld(xfB, pb.m_vertices, pb.m_count);
    double sA = MaxFaceSeparation(wa, wb);
    ASSERT_GT(sA, 0.013);
    ASSERT_LT(sA, 0.014);
    ASSERT_LT(MaxFaceSeparation(wb, wa), 0.98 * sA + 0.001); // A's face is the reference face

    ktManifold m = Fresh();
    ktCollidePolygons(&m, &pa, xfA, &pb, xfB);
    ASSERT_GT(m.pointCount, 0);
    EXPECT_EQ(m.type, ktManifold::e_faceA);
    double deepest = 1e300;
    for (int i = 0; i < m.pointCount; ++i)
    {
        deepest = std::min(deepest, PointSeparation(m, i, xfA, 0.01f, xfB, 0.01f));
    }
    EXPECT_NEAR(deepest, sA - 0.02, 1e-5);
}

// Faces whose normals are equal in single precision (the hull keeps their shared vertex) clip as
// one face, on the reference and on the incident side: a short face of such a run must not leave
// the deepest point out. Overlapping pairs the manifold fuzzer found (exact hexadecimal values);
// the deepest point must lie at the reference face's separation.
TEST(CollidePolygons, CollinearRunsClipAsOneFace)
{
    struct Case
    {
        const char* name;
        std::vector<ktVec2> a, b;
        ktVec2 pA, pB;
        float sA, cA, sB, cB;
    };
    const Case cases[] = {
        {"a run on the reference polygon",
         {{-0x1.7de916p+1f, -0x1.81d816p+0f},
          {0x1.7de916p+1f, -0x1.81d816p+0f},
          {0x1.7de916p+1f, 0x1.81d816p+0f},
          {-0x1.7de916p+1f, 0x1.81d816p+0f}},
         {{0x1.ee2448p-1f, -0x1.729b36p-2f},
          {0x1.a524bcp-1f, 0x1.9f873cp-2f},
          {0x1.34d6acp-1f, -0x1.0d8828p-5f},
          {-0x1.23fe2ap-4f, -0x1.61c2b4p+0f},
          {0x1.1b91eap-1f, -0x1.595672p+0f}},
         {-0x1.7a2dfap+1f, -0x1.10541p+0f},
         {-0x1.43dc44p+0f, -0x1.797df8p+1f},
         -0x1.590a7ap-1f,
         0x1.7a45fep-1f,
         -0x1.216008p-1f,
         0x1.a661a4p-1f},
        {"a run on the incident polygon",
         {{0x1.4cb23cp+1f, -0x1.e3caap-1f},
          {0x1.d97fb8p-1f, 0x1.a260d8p+1f},
          {-0x1.db69bap+0f, 0x1.14e044p+1f},
          {-0x1.7629p-3f, -0x1.06733cp+1f}},
         {{-0x1.3a63d4p-3f, -0x1.794498p-4f},
          {-0x1.573582p+0f, -0x1.a32fc4p-2f},
          {-0x1.61b04ep+0f, -0x1.ec8b54p-1f},
          {-0x1.8120bp+0f, -0x1.4f596ap+1f},
          {-0x1.00c076p-1f, -0x1.462df8p+1f},
          {-0x1.c2a026p-2f, -0x1.131758p+1f}},
         {-0x1.81fb8p-1f, -0x1.1d4fdep+2f},
         {-0x1.185f2p-1f, -0x1.da3d1cp+2f},
         0x1.866862p-1f,
         0x1.4b3fb4p-1f,
         -0x1.47ab74p-1f,
         -0x1.896aap-1f},
    };
    for (const Case& c : cases)
    {
        ktPolygonShape pa, pb;
        pa.Set(c.a.data(), static_cast<int>(c.a.size()));
        pb.Set(c.b.data(), static_cast<int>(c.b.size()));
        ktTransform xfA, xfB;
        xfA.p = c.pA;
        xfA.q.s = c.sA;
        xfA.q.c = c.cA;
        xfB.p = c.pB;
        xfB.q.s = c.sB;
        xfB.q.c = c.cB;

        std::vector<DVec2> wa = ToWorld(xfA, pa.m_vertices, pa.m_count);
        std::vector<DVec2> wb = ToWorld(xfB, pb.m_vertices, pb.m_count);
        double sA = MaxFaceSeparation(wa, wb);
        double sB = MaxFaceSeparation(wb, wa);
        ASSERT_LT(std::max(sA, sB), -0.2) << c.name << ": the cores overlap";

        ktManifold m = Fresh();
        ktCollidePolygons(&m, &pa, xfA, &pb, xfB);
        ASSERT_GT(m.pointCount, 0) << c.name;
        double deepest = 1e300;
        for (int i = 0; i < m.pointCount; ++i)
        {
            deepest = std::min(deepest, PointSeparation(m, i, xfA, 0.01f, xfB, 0.01f));
        }
        double reference = m.type == ktManifold::e_faceA ? sA : sB;
        EXPECT_NEAR(deepest, reference - 0.02, 1e-4) << c.name;
    }
}

// Irregular polygons at every distance: the face chosen is the brute-force maximum over all faces
// of the reference polygon, also where a climb from the centroids' direction would stop at a local
// maximum (a few pairs in ten thousand in deep overlap, fewer near contact). Every pair closer than
// the skins touches, also where the incident face lies wholly beyond a side plane of a short
// reference face and its neighbour is the one that touches (seed 1 holds such pairs near contact
// and in touching).
TEST(CollidePolygons, ReferenceFaceIsTheGreatestSeparationOverAllFaces)
{
    struct Case
    {
        const char* name;
        float lowest, highest; // range of the greatest separation of the cores
        unsigned seed;
    };
    const Case cases[] = {
        {"cores just apart, within the skins", 0.0f, 0.02f, 271828u},
        {"touching to slightly overlapping", -0.05f, 0.0f, 271828u},
        {"deep overlap", -0.5f, -0.1f, 271828u},
        {"cores just apart, within the skins", 0.0f, 0.02f, 1u},
        {"touching to slightly overlapping", -0.05f, 0.0f, 1u},
        {"deep overlap", -0.5f, -0.1f, 1u},
    };
    for (const Case& c : cases)
    {
        std::mt19937 rng(c.seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f), target(c.lowest, c.highest);
        std::uniform_int_distribution<int> countDist(3, 8);
        int placed = 0, wrongFaces = 0, misses = 0, firstWrong = -1;
        const int trials = 20000;
        for (int trial = 0; trial < trials; ++trial)
        {
            ktPolygonShape pa, pb;
            std::vector<ktVec2> ptsA = RandomPoints(rng, countDist(rng), 1.0f);
            std::vector<ktVec2> ptsB = RandomPoints(rng, countDist(rng), 1.0f);
            // Elongated and of unequal sizes: the face towards the other centroid is then often
            // far from the face of greatest separation.
            for (std::vector<ktVec2>* pts : {&ptsA, &ptsB})
            {
                float sx = 0.2f + 1.8f * std::fabs(u(rng)), sy = sx * (0.05f + std::fabs(u(rng)));
                for (ktVec2& p : *pts)
                {
                    p.Set(sx * p.x, sy * p.y);
                }
            }
            pa.Set(ptsA.data(), int(ptsA.size()));
            pb.Set(ptsB.data(), int(ptsB.size()));
            ktTransform xfA = Xf(u(rng), u(rng), 3.0f * u(rng));
            ktTransform xfB = Xf(0.0f, 0.0f, 3.0f * u(rng));

            // Each face's separation is linear in a translation of B, so their maximum is convex
            // along the direction and bisection finds the target.
            float wanted = target(rng);
            ktVec2 dir(u(rng), u(rng));
            dir.Normalize();
            std::vector<DVec2> wa = ToWorld(xfA, pa.m_vertices, pa.m_count);
            auto separationAt = [&](float t)
            {
                xfB.p = xfA.p + t * dir;
                std::vector<DVec2> wb = ToWorld(xfB, pb.m_vertices, pb.m_count);
                return std::max(MaxFaceSeparation(wa, wb), MaxFaceSeparation(wb, wa));
            };
            if (separationAt(0.0f) > wanted)
            {
                continue; // the cores never overlap that deeply
            }
            float lo = 0.0f, hi = 4.0f;
            for (int k = 0; k < 30; ++k)
            {
                float mid = 0.5f * (lo + hi);
                (separationAt(mid) < wanted ? lo : hi) = mid;
            }
            separationAt(lo);
            ++placed;

            std::vector<DVec2> wb = ToWorld(xfB, pb.m_vertices, pb.m_count);
            double sA = MaxFaceSeparation(wa, wb);
            double sB = MaxFaceSeparation(wb, wa);
            ktManifold m = Fresh();
            ktCollidePolygons(&m, &pa, xfA, &pb, xfB);
            if (m.pointCount == 0)
            {
                // Cores closer than the skins always touch.
                double distance = std::max(sA, sB) <= 0.0 ? 0.0 : DisjointDistance(wa, wb);
                misses += distance < 0.02 - 1e-5 ? 1 : 0;
                continue;
            }

            // The face named by localNormal and localPoint, and its separation in double.
            bool flip = m.type == ktManifold::e_faceB;
            const ktPolygonShape& p1 = flip ? pb : pa;
            const std::vector<DVec2>& w1 = flip ? wb : wa;
            const std::vector<DVec2>& w2 = flip ? wa : wb;
            double refSeparation = -1e300;
            for (int i = 0; i < p1.m_count; ++i)
            {
                ktVec2 mid = 0.5f * (p1.m_vertices[i] + p1.m_vertices[(i + 1) % p1.m_count]);
                if (p1.m_normals[i].x == m.localNormal.x && p1.m_normals[i].y == m.localNormal.y &&
                    mid.x == m.localPoint.x && mid.y == m.localPoint.y)
                {
                    refSeparation = FaceSeparation(w1, size_t(i), w2);
                }
            }
            // A's face unless B's is clearly greater; near that threshold either is right.
            double threshold = 0.98 * sA + 0.001;
            bool typeRight = std::fabs(sB - threshold) < 1e-5 ||
                             m.type == (sB > threshold ? ktManifold::e_faceB : ktManifold::e_faceA);
            bool faceRight = std::fabs(refSeparation - (flip ? sB : sA)) < 1e-5;
            if (!typeRight || !faceRight)
            {
                firstWrong = firstWrong < 0 ? trial : firstWrong;
                ++wrongFaces;
            }
        }
        EXPECT_EQ(wrongFaces, 0) << c.name << ", seed " << c.seed << ": first at trial "
                                 << firstWrong;
        EXPECT_EQ(misses, 0) << c.name << ", seed " << c.seed;
        EXPECT_GT(placed, trials / 4) << c.name << ", seed " << c.seed;
    }
}

// -------------------------------------------------------------------------------- edge and circle

TEST(CollideEdgeAndCircle, RegionsEndsAndGhosts)
{
    // Segment from (0, 0) to (2, 0) on a body at (1, 1): world (1, 1) to (3, 1).
    ktTransform xfA = Xf(1.0f, 1.0f, 0.0f);
    struct Case
    {
        float x, y;
        bool ghost0, ghost3;
        int points;
        ktManifold::Type type;
        int indexA;
        int typeA;
        float separation;
    };
    const Case cases[] = {
        {2.0f, 1.4f, false, false, 1, ktManifold::e_faceA, 0, ktContactFeature::e_face,
         0.4f - 0.51f},
        {2.0f, 0.7f, false, false, 1, ktManifold::e_faceA, 0, ktContactFeature::e_face,
         0.3f - 0.51f},
        {2.0f, 1.52f, false, false, 0, ktManifold::e_faceA, 0, 0, 0},
        {0.7f, 1.0f, false, false, 1, ktManifold::e_circles, 0, ktContactFeature::e_vertex,
         0.3f - 0.51f},
        {3.3f, 1.4f, false, false, 1, ktManifold::e_circles, 1, ktContactFeature::e_vertex,
         0.5f - 0.51f},
        {3.3f, 1.4f, false, true, 0, ktManifold::e_faceA, 0, 0, 0}, // next segment's face region
        {0.9f, 1.3f, true, false, 0, ktManifold::e_faceA, 0, 0, 0}, // previous segment's region
    };
    for (const Case& c : cases)
    {
        ktEdgeShape edge = Edge(ktVec2(0.0f, 0.0f), ktVec2(2.0f, 0.0f));
        edge.m_vertex0.Set(-2.0f, 0.0f);
        edge.m_vertex3.Set(4.0f, 0.0f);
        edge.m_hasVertex0 = c.ghost0;
        edge.m_hasVertex3 = c.ghost3;
        ktCircleShape circle = Circle(0.5f, 0.1f, 0.0f);
        ktTransform xfB = Xf(c.x - 0.1f, c.y, 0.0f);

        ktManifold m = Fresh();
        ktCollideEdgeAndCircle(&m, &edge, xfA, &circle, xfB);
        ASSERT_EQ(m.pointCount, c.points) << c.x << "," << c.y;
        if (c.points == 0)
        {
            continue;
        }
        EXPECT_EQ(m.type, c.type);
        EXPECT_EQ(m.points[0].localPoint, circle.m_p);
        EXPECT_EQ(m.points[0].id.cf.indexA, c.indexA);
        EXPECT_EQ(m.points[0].id.cf.typeA, c.typeA);
        EXPECT_EQ(m.points[0].id.cf.indexB, 0);
        EXPECT_EQ(m.points[0].id.cf.typeB, ktContactFeature::e_vertex);
        EXPECT_NEAR(PointSeparation(m, 0, xfA, edge.m_radius, xfB, 0.5f), c.separation, 1e-5);
    }
}

TEST(CollideEdgeAndCircle, CircleOverAChainJointTouchesOnlyTheSegmentBeneathIt)
{
    const ktVec2 pts[3] = {ktVec2(-1.0f, 0.0f), ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f)};
    ktChainShape chain;
    chain.CreateChain(pts, 3);
    ktTransform id = Xf(0.0f, 0.0f, 0.0f);
    ktCircleShape circle = Circle(0.5f);

    for (float x = -0.3f; x <= 0.3f; x += 0.05f)
    {
        if (std::fabs(x) < 1e-3f)
        {
            continue;
        }
        ktTransform xfB = Xf(x, 0.45f, 0.0f);
        int touching = 0;
        for (int child = 0; child < 2; ++child)
        {
            ktEdgeShape edge;
            chain.GetChildEdge(&edge, child);
            ktManifold m = Fresh();
            ktCollideEdgeAndCircle(&m, &edge, id, &circle, xfB);
            if (m.pointCount == 0)
            {
                continue;
            }
            ++touching;
            EXPECT_EQ(child, x < 0.0f ? 0 : 1) << x;
            EXPECT_EQ(m.type, ktManifold::e_faceA);
            ktVec2 n = WorldNormal(m, id, edge.m_radius, xfB, 0.5f);
            EXPECT_NEAR(n.x, 0.0f, 1e-6f);
            EXPECT_NEAR(n.y, 1.0f, 1e-6f);
        }
        EXPECT_EQ(touching, 1) << x;
    }
}

// ------------------------------------------------------------------------------- edge and polygon

TEST(CollideEdgeAndPolygon, LoneEdgeFrontAndBack)
{
    ktEdgeShape edge = Edge(ktVec2(-2.0f, 0.0f), ktVec2(2.0f, 0.0f)); // N1 = (0, -1)
    ktPolygonShape box = Box(0.5f, 0.5f);
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
    struct Case
    {
        float x;
        float x0, x1; // world x of the two contact points, in either order
    };
    // Inside the edge's span the points are the box's corners; overhanging the end, the outer
    // one is cut at the end's side plane.
    const Case cases[] = {{0.3f, -0.2f, 0.8f}, {1.8f, 1.3f, 2.0f}, {-1.9f, -2.0f, -1.4f}};
    for (const Case& c : cases)
    {
        for (float side : {-1.0f, 1.0f})
        {
            // Box centre 0.49 from the edge: 0.01 overlap of the core shapes.
            ktTransform xfB = Xf(c.x, side * 0.49f, 0.0f);
            ktManifold m = Fresh();
            ktCollideEdgeAndPolygon(&m, &edge, xfA, &box, xfB);
            ASSERT_EQ(m.pointCount, 2);
            // Edge and box face separate equally: the edge axis wins.
            EXPECT_EQ(m.type, ktManifold::e_faceA);
            ktVec2 n = WorldNormal(m, xfA, edge.m_radius, xfB, box.m_radius);
            EXPECT_NEAR(n.x, 0.0f, 1e-6f);
            EXPECT_NEAR(n.y, side, 1e-6f);
            double xs[2];
            for (int i = 0; i < 2; ++i)
            {
                EXPECT_NEAR(PointSeparation(m, i, xfA, edge.m_radius, xfB, box.m_radius),
                            -0.01 - 0.02, 1e-5);
                DVec2 cp = ToWorld(xfB, m.points[i].localPoint);
                xs[i] = cp.x;
                bool corner = std::fabs(std::fabs(cp.x - c.x) - 0.5) < 1e-5;
                // A surviving corner names (edge face, box vertex); a cut point (edge end
                // vertex, box face).
                EXPECT_EQ(m.points[i].id.cf.typeA,
                          corner ? ktContactFeature::e_face : ktContactFeature::e_vertex);
                EXPECT_EQ(m.points[i].id.cf.typeB,
                          corner ? ktContactFeature::e_vertex : ktContactFeature::e_face);
            }
            EXPECT_NEAR(std::min(xs[0], xs[1]), c.x0, 1e-5);
            EXPECT_NEAR(std::max(xs[0], xs[1]), c.x1, 1e-5);
        }
    }
}

TEST(CollideEdgeAndPolygon, ContactDistanceIsFixedWhateverTheSkins)
{
    ktEdgeShape edge = Edge(ktVec2(-2.0f, 0.0f), ktVec2(2.0f, 0.0f));
    edge.m_radius = 0.3f;
    ktPolygonShape box = Box(0.5f, 0.5f);
    box.m_radius = 0.4f;
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
    struct Case
    {
        float gap;
        int points;
    };
    for (const Case& c : {Case{0.0f, 2}, Case{0.019f, 2}, Case{0.021f, 0}, Case{0.1f, 0}})
    {
        ktManifold m = Fresh();
        ktCollideEdgeAndPolygon(&m, &edge, xfA, &box, Xf(0.0f, 0.5f + c.gap, 0.0f));
        EXPECT_EQ(m.pointCount, c.points) << c.gap;
    }
}

TEST(CollideEdgeAndPolygon, PolygonFaceBecomesReferenceBesideTheEdgesEnd)
{
    // A box just beyond the right end of a lone edge: its left face separates best, since a lone
    // edge may be touched from any direction.
    ktEdgeShape edge = Edge(ktVec2(-1.0f, 0.0f), ktVec2(0.0f, 0.0f));
    ktPolygonShape box = Box(0.5f, 0.5f);
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
    ktTransform xfB = Xf(0.51f, -0.1f, 0.0f); // left face at x = 0.01
    ktManifold m = Fresh();
    ktCollideEdgeAndPolygon(&m, &edge, xfA, &box, xfB);
    ASSERT_EQ(m.pointCount, 1);
    EXPECT_EQ(m.type, ktManifold::e_faceB);
    ktVec2 n = WorldNormal(m, xfA, edge.m_radius, xfB, box.m_radius);
    EXPECT_NEAR(n.x, 1.0f, 1e-6f);
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    EXPECT_NEAR(PointSeparation(m, 0, xfA, edge.m_radius, xfB, box.m_radius), 0.01 - 0.02, 1e-5);
    // The contact is the edge's right end; its id carries the box's face (3, the left face of
    // SetAsBox) in the A slot, the features swapped from the polygon's point of view.
    DVec2 cp = ToWorld(xfA, m.points[0].localPoint);
    EXPECT_NEAR(cp.x, 0.0, 1e-6);
    EXPECT_NEAR(cp.y, 0.0, 1e-6);
    EXPECT_EQ(m.points[0].id.cf.indexA, 3);
    EXPECT_EQ(m.points[0].id.cf.typeA, ktContactFeature::e_face);
    EXPECT_EQ(m.points[0].id.cf.indexB, 0);
    EXPECT_EQ(m.points[0].id.cf.typeB, ktContactFeature::e_vertex);
}

namespace
{

using Ground = float (*)(float);

/// Height of a box centre (half-widths 0.5, 0.25, turned by tilt) at x whose bottom face sinks
/// `depth` into a piecewise linear ground with its only kink at x = 0. The deepest point of the
/// face is one of its corners or the kink.
float SunkenBoxY(float x, float tilt, Ground ground, float depth)
{
    ktRotation q(tilt);
    ktVec2 c0 = ktMul(q, ktVec2(-0.5f, -0.25f));
    ktVec2 c1 = ktMul(q, ktVec2(0.5f, -0.25f));
    float y = ktMax(ground(x + c0.x) - c0.y, ground(x + c1.x) - c1.y);
    if (x + c0.x < 0.0f && 0.0f < x + c1.x)
    {
        float faceAtKink = c0.y + (c1.y - c0.y) * (0.0f - (x + c0.x)) / (c1.x - c0.x);
        y = ktMax(y, ground(0.0f) - faceAtKink);
    }
    return y - depth;
}

/// Slides the box along a chain across its joints at several depths, and returns every world
/// normal reported by any child; `touchedEverywhere` says whether every pose touched a child.
std::vector<ktVec2> SlideBox(const ktChainShape& chain, bool useGhosts, float xFrom, float xTo,
                             std::initializer_list<float> tilts, Ground ground,
                             bool* touchedEverywhere)
{
    std::vector<ktVec2> normals;
    *touchedEverywhere = true;
    ktPolygonShape box = Box(0.5f, 0.25f);
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
    for (float depth : {0.001f, 0.005f, 0.012f})
    {
        for (float tilt : tilts)
        {
            for (float x = xFrom; x <= xTo; x += 0.0037f)
            {
                ktTransform xfB = Xf(x, SunkenBoxY(x, tilt, ground, depth), tilt);
                int touching = 0;
                for (int child = 0; child < chain.GetChildCount(); ++child)
                {
                    ktEdgeShape edge;
                    chain.GetChildEdge(&edge, child);
                    if (!useGhosts)
                    {
                        edge.m_hasVertex0 = false;
                        edge.m_hasVertex3 = false;
                    }
                    ktManifold m = Fresh();
                    ktCollideEdgeAndPolygon(&m, &edge, xfA, &box, xfB);
                    if (m.pointCount > 0)
                    {
                        ++touching;
                        normals.push_back(WorldNormal(m, xfA, edge.m_radius, xfB, box.m_radius));
                    }
                }
                *touchedEverywhere = *touchedEverywhere && touching > 0;
            }
        }
    }
    return normals;
}

float FlatGround(float)
{
    return 0.0f;
}

const float kSlope = tanf(10.0f / 180.0f * kt_pi);

// Flat to the left of x = 0, then down a 10 degree slope: a convex corner.
float HillGround(float x)
{
    return x < 0.0f ? 0.0f : -kSlope * x;
}

// Down a 10 degree slope to x = 0, then flat: a concave corner.
float ValleyGround(float x)
{
    return x < 0.0f ? -kSlope * x : 0.0f;
}

} // namespace

TEST(CollideEdgeAndPolygon, BoxSlidesAcrossFlatChainJointsOnTheFaceNormal)
{
    const ktVec2 rightward[5] = {ktVec2(-4, 0), ktVec2(-2, 0), ktVec2(0, 0), ktVec2(2, 0),
                                 ktVec2(4, 0)};
    const ktVec2 leftward[5] = {ktVec2(4, 0), ktVec2(2, 0), ktVec2(0, 0), ktVec2(-2, 0),
                                ktVec2(-4, 0)};
    for (const ktVec2* pts : {rightward, leftward})
    {
        ktChainShape chain;
        chain.CreateChain(pts, 5);
        bool touched = false;
        std::vector<ktVec2> normals =
            SlideBox(chain, true, -2.6f, 2.6f, {0.0f}, FlatGround, &touched);
        EXPECT_TRUE(touched);
        ASSERT_FALSE(normals.empty());
        for (const ktVec2& n : normals)
        {
            ASSERT_NEAR(n.x, 0.0f, 1e-5f);
            ASSERT_NEAR(n.y, 1.0f, 1e-5f);
        }

        // Without the ghosts the same slide catches on the joints: some normal is a box side's.
        std::vector<ktVec2> lone =
            SlideBox(chain, false, -2.6f, 2.6f, {0.0f}, FlatGround, &touched);
        bool caught = false;
        for (const ktVec2& n : lone)
        {
            caught = caught || std::fabs(n.y) < 0.5f;
        }
        EXPECT_TRUE(caught);
    }
}

TEST(CollideEdgeAndPolygon, FreeChainEndsTakeSideContactsAndGhostedEndsDoNot)
{
    // A box just beyond the right end of a flat chain, its left face 0.01 from that end, its
    // centre a little below the chain: the end child touches the box's side at a free end, but
    // leaves it to the next segment once that is given as a ghost.
    ktPolygonShape box = Box(0.5f, 0.5f);
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
    ktTransform xfB = Xf(2.51f, -0.1f, 0.0f);
    const ktVec2 rightward[3] = {ktVec2(-2, 0), ktVec2(0, 0), ktVec2(2, 0)};
    const ktVec2 leftward[3] = {ktVec2(2, 0), ktVec2(0, 0), ktVec2(-2, 0)};
    for (int order = 0; order < 2; ++order)
    {
        for (bool ghosted : {false, true})
        {
            ktChainShape chain;
            chain.CreateChain(order == 0 ? rightward : leftward, 3);
            int endChild = order == 0 ? 1 : 0;
            if (ghosted && order == 0)
            {
                chain.SetNextVertex(ktVec2(4.0f, 0.0f));
            }
            if (ghosted && order == 1)
            {
                chain.SetPrevVertex(ktVec2(4.0f, 0.0f));
            }
            ktEdgeShape edge;
            chain.GetChildEdge(&edge, endChild);
            ktManifold m = Fresh();
            ktCollideEdgeAndPolygon(&m, &edge, xfA, &box, xfB);
            bool sideContact = false;
            if (m.pointCount > 0)
            {
                ktVec2 n = WorldNormal(m, xfA, edge.m_radius, xfB, box.m_radius);
                sideContact = std::fabs(n.x - 1.0f) < 1e-5f;
            }
            EXPECT_EQ(sideContact, !ghosted) << "order " << order;
        }
    }
}

// A ghost vertex placed on the chain's end vertex itself (or within kt_linearSlop of it) names no
// neighbouring segment: the box resting on the end segment gets the manifold of a free end, never
// none and never a downward normal.
TEST(CollideEdgeAndPolygon, GhostOnTheEndVertexIsAFreeEnd)
{
    const ktVec2 points[3] = {ktVec2(0, 0), ktVec2(2, 0), ktVec2(4, 0)};
    ktPolygonShape box = Box(0.5f, 0.5f);
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);
    for (float offset : {0.0f, 0.5f * kt_linearSlop})
    {
        for (float x : {-0.3f, 0.0f, 0.3f, 1.0f, 1.7f})
        {
            ktTransform xfB = Xf(x, 0.505f, 0.0f);
            ktManifold manifolds[2];
            for (int ghosted = 0; ghosted < 2; ++ghosted)
            {
                ktChainShape chain;
                chain.CreateChain(points, 3);
                if (ghosted)
                {
                    chain.SetPrevVertex(points[0] + ktVec2(0.0f, offset));
                }
                ktEdgeShape edge;
                chain.GetChildEdge(&edge, 0);
                manifolds[ghosted] = Fresh();
                ktCollideEdgeAndPolygon(&manifolds[ghosted], &edge, xfA, &box, xfB);
            }
            const ktManifold& free = manifolds[0];
            const ktManifold& ghost = manifolds[1];
            ASSERT_EQ(free.pointCount, 2) << "x " << x;
            ASSERT_EQ(ghost.pointCount, free.pointCount) << "x " << x << " offset " << offset;
            EXPECT_EQ(ghost.localNormal, free.localNormal) << "x " << x << " offset " << offset;
            EXPECT_EQ(ghost.type, free.type) << "x " << x;
        }
    }
}

TEST(CollideEdgeAndPolygon, NormalsStayBetweenTheSegmentNormalsAtBentJoints)
{
    struct Case
    {
        Ground ground;
        float yLeft, yRight; // ground heights at x = -3 and x = 3
    };
    const Case cases[] = {{HillGround, 0.0f, -3.0f * kSlope},
                          {ValleyGround, 3.0f * kSlope, 0.0f},
                          {FlatGround, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Right to left, so that the face normals point up.
        const ktVec2 pts[3] = {ktVec2(3.0f, c.yRight), ktVec2(0.0f, 0.0f), ktVec2(-3.0f, c.yLeft)};
        ktChainShape chain;
        chain.CreateChain(pts, 3);

        // The angles of the two segments' normals bound every normal, up to the angular slop
        // by which a polygon face may pass the limits.
        float lo = kt_maxFloat, hi = -kt_maxFloat;
        for (int i = 0; i < 2; ++i)
        {
            ktVec2 e = pts[i + 1] - pts[i];
            float a = atan2f(-e.x, e.y);
            lo = ktMin(lo, a);
            hi = ktMax(hi, a);
        }
        const float slack = 2.0f * kt_angularSlop;

        bool touched = false;
        std::vector<ktVec2> normals =
            SlideBox(chain, true, -1.0f, 1.0f, {-0.01f, 0.0f, 0.01f}, c.ground, &touched);
        EXPECT_TRUE(touched);
        for (const ktVec2& n : normals)
        {
            float a = atan2f(n.y, n.x);
            ASSERT_GE(a, lo - slack);
            ASSERT_LE(a, hi + slack);
        }
    }
}

// ------------------------------------------------------------------------------------ allocation

TEST(Collide, RoutinesTakeNothingFromTheHeap)
{
    ktCircleShape circle = Circle(0.5f);
    ktPolygonShape box = Box(0.5f, 0.5f);
    ktEdgeShape edge = Edge(ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f));
    edge.m_vertex0.Set(-2.0f, 0.0f);
    edge.m_hasVertex0 = true;
    ktTransform xfA = Xf(0.0f, 0.0f, 0.0f);

    long before = ktAllocCount;
    int points = 0;
    for (int i = 0; i < 200; ++i)
    {
        ktTransform xfB = Xf(0.01f * i - 1.0f, 0.45f, 0.001f * i);
        ktManifold m;
        ktCollideCircles(&m, &circle, xfA, &circle, xfB);
        points += m.pointCount;
        ktCollidePolygonAndCircle(&m, &box, xfA, &circle, xfB);
        points += m.pointCount;
        ktCollidePolygons(&m, &box, xfA, &box, xfB);
        points += m.pointCount;
        ktCollideEdgeAndCircle(&m, &edge, xfA, &circle, xfB);
        points += m.pointCount;
        ktCollideEdgeAndPolygon(&m, &edge, xfA, &box, xfB);
        points += m.pointCount;
    }
    EXPECT_EQ(ktAllocCount, before);
    EXPECT_GT(points, 0);
}
