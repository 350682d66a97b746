// GJK distance and the shape overlap test, against closed forms, brute force over vertex-edge
// pairs of random convex polygons, and a separating-axis test.
#include "ConvexReference.h"

#include "collision/ktDistance.h"
#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"

#include <gtest/gtest.h>

using namespace convex_reference;

namespace
{
// The cache is both input and output. The caller must set its count before the call, and what
// ktDistance leaves in it can seed the next call on a nearby pose.
ktDistanceOutput RunCached(const ktDistanceProxy& a, const ktTransform& xfA,
                           const ktDistanceProxy& b, const ktTransform& xfB, bool useRadii,
                           ktSimplexCache* cache)
{
    ktDistanceInput input;
    input.proxyA = a;
    input.proxyB = b;
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = useRadii;
    ktDistanceOutput output;
    ktDistance(&output, cache, &input);
    return output;
}

// A count of zero offers no starting simplex, so each call searches from scratch. The local cache
// is dropped afterwards, which makes this the cold baseline for the warm-start test.
ktDistanceOutput RunFresh(const ktDistanceProxy& a, const ktTransform& xfA,
                          const ktDistanceProxy& b, const ktTransform& xfB, bool useRadii)
{
    ktSimplexCache cache;
    cache.count = 0;
    return RunCached(a, xfA, b, xfB, useRadii, &cache);
}

// The angle is in radians, as elsewhere in these tests.
ktTransform At(float x, float y, float angle = 0.0f)
{
    ktTransform xf;
    xf.Set(ktVec2(x, y), angle);
    return xf;
}

// Distance of a world point from a convex set (0 inside).
double PointDistance(const ktVec2& p, const Hull& set)
{
    // The point becomes a one-vertex hull. Against a polygon the separating-axis test then gives 0
    // inside, and outside the boundary distance decides.
    return ConvexDistance(Point(p.x, p.y), set);
}
} // namespace

TEST(Distance, CirclesWithAndWithoutRadii)
{
    ktVec2 centre(0, 0);
    // A circle is a single core vertex plus a radius. Both proxies borrow this one vector, so it
    // has to outlive them.
    std::vector<ktVec2> one = {centre};
    ktDistanceProxy a = MakeProxy(one, 1.0f), b = MakeProxy(one, 1.0f);

    // The centres are 3 apart and the radii take 1 each, which leaves 1. The witness points move
    // from the centres out to x = 1 and x = 2.
    ktDistanceOutput out = RunFresh(a, At(0, 0), b, At(3, 0), true);
    EXPECT_FLOAT_EQ(out.distance, 1.0f);
    EXPECT_FLOAT_EQ(out.pointA.x, 1.0f);
    EXPECT_FLOAT_EQ(out.pointB.x, 2.0f);
    EXPECT_FLOAT_EQ(out.pointA.y, 0.0f);

    out = RunFresh(a, At(0, 0), b, At(3, 0), false);
    EXPECT_FLOAT_EQ(out.distance, 3.0f);
    EXPECT_FLOAT_EQ(out.pointA.x, 0.0f);
    EXPECT_FLOAT_EQ(out.pointB.x, 3.0f);

    // Overlapping rounded shapes meet at the midpoint of the cores' closest points.
    out = RunFresh(a, At(0, 0), b, At(1.5f, 0), true);
    // The radii add up to 2, more than the 1.5 between the centres, so the result must stop at
    // exactly 0 and not become -0.5.
    EXPECT_EQ(out.distance, 0.0f);
    EXPECT_EQ(out.pointA, out.pointB);
    EXPECT_FLOAT_EQ(out.pointA.x, 0.75f);
}

TEST(Distance, EnclosedOriginGivesZeroBeforeRadii)
{
    std::vector<ktVec2> box = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    ktDistanceProxy a = MakeProxy(box, 0.0f), b = MakeProxy(box, 0.0f);
    ktSimplexCache cache;
    cache.count = 0;
    ktDistanceOutput out = RunCached(a, At(0, 0), b, At(0.5f, 0.3f, 0.4f), false, &cache);
    EXPECT_EQ(out.distance, 0.0f);
    EXPECT_EQ(out.pointA, out.pointB);
    // Three cached vertices mean the search ended on a triangle around the origin, which is how
    // overlapping cores show up in GJK.
    EXPECT_EQ(cache.count, 3);
}

TEST(Distance, RandomPolygonsMatchBruteForce)
{
    RandomConvex random(31337u);
    // The GJK counters are globals that keep running across tests, so only differences from a
    // snapshot are compared.
    int callsBefore = kt_gjkCalls;
    int separatedCases = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<ktVec2> va = random.Polygon(0.2f, 3.0f), vb = random.Polygon(0.2f, 3.0f);
        ktTransform xfA = random.Transform(4.0f), xfB = random.Transform(4.0f);
        float rA = random.Uniform(0.0f, 0.3f), rB = random.Uniform(0.0f, 0.3f);
        Hull wa = ToWorld(xfA, va), wb = ToWorld(xfB, vb);
        double expected = ConvexDistance(wa, wb);

        int itersBefore = kt_gjkIters;
        // The radii are set but switched off here, so a routine that applied them anyway would
        // miss the core distance.
        ktDistanceOutput out = RunFresh(MakeProxy(va, rA), xfA, MakeProxy(vb, rB), xfB, false);
        // The tolerance has a fixed and a relative part because float error grows with distance:
        // at an expected 5 it is 0.00012.
        ASSERT_NEAR(out.distance, expected, 2e-5 + 2e-5 * expected) << "trial " << trial;
        // The global counter must grow by just what this call reports. This has to be checked
        // before the rounded call below adds its own iterations.
        EXPECT_EQ(kt_gjkIters - itersBefore, out.iterations);
        EXPECT_LE(out.iterations, 20);

        // The witness points lie on their shapes and are the distance apart.
        EXPECT_LT(PointDistance(out.pointA, wa), 2e-5);
        EXPECT_LT(PointDistance(out.pointB, wb), 2e-5);
        EXPECT_NEAR((out.pointB - out.pointA).Length(), out.distance, 1e-5);

        // With radii the gap shrinks by both radii, or closes.
        ktDistanceOutput rounded = RunFresh(MakeProxy(va, rA), xfA, MakeProxy(vb, rB), xfB, true);
        double gap = expected - rA - rB;
        // Within 0.0001 of touching, rounding can tip the result either way, so such pairs are not
        // compared.
        if (std::fabs(gap) > 1e-4)
        {
            EXPECT_NEAR(rounded.distance, std::max(gap, 0.0), 3e-5) << "trial " << trial;
        }
        if (gap > 1e-4)
        {
            ++separatedCases;
            // A rounded witness point sits on the skin, so its distance from the bare core equals
            // that shape's own radius.
            EXPECT_NEAR(PointDistance(rounded.pointA, wa), rA, 3e-5);
            EXPECT_NEAR(PointDistance(rounded.pointB, wb), rB, 3e-5);
        }
        else if (gap < -1e-4)
        {
            EXPECT_EQ(rounded.pointA, rounded.pointB);
        }
    }
    // Two ktDistance calls per trial over 3000 trials. The brute-force reference adds none, but
    // any further call placed in the loop would change this total.
    EXPECT_EQ(kt_gjkCalls - callsBefore, 6000);
    EXPECT_LE(kt_gjkMaxIters, 20);
    EXPECT_GT(separatedCases, 500) << "the sample should mix separated and overlapping pairs";
}

TEST(Distance, WarmCacheIsReusedAndStaleCacheDiscarded)
{
    RandomConvex random(5u);
    int warmTotal = 0, coldTotal = 0;
    for (int trial = 0; trial < 300; ++trial)
    {
        std::vector<ktVec2> va = random.Polygon(0.5f, 2.0f), vb = random.Polygon(0.5f, 2.0f);
        ktDistanceProxy a = MakeProxy(va, 0.0f), b = MakeProxy(vb, 0.0f);
        // Vertices lie at most 2 from their origin and the second polygon starts at x = 6 or
        // beyond, so the cores stay about 2 or more apart and no pair overlaps.
        ktTransform xfA = At(0, 0, random.Uniform(-3, 3));
        ktTransform xfB =
            At(6.0f + random.Uniform(0, 2), random.Uniform(-2, 2), random.Uniform(-3, 3));

        ktSimplexCache cache;
        cache.count = 0;
        RunCached(a, xfA, b, xfB, false, &cache);
        ASSERT_GE(cache.count, 1);

        // A small motion: the cached simplex still fits and the answer is unchanged.
        ktTransform moved = At(xfB.p.x + 0.01f, xfB.p.y - 0.01f, xfB.q.GetAngle() + 0.002f);
        // The call rewrites the cache it is given, so it works on a copy. The original is needed
        // again for the stale cases.
        ktSimplexCache warm = cache;
        ktDistanceOutput warmOut = RunCached(a, xfA, b, moved, false, &warm);
        ktDistanceOutput coldOut = RunFresh(a, xfA, b, moved, false);
        EXPECT_NEAR(warmOut.distance, coldOut.distance, 1e-5);
        warmTotal += warmOut.iterations;
        coldTotal += coldOut.iterations;

        // A cache whose metric is far off is flushed: the search restarts from vertex 0 of each
        // proxy, exactly like a fresh call.
        if (cache.count == 2)
        {
            // One factor makes the stored metric too small and the other too large, so the check
            // is exercised in both directions. The small motion itself hardly changes the true
            // metric.
            for (float factor : {0.4f, 2.5f})
            {
                ktSimplexCache stale = cache;
                stale.metric = cache.metric * factor;
                ktDistanceOutput staleOut = RunCached(a, xfA, b, moved, false, &stale);
                // Equal iteration counts and an exactly equal point show that the search took the
                // cold path, not just that it reached a similar answer.
                EXPECT_EQ(staleOut.iterations, coldOut.iterations);
                EXPECT_EQ(staleOut.pointA, coldOut.pointA);
            }
        }
    }
    // Totals are compared because a single pair may gain little. With 900 cold iterations, at most
    // 449 warm ones pass.
    EXPECT_LT(warmTotal * 2, coldTotal) << "warm starts should need far fewer iterations";
}

TEST(Distance, SupportPrefersTheFirstOfEqualVertices)
{
    // Vertices 1 and 3 coincide, so they tie in every direction. Towards (1, 0) vertices 1, 2 and
    // 3 all project to 1, and the lowest index must win.
    std::vector<ktVec2> vs = {{0, 0}, {1, 1}, {1, -1}, {1, 1}};
    ktDistanceProxy proxy = MakeProxy(vs, 0.0f);
    EXPECT_EQ(proxy.GetSupport(ktVec2(1, 0)), 1);
    EXPECT_EQ(proxy.GetSupport(ktVec2(0, 1)), 1);
    EXPECT_EQ(proxy.GetSupport(ktVec2(0, -1)), 2);
    EXPECT_EQ(proxy.GetSupport(ktVec2(-1, 0)), 0);
}

TEST(Distance, ProxiesViewEveryShapeKind)
{
    ktCircleShape circle;
    circle.m_p.Set(1, 2);
    circle.m_radius = 0.5f;
    ktPolygonShape box;
    box.SetAsBox(1, 2);
    ktEdgeShape edge;
    edge.Set(ktVec2(-1, 0), ktVec2(3, 1));
    ktVec2 points[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    ktChainShape loop;
    loop.CreateLoop(points, 4);

    ktDistanceProxy p;
    // One proxy is reused for all the shapes, so each Set has to replace the vertices, count and
    // radius left by the one before.
    p.Set(&circle, 0);
    EXPECT_EQ(p.m_count, 1);
    EXPECT_EQ(p.GetVertex(0), circle.m_p);
    EXPECT_EQ(p.m_radius, 0.5f);

    p.Set(&box, 0);
    EXPECT_EQ(p.m_count, 4);
    // Comparing pointers shows that the proxy views the polygon's own array, so the polygon must
    // outlive it.
    EXPECT_EQ(p.m_vertices, box.m_vertices);
    EXPECT_EQ(p.m_radius, kt_polygonRadius);

    p.Set(&edge, 0);
    EXPECT_EQ(p.m_count, 2);
    EXPECT_EQ(p.GetVertex(0), edge.m_vertex1);
    EXPECT_EQ(p.GetVertex(1), edge.m_vertex2);

    // The last child of a loop runs from the last point back to the first.
    p.Set(&loop, 3);
    EXPECT_EQ(p.m_count, 2);
    EXPECT_EQ(p.GetVertex(0), points[3]);
    EXPECT_EQ(p.GetVertex(1), points[0]);
    EXPECT_EQ(p.m_radius, loop.m_radius);

    // A copy of a buffered proxy keeps its own vertices when the original changes or goes away.
    ktDistanceProxy copy;
    {
        ktDistanceProxy original;
        original.Set(&loop, 1);
        copy = original;
        original.Set(&loop, 2);
    }
    EXPECT_EQ(copy.GetVertex(0), points[1]);
    EXPECT_EQ(copy.GetVertex(1), points[2]);
    // A plain memberwise copy would leave this pointer aimed at the original's buffer, which no
    // longer exists here.
    EXPECT_EQ(copy.m_vertices, copy.m_buffer);
}

TEST(Distance, ShapeOverlapMatchesSeparatingAxes)
{
    RandomConvex random(777u);
    int overlaps = 0, checked = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        std::vector<ktVec2> va = random.Polygon(0.3f, 2.0f), vb = random.Polygon(0.3f, 2.0f);
        ktPolygonShape a, b;
        a.Set(va.data(), int(va.size()));
        b.Set(vb.data(), int(vb.size()));
        // Bare cores, so that the separating-axis test on the vertices decides exactly.
        a.m_radius = 0.0f;
        b.m_radius = 0.0f;
        ktTransform xfA = random.Transform(2.0f), xfB = random.Transform(2.0f);

        // The reference hulls come from the vertices stored in the shapes, not from the input, so
        // both tests judge the same geometry whatever Set does with the points.
        std::vector<ktVec2> ha(a.m_vertices, a.m_vertices + a.m_count);
        std::vector<ktVec2> hb(b.m_vertices, b.m_vertices + b.m_count);
        Hull wa = ToWorld(xfA, ha), wb = ToWorld(xfB, hb);
        // Near-touching pairs are decided by rounding; leave them out.
        if (BoundaryDistance(wa, wb) < 1e-4)
        {
            continue;
        }
        ++checked;
        bool expected = ConvexOverlap(wa, wb);
        overlaps += expected;
        EXPECT_EQ(ktTestOverlap(&a, 0, &b, 0, xfA, xfB), expected) << "trial " << trial;
    }
    EXPECT_GT(checked, 2500);
    // Both outcomes must be well represented, or a routine with a constant answer could nearly
    // pass. For 2900 checked pairs, overlaps must lie between 581 and 2319.
    EXPECT_GT(overlaps, checked / 5);
    EXPECT_LT(overlaps, checked * 4 / 5);
}

TEST(Distance, SkinsThatJustTouchOverlap)
{
    // Boxes with the default skin of 0.01 each: the cores 0.02 apart make the skins touch.
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    struct Case
    {
        float coreGap;
        bool overlap;
    };
    // Exact contact at 0.02 counts as overlap. The next case is only 0.00002 wider, still far
    // above float resolution near 1.
    const Case cases[] = {
        {0.0f, true}, {0.019f, true}, {0.02f, true}, {0.02002f, false}, {0.5f, false}};
    for (const Case& c : cases)
    {
        // The half-width is 0.5, so centres 1 + coreGap apart leave coreGap between the facing
        // sides. The 0.2 offset in y slides the boxes along each other without changing that gap.
        EXPECT_EQ(ktTestOverlap(&box, 0, &box, 0, At(0, 0), At(1.0f + c.coreGap, 0.2f)), c.overlap)
            << "core gap " << c.coreGap;
    }

    // Other kinds: a circle against a chain child and an edge.
    ktCircleShape circle;
    circle.m_radius = 0.5f;
    ktVec2 points[] = {{-5, 0}, {5, 0}, {5, 5}};
    ktChainShape chain;
    chain.CreateChain(points, 3);
    ktEdgeShape edge;
    edge.Set(ktVec2(-5, 0), ktVec2(5, 0));
    for (const ktShape* ground :
         {static_cast<const ktShape*>(&chain), static_cast<const ktShape*>(&edge)})
    {
        // At 0.505 the centre is beyond the bare radius of 0.5, so the hit depends on the skin of
        // the line. At 0.52 the skin no longer reaches.
        EXPECT_TRUE(ktTestOverlap(ground, 0, &circle, 0, At(0, 0), At(1, 0.505f)));
        EXPECT_FALSE(ktTestOverlap(ground, 0, &circle, 0, At(0, 0), At(1, 0.52f)));
    }
    // The chain's second child is the vertical segment at x = 5.
    EXPECT_TRUE(ktTestOverlap(&chain, 1, &circle, 0, At(0, 0), At(5.4f, 3)));
    // The circle is 0.4 from the vertical segment but 3 above the horizontal one, so the child
    // index alone changes the answer.
    EXPECT_FALSE(ktTestOverlap(&chain, 0, &circle, 0, At(0, 0), At(5.4f, 3)));
}

TEST(Distance, UsesNoHeap)
{
    RandomConvex random(8u);
    std::vector<ktVec2> va = random.Polygon(0.5f, 2.0f), vb = random.Polygon(0.5f, 2.0f);
    // The snapshot follows the building of the polygons, so only the loop is measured.
    long before = ktAllocCount;
    ktSimplexCache cache;
    cache.count = 0;
    for (int i = 0; i < 1000; ++i)
    {
        // The cache carries over while the first polygon turns by about 1 radian in total, so warm
        // starts are covered as well as the first cold call.
        RunCached(MakeProxy(va, 0.01f), At(0, 0, 0.001f * i), MakeProxy(vb, 0.01f), At(2, 1), true,
                  &cache);
    }
    EXPECT_EQ(ktAllocCount, before);
}
