// The collision-geometry scenes: what each shows is checked against direct geometry: the convex
// hull against cross products over its points, the circle query's outlines and the ray casts
// against brute-force overlap and intersection with every shape, the dynamic tree's query and ray
// against every box, the time of impact and the distance against the exact distance of the two
// polygons; and which scenes step their world.
//
// Sections: brute-force geometry - Convex Hull - Polygon Shapes -
// Ray-Cast - Edge Shapes - Dynamic Tree - Time of Impact - PolyCollision and Distance Test -
// overlay lines and world stepping.
#include "SceneHarness.h"

#include "scenes/ConvexHull.h"
#include "scenes/DistanceTest.h"
#include "scenes/DynamicTreeTest.h"
#include "scenes/EdgeShapes.h"
#include "scenes/PolyCollision.h"
#include "scenes/PolyShapes.h"
#include "scenes/RayCast.h"
#include "scenes/TimeOfImpact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

// ------------------------------------------------------------------------- brute-force geometry

struct Vec
{
    double x, y;
};

Vec ToVec(const ktVec2& v)
{
    return {v.x, v.y};
}

Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}

Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}

Vec operator*(double s, Vec a)
{
    return {s * a.x, s * a.y};
}

double Dot(Vec a, Vec b)
{
    return a.x * b.x + a.y * b.y;
}

double Cross(Vec a, Vec b)
{
    return a.x * b.y - a.y * b.x;
}

double Length(Vec a)
{
    return std::sqrt(Dot(a, a));
}

/// Vertices of a polygon fixture in world space.
std::vector<Vec> WorldVertices(const ktPolygonShape& polygon, const ktTransform& xf)
{
    std::vector<Vec> vertices;
    for (int i = 0; i < polygon.m_count; ++i)
    {
        vertices.push_back(ToVec(ktMul(xf, polygon.m_vertices[i])));
    }
    return vertices;
}

/// Distance from p to the segment s0-s1.
double PointSegmentDistance(Vec p, Vec s0, Vec s1)
{
    const Vec e = s1 - s0;
    const double t = std::clamp(Dot(p - s0, e) / Dot(e, e), 0.0, 1.0);
    return Length(p - (s0 + t * e));
}

/// Distance from p to a counter-clockwise convex polygon, 0 when p is inside.
double PointPolygonDistance(Vec p, const std::vector<Vec>& v)
{
    const int n = static_cast<int>(v.size());
    bool inside = true;
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < n; ++i)
    {
        const Vec a = v[i];
        const Vec b = v[(i + 1) % n];
        inside = inside && Cross(b - a, p - a) >= 0.0;
        best = std::min(best, PointSegmentDistance(p, a, b));
    }
    return inside ? 0.0 : best;
}

constexpr double k_margin = 1e-4;

/// Where the ray p + t d (t in [0, 1]) crosses the segment a-b, and whether rounding could decide
/// that either way (the crossing lies within k_margin of the segment's ends or the ray's ends).
struct SegmentCrossing
{
    bool crosses = false;
    bool marginal = false;
    double t = 0.0;
};

SegmentCrossing CrossSegment(Vec p, Vec d, Vec a, Vec b)
{
    SegmentCrossing result;
    const Vec e = b - a;
    const double denominator = Cross(d, e);
    if (denominator == 0.0)
    {
        return result;
    }
    const double t = Cross(a - p, e) / denominator;
    const double s = Cross(a - p, d) / denominator;
    const double rt = k_margin / Length(d);
    const double rs = k_margin / Length(e);
    const bool onRay = t > -rt && t < 1.0 + rt;
    const bool onSegment = s > -rs && s < 1.0 + rs;
    result.marginal = (onRay && (std::fabs(s) < rs || std::fabs(s - 1.0) < rs)) ||
                      (onSegment && (std::fabs(t) < rt || std::fabs(t - 1.0) < rt));
    result.crosses = t >= 0.0 && t <= 1.0 && s >= 0.0 && s <= 1.0;
    result.t = t;
    return result;
}

/// A ray hit found by brute force. `marginal` marks hits and misses so close to a grazing,
/// a corner, the ray's end or a start on the boundary that rounding may decide them either way.
struct BruteHit
{
    bool hit = false;
    bool marginal = false;
    double t = 0.0;
    Vec point{0.0, 0.0};
    Vec normal{0.0, 0.0};
};

/// The first point where the ray p1-p2 enters the fixture's shape; rays that start inside a
/// circle or polygon do not hit it, and edges are hit from either side.
BruteHit CastAgainstFixture(const ktFixture* fixture, Vec p1, Vec p2)
{
    const ktTransform& xf = fixture->GetBody()->GetTransform();
    const Vec d = p2 - p1;
    const double length = Length(d);
    BruteHit result;

    switch (fixture->GetType())
    {
    case ktShape::e_circle:
    {
        const ktCircleShape* circle = static_cast<const ktCircleShape*>(fixture->GetShape());
        const Vec c = ToVec(ktMul(xf, circle->m_p));
        const double r = circle->m_radius;
        const Vec m = p1 - c;
        const double startGap = Length(m) - r;
        const double lineGap = std::fabs(Cross(m, d)) / length - r;
        result.marginal = std::fabs(startGap) < k_margin || std::fabs(lineGap) < k_margin;
        if (startGap < 0.0 || lineGap > 0.0)
        {
            break;
        }
        // |m + t d|^2 = r^2, first root.
        const double a = Dot(d, d);
        const double b = Dot(m, d);
        const double cc = Dot(m, m) - r * r;
        const double t = (-b - std::sqrt(b * b - a * cc)) / a;
        result.marginal = result.marginal || std::fabs(t - 1.0) * length < k_margin;
        if (t >= 0.0 && t <= 1.0)
        {
            result.hit = true;
            result.t = t;
            result.point = p1 + t * d;
            result.normal = (1.0 / r) * (result.point - c);
        }
    }
    break;

    case ktShape::e_polygon:
    {
        const std::vector<Vec> v =
            WorldVertices(*static_cast<const ktPolygonShape*>(fixture->GetShape()), xf);
        const int n = static_cast<int>(v.size());
        double inside = std::numeric_limits<double>::max();
        for (int i = 0; i < n; ++i)
        {
            const Vec e = v[(i + 1) % n] - v[i];
            inside = std::min(inside, Cross(e, p1 - v[i]) / Length(e));
        }
        result.marginal = std::fabs(inside) < k_margin;
        if (inside >= 0.0)
        {
            break;
        }
        for (int i = 0; i < n; ++i)
        {
            const Vec e = v[(i + 1) % n] - v[i];
            const SegmentCrossing crossing = CrossSegment(p1, d, v[i], v[(i + 1) % n]);
            result.marginal = result.marginal || crossing.marginal;
            if (crossing.crosses && (!result.hit || crossing.t < result.t))
            {
                result.hit = true;
                result.t = crossing.t;
                result.point = p1 + crossing.t * d;
                result.normal = (1.0 / Length(e)) * Vec{e.y, -e.x};
            }
        }
    }
    break;

    case ktShape::e_edge:
    {
        const ktEdgeShape* edge = static_cast<const ktEdgeShape*>(fixture->GetShape());
        const Vec a = ToVec(ktMul(xf, edge->m_vertex1));
        const Vec b = ToVec(ktMul(xf, edge->m_vertex2));
        const SegmentCrossing crossing = CrossSegment(p1, d, a, b);
        result.marginal = crossing.marginal;
        if (crossing.crosses)
        {
            result.hit = true;
            result.t = crossing.t;
            result.point = p1 + crossing.t * d;
            // Two-sided: the normal faces the ray's start.
            const Vec e = b - a;
            result.normal = (1.0 / Length(e)) * Vec{e.y, -e.x};
            if (Dot(result.normal, d) > 0.0)
            {
                result.normal = -1.0 * result.normal;
            }
        }
    }
    break;

    default:
        ADD_FAILURE() << "unexpected shape kind " << fixture->GetType();
        break;
    }
    return result;
}

bool Near(Vec a, const ktVec2& b, double tolerance)
{
    return Length(a - ToVec(b)) < tolerance;
}

// --------------------------------------------------------------------------------- Convex Hull

bool SamePoints(const ktVec2 (&a)[ConvexHull::e_count], const ktVec2 (&b)[ConvexHull::e_count])
{
    return std::equal(std::begin(a), std::end(a), std::begin(b),
                      [](const ktVec2& p, const ktVec2& q) { return p.x == q.x && p.y == q.y; });
}

/// The polygon built from the scene's points is convex, counter-clockwise, made of those points
/// and holds all of them.
void ExpectHullOfPoints(const ConvexHull& scene)
{
    ktPolygonShape hull;
    hull.Set(scene.m_hullPoints, ConvexHull::e_count);
    ASSERT_GE(hull.m_count, 3);

    std::vector<Vec> v;
    for (int i = 0; i < hull.m_count; ++i)
    {
        v.push_back(ToVec(hull.m_vertices[i]));
        const bool isInput =
            std::any_of(std::begin(scene.m_hullPoints), std::end(scene.m_hullPoints),
                        [&](const ktVec2& p) { return p.x == v.back().x && p.y == v.back().y; });
        EXPECT_TRUE(isInput) << "hull vertex " << i << " is not one of the points";
    }

    const int n = hull.m_count;
    for (int i = 0; i < n; ++i)
    {
        const Vec e = v[(i + 1) % n] - v[i];
        EXPECT_GT(Cross(e, v[(i + 2) % n] - v[(i + 1) % n]), 0.0) << "turn at vertex " << i;
        for (const ktVec2& p : scene.m_hullPoints)
        {
            EXPECT_GE(Cross(e, ToVec(p) - v[i]), -1e-9) << "point outside edge " << i;
        }
    }
    for (const ktVec2& p : scene.m_hullPoints)
    {
        EXPECT_LE(std::fabs(p.x), 8.0f);
        EXPECT_LE(std::fabs(p.y), 8.0f);
    }
}

TEST(ConvexHullScene, HullIsConvexAndHoldsEveryPointAfterEachRegeneration)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Convex Hull"));
    ConvexHull* scene = dynamic_cast<ConvexHull*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    ExpectHullOfPoints(*scene);

    // By hand: g.
    for (int i = 0; i < 20; ++i)
    {
        ktVec2 before[ConvexHull::e_count];
        std::copy(std::begin(scene->m_hullPoints), std::end(scene->m_hullPoints), before);
        h.Press('g');
        EXPECT_FALSE(SamePoints(before, scene->m_hullPoints));
        ExpectHullOfPoints(*scene);
        ASSERT_TRUE(h.Step(1));
    }

    // Automatic: a new set after every frame until a is pressed again.
    h.Press('a');
    for (int i = 0; i < 300; ++i)
    {
        ktVec2 before[ConvexHull::e_count];
        std::copy(std::begin(scene->m_hullPoints), std::end(scene->m_hullPoints), before);
        ASSERT_TRUE(h.Step(1));
        EXPECT_FALSE(SamePoints(before, scene->m_hullPoints));
        ExpectHullOfPoints(*scene);
        if (HasFailure())
        {
            return;
        }
    }
    h.Press('a');
    ktVec2 frozen[ConvexHull::e_count];
    std::copy(std::begin(scene->m_hullPoints), std::end(scene->m_hullPoints), frozen);
    ASSERT_TRUE(h.Step(10));
    EXPECT_TRUE(SamePoints(frozen, scene->m_hullPoints));
}

// ------------------------------------------------------------------------------ Polygon Shapes

TEST(PolyShapesScene, DroppingIntoFullSlotsReusesTheOldestAndDestroyTakesTheLowest)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Polygon Shapes"));
    PolyShapes* scene = dynamic_cast<PolyShapes*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    const int groundBodies = h.GetWorld()->GetBodyCount();

    for (int i = 0; i < PolyShapes::e_maxBodies + 1; ++i)
    {
        h.Press(static_cast<unsigned char>('1' + i % 5));
    }
    EXPECT_EQ(h.GetWorld()->GetBodyCount(), groundBodies + PolyShapes::e_maxBodies);
    EXPECT_EQ(scene->m_bodyIndex, 1);

    // Slot 0 now holds the 257th body, a 2 (the second polygon).
    ktBody* slot0 = scene->m_bodies[0];
    ASSERT_NE(slot0, nullptr);
    EXPECT_EQ(slot0->GetFixtureList()->GetType(), ktShape::e_polygon);
    EXPECT_EQ(static_cast<const ktPolygonShape*>(slot0->GetFixtureList()->GetShape())->m_count, 3);

    h.Press('d');
    EXPECT_EQ(scene->m_bodies[0], nullptr);
    EXPECT_NE(scene->m_bodies[1], nullptr);
    h.Press('d');
    EXPECT_EQ(scene->m_bodies[1], nullptr);
    EXPECT_EQ(h.GetWorld()->GetBodyCount(), groundBodies + PolyShapes::e_maxBodies - 2);

    // 'a' switches the even slots only.
    h.Press('a');
    EXPECT_FALSE(scene->m_bodies[2]->IsActive());
    EXPECT_TRUE(scene->m_bodies[3]->IsActive());
    ASSERT_TRUE(h.Step(60));
}

/// An outline drawn by a query: a polygon's vertices, or a circle's centre.
struct Outline
{
    ktShape::Type kind;
    std::vector<ktVec2> points;
};

/// A draw that records the outlines it is asked for and ignores everything else.
class OutlineRecorder : public ktDraw
{
public:
    void DrawPolygon(const ktVec2* vertices, int vertexCount, const ktColor&) override
    {
        outlines.push_back({ktShape::e_polygon, {vertices, vertices + vertexCount}});
    }
    void DrawSolidPolygon(const ktVec2*, int, const ktColor&) override {}
    void DrawCircle(const ktVec2& center, float, const ktColor&) override
    {
        outlines.push_back({ktShape::e_circle, {center}});
    }
    void DrawSolidCircle(const ktVec2&, float, const ktVec2&, const ktColor&) override {}
    void DrawSegment(const ktVec2&, const ktVec2&, const ktColor&) override {}
    void DrawTransform(const ktTransform&) override {}

    std::vector<Outline> outlines;
};

/// Whether the outline is the fixture's shape where its body stands.
bool IsOutlineOf(const Outline& outline, const ktFixture* fixture)
{
    if (fixture->GetType() != outline.kind)
    {
        return false;
    }
    const ktTransform& xf = fixture->GetBody()->GetTransform();
    std::vector<Vec> points;
    if (outline.kind == ktShape::e_circle)
    {
        points.push_back(
            ToVec(ktMul(xf, static_cast<const ktCircleShape*>(fixture->GetShape())->m_p)));
    }
    else
    {
        points = WorldVertices(*static_cast<const ktPolygonShape*>(fixture->GetShape()), xf);
    }
    if (points.size() != outline.points.size())
    {
        return false;
    }
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (!Near(points[i], outline.points[i], 1e-5))
        {
            return false;
        }
    }
    return true;
}

/// How far the fixture's shape, skin included, lies from the point (negative inside it): the
/// shape overlaps the circle of radius r about the point when this is below r.
double GapToPoint(const ktFixture* fixture, Vec p)
{
    const ktTransform& xf = fixture->GetBody()->GetTransform();
    const ktShape* shape = fixture->GetShape();
    switch (fixture->GetType())
    {
    case ktShape::e_circle:
    {
        const ktCircleShape* circle = static_cast<const ktCircleShape*>(shape);
        return Length(p - ToVec(ktMul(xf, circle->m_p))) - circle->m_radius;
    }
    case ktShape::e_polygon:
        return PointPolygonDistance(p,
                                    WorldVertices(*static_cast<const ktPolygonShape*>(shape), xf)) -
               shape->m_radius;
    case ktShape::e_edge:
    {
        const ktEdgeShape* edge = static_cast<const ktEdgeShape*>(shape);
        return PointSegmentDistance(p, ToVec(ktMul(xf, edge->m_vertex1)),
                                    ToVec(ktMul(xf, edge->m_vertex2))) -
               shape->m_radius;
    }
    default:
        ADD_FAILURE() << "unexpected shape kind " << fixture->GetType();
        return 0.0;
    }
}

TEST(PolyShapesScene, OutlinesAtMostFourOfTheShapesThatTouchTheCircle)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Polygon Shapes"));
    const Vec center{0.0, 1.1};
    const double radius = 2.0;

    int crowdedFrames = 0;
    int sparseFrames = 0;
    for (int frame = 0; frame < 500; ++frame)
    {
        if (frame % 5 == 0 && frame < 250)
        {
            h.Press(static_cast<unsigned char>('1' + (frame / 5) % 5));
        }
        ASSERT_TRUE(h.Step(1));

        // By brute force: every active fixture touching the circle, the ground's edge included.
        int touching = 0;
        int touchingEdges = 0;
        bool marginal = false;
        for (const ktBody* b = h.GetWorld()->GetBodyList(); b; b = b->GetNext())
        {
            for (const ktFixture* f = b->GetFixtureList(); f && b->IsActive(); f = f->GetNext())
            {
                // GJK's float distance decides gaps this close either way.
                const double gap = GapToPoint(f, center) - radius;
                marginal = marginal || std::fabs(gap) < 1e-3;
                touching += gap < 0.0 ? 1 : 0;
                touchingEdges += gap < 0.0 && f->GetType() == ktShape::e_edge ? 1 : 0;
            }
        }
        if (marginal)
        {
            continue;
        }

        // The scene's query, drawn into a recorder.
        OutlineRecorder draw;
        PolyShapesCallback callback;
        callback.m_circle.m_radius = 2.0f;
        callback.m_circle.m_p.Set(0.0f, 1.1f);
        callback.m_transform.SetIdentity();
        callback.m_debugDraw = &draw;
        ktAABB box;
        callback.m_circle.ComputeAABB(&box, callback.m_transform, 0);
        h.GetWorld()->QueryAABB(&callback, box);

        ASSERT_EQ(callback.m_count, std::min(touching, PolyShapesCallback::e_maxCount))
            << "frame " << frame;
        const int drawn = static_cast<int>(draw.outlines.size());
        EXPECT_LE(drawn, callback.m_count) << "frame " << frame;
        EXPECT_GE(drawn, callback.m_count - touchingEdges) << "frame " << frame;

        // Each outline is the shape of a different body touching the circle.
        std::vector<const ktFixture*> outlined;
        for (const Outline& outline : draw.outlines)
        {
            const ktFixture* match = nullptr;
            for (const ktBody* b = h.GetWorld()->GetBodyList(); b && !match; b = b->GetNext())
            {
                for (const ktFixture* f = b->GetFixtureList(); f && !match; f = f->GetNext())
                {
                    match = IsOutlineOf(outline, f) ? f : nullptr;
                }
            }
            ASSERT_NE(match, nullptr) << "frame " << frame << ": an outline of no shape";
            EXPECT_LT(GapToPoint(match, center), radius) << "frame " << frame;
            EXPECT_EQ(std::count(outlined.begin(), outlined.end(), match), 0) << "frame " << frame;
            outlined.push_back(match);
        }
        crowdedFrames += touching > PolyShapesCallback::e_maxCount ? 1 : 0;
        sparseFrames += touching < PolyShapesCallback::e_maxCount ? 1 : 0;
    }
    EXPECT_GT(crowdedFrames, 100) << "more than four shapes rarely touched the circle";
    EXPECT_GT(sparseFrames, 10);
}

// ------------------------------------------------------------------------------------ Ray-Cast

/// Every shape the ray enters, by brute force, except those of bodies dropped with key 1.
std::vector<BruteHit> BruteForceRay(ktWorld* world, Vec p1, Vec p2, bool* marginal)
{
    std::vector<BruteHit> hits;
    *marginal = false;
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        const int* kind = static_cast<const int*>(b->GetUserData());
        if (kind != nullptr && *kind == 0)
        {
            continue;
        }
        for (ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            const BruteHit hit = CastAgainstFixture(f, p1, p2);
            *marginal = *marginal || hit.marginal;
            if (hit.hit)
            {
                hits.push_back(hit);
            }
        }
    }
    return hits;
}

/// Whether the point lies on one of the brute-force hits and its normal matches that hit's.
bool MatchesAHit(const std::vector<BruteHit>& hits, const ktVec2& point, const ktVec2& normal)
{
    return std::any_of(hits.begin(), hits.end(),
                       [&](const BruteHit& hit)
                       { return Near(hit.point, point, 1e-3) && Near(hit.normal, normal, 1e-3); });
}

TEST(RayCastScene, ClosestAnyAndMultipleModesAgreeWithBruteForce)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Ray-Cast"));
    RayCast* scene = dynamic_cast<RayCast*>(h.GetTest());
    ASSERT_NE(scene, nullptr);

    // Enough bodies of every kind to crowd the ray's circle of reach.
    for (int i = 0; i < 100; ++i)
    {
        h.Press(static_cast<unsigned char>('1' + i % 5));
    }

    int compared = 0;
    int hitFrames = 0;
    int multiHitFrames = 0;
    for (int frame = 0; frame < 1500; ++frame)
    {
        if (frame % 300 == 150)
        {
            h.Press('m');
        }
        ASSERT_TRUE(h.Step(1));

        const ktVec2 start = scene->GetRayStart();
        const ktVec2 end = scene->GetRayEnd();
        bool marginal = false;
        const std::vector<BruteHit> hits =
            BruteForceRay(h.GetWorld(), ToVec(start), ToVec(end), &marginal);
        if (marginal)
        {
            continue;
        }
        ++compared;
        hitFrames += hits.empty() ? 0 : 1;
        multiHitFrames += hits.size() > 3 ? 1 : 0;

        RayCastClosestCallback closest;
        h.GetWorld()->RayCast(&closest, start, end);
        ASSERT_EQ(closest.m_hit, !hits.empty()) << "frame " << frame;
        if (closest.m_hit)
        {
            const BruteHit& nearest =
                *std::min_element(hits.begin(), hits.end(),
                                  [](const BruteHit& a, const BruteHit& b) { return a.t < b.t; });
            EXPECT_TRUE(Near(nearest.point, closest.m_point, 1e-3)) << "frame " << frame;
            EXPECT_TRUE(Near(nearest.normal, closest.m_normal, 1e-3)) << "frame " << frame;
        }

        RayCastAnyCallback any;
        h.GetWorld()->RayCast(&any, start, end);
        ASSERT_EQ(any.m_hit, !hits.empty()) << "frame " << frame;
        if (any.m_hit)
        {
            EXPECT_TRUE(MatchesAHit(hits, any.m_point, any.m_normal)) << "frame " << frame;
        }

        RayCastMultipleCallback multiple;
        h.GetWorld()->RayCast(&multiple, start, end);
        ASSERT_EQ(multiple.m_count, std::min<int>(3, static_cast<int>(hits.size())))
            << "frame " << frame;
        for (int i = 0; i < multiple.m_count; ++i)
        {
            EXPECT_TRUE(MatchesAHit(hits, multiple.m_points[i], multiple.m_normals[i]))
                << "frame " << frame << ", hit " << i;
            for (int j = 0; j < i; ++j)
            {
                EXPECT_FALSE(multiple.m_points[i].x == multiple.m_points[j].x &&
                             multiple.m_points[i].y == multiple.m_points[j].y)
                    << "the same hit twice";
            }
        }
        if (HasFailure())
        {
            return;
        }
    }

    // The run must have covered misses, hits and crowded rays.
    EXPECT_GT(compared, 1000);
    EXPECT_GT(hitFrames, 100);
    EXPECT_LT(hitFrames, compared);
    EXPECT_GT(multiHitFrames, 10);
}

TEST(RayCastScene, ModeKeyCyclesThroughTheThreeModes)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Ray-Cast"));
    RayCast* scene = dynamic_cast<RayCast*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    const int expected[] = {RayCast::e_any, RayCast::e_multiple, RayCast::e_closest};
    EXPECT_EQ(scene->m_mode, RayCast::e_closest);
    for (int mode : expected)
    {
        h.Press('m');
        EXPECT_EQ(scene->m_mode, mode);
    }

    // Paused, the ray stands still; a single step turns it once.
    const float angle = scene->m_angle;
    h.GetSettings().pause = 1;
    ASSERT_TRUE(h.Step(5));
    EXPECT_EQ(scene->m_angle, angle);
    h.GetSettings().singleStep = 1;
    ASSERT_TRUE(h.Step(1));
    EXPECT_FLOAT_EQ(scene->m_angle, angle + RayCast::k_angleStep);
}

// --------------------------------------------------------------------------------- Edge Shapes

TEST(EdgeShapesScene, RayPointsDownAndEndsAtTheNearestCrossing)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Edge Shapes"));
    EdgeShapes* scene = dynamic_cast<EdgeShapes*>(h.GetTest());
    ASSERT_NE(scene, nullptr);

    // Half a turn over the bare terrain, then bodies dropped during the second half.
    const int halfTurn = 720;
    int terrainHits = 0;
    int bodyHits = 0;
    int misses = 0;
    for (int frame = 0; frame < 2 * halfTurn; ++frame)
    {
        if (frame >= halfTurn && frame < halfTurn + 400 && frame % 10 == 0)
        {
            h.Press(static_cast<unsigned char>('1' + (frame / 10) % 5));
        }
        ASSERT_TRUE(h.Step(1));

        const ktVec2 start = scene->GetRayStart();
        const ktVec2 end = scene->GetRayEnd();
        EXPECT_LE(end.y, start.y) << "frame " << frame;
        EXPECT_NEAR((end - start).Length(), 25.0f, 1e-4f) << "frame " << frame;

        bool marginal = false;
        const std::vector<BruteHit> hits =
            BruteForceRay(h.GetWorld(), ToVec(start), ToVec(end), &marginal);
        if (marginal)
        {
            continue;
        }
        EdgeShapesCallback callback;
        h.GetWorld()->RayCast(&callback, start, end);
        ASSERT_EQ(callback.m_fixture != nullptr, !hits.empty()) << "frame " << frame;
        if (hits.empty())
        {
            ++misses;
            continue;
        }
        const BruteHit& nearest =
            *std::min_element(hits.begin(), hits.end(),
                              [](const BruteHit& a, const BruteHit& b) { return a.t < b.t; });
        EXPECT_TRUE(Near(nearest.point, callback.m_point, 1e-3)) << "frame " << frame;
        EXPECT_TRUE(Near(nearest.normal, callback.m_normal, 1e-3)) << "frame " << frame;
        const bool onTerrain = callback.m_fixture->GetBody()->GetType() == kt_staticBody;
        if (frame < halfTurn)
        {
            EXPECT_TRUE(onTerrain) << "frame " << frame;
        }
        terrainHits += onTerrain ? 1 : 0;
        bodyHits += onTerrain ? 0 : 1;
        if (HasFailure())
        {
            return;
        }
    }
    EXPECT_GT(terrainHits, 500);
    EXPECT_GT(bodyHits, 50);
    EXPECT_GT(misses, 50);
}

// -------------------------------------------------------------------------------- Dynamic Tree

/// The fraction at which the ray enters the box, or a negative value when it misses it or starts
/// inside it; `marginal` when it only just hits or misses.
double BruteBoxRay(const ktAABB& box, Vec p1, Vec p2, bool* marginal)
{
    const Vec d = p2 - p1;
    const double lower[2] = {box.lowerBound.x, box.lowerBound.y};
    const double upper[2] = {box.upperBound.x, box.upperBound.y};
    const double p[2] = {p1.x, p1.y};
    const double dd[2] = {d.x, d.y};
    double enter = -std::numeric_limits<double>::max();
    double exit = std::numeric_limits<double>::max();
    for (int axis = 0; axis < 2; ++axis)
    {
        double t1 = (lower[axis] - p[axis]) / dd[axis];
        double t2 = (upper[axis] - p[axis]) / dd[axis];
        if (t1 > t2)
        {
            std::swap(t1, t2);
        }
        enter = std::max(enter, t1);
        exit = std::min(exit, t2);
    }
    *marginal =
        std::fabs(enter - exit) < 1e-5 || std::fabs(enter) < 1e-5 || std::fabs(enter - 1.0) < 1e-5;
    if (enter > exit || enter < 0.0 || enter > 1.0)
    {
        return -1.0;
    }
    return enter;
}

bool BruteBoxOverlap(const ktAABB& a, const ktAABB& b)
{
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x &&
           a.lowerBound.y <= b.upperBound.y && b.lowerBound.y <= a.upperBound.y;
}

/// This frame's overlap flags and ray actor agree with every live box tested directly.
void ExpectTreeResultsOfBruteForce(const DynamicTreeTest& scene, int* overlaps, int* rayHits)
{
    const Vec p1 = ToVec(scene.m_rayCastInput.p1);
    const Vec p2 = ToVec(scene.m_rayCastInput.p2);
    double nearest = 2.0;
    bool marginal = false;
    for (const Actor& actor : scene.m_actors)
    {
        if (actor.proxyId == kt_nullNode)
        {
            EXPECT_FALSE(actor.overlap);
            EXPECT_NE(&actor, scene.m_rayActor);
            continue;
        }
        EXPECT_EQ(actor.overlap, BruteBoxOverlap(actor.aabb, scene.m_queryAABB));
        *overlaps += actor.overlap ? 1 : 0;

        bool m = false;
        const double t = BruteBoxRay(actor.aabb, p1, p2, &m);
        marginal = marginal || m;
        if (t >= 0.0)
        {
            nearest = std::min(nearest, t);
        }
    }
    if (marginal)
    {
        return;
    }
    if (nearest > 1.0)
    {
        EXPECT_EQ(scene.m_rayActor, nullptr);
        return;
    }
    ++*rayHits;
    ASSERT_NE(scene.m_rayActor, nullptr);
    EXPECT_NEAR(scene.m_rayActor->fraction, nearest, 1e-5);
    bool m = false;
    EXPECT_NEAR(BruteBoxRay(scene.m_rayActor->aabb, p1, p2, &m), nearest, 1e-5);
}

TEST(DynamicTreeScene, QueryAndRayAgreeWithBruteForceWhileAutomated)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Dynamic Tree"));
    DynamicTreeTest* scene = dynamic_cast<DynamicTreeTest*>(h.GetTest());
    ASSERT_NE(scene, nullptr);

    int overlaps = 0;
    int rayHits = 0;
    ASSERT_TRUE(h.Step(1));
    ExpectTreeResultsOfBruteForce(*scene, &overlaps, &rayHits);

    h.Press('a');
    int liveMin = DynamicTreeTest::e_actorCount;
    for (int frame = 0; frame < 600; ++frame)
    {
        // Keys by hand on top of the automation.
        const char keys[] = "cdm";
        if (frame % 50 == 25)
        {
            h.Press(static_cast<unsigned char>(keys[(frame / 50) % 3]));
        }
        ASSERT_TRUE(h.Step(1));
        ExpectTreeResultsOfBruteForce(*scene, &overlaps, &rayHits);
        if (HasFailure())
        {
            FAIL() << "frame " << frame;
        }
        int live = 0;
        for (const Actor& actor : scene->m_actors)
        {
            live += actor.proxyId != kt_nullNode ? 1 : 0;
        }
        liveMin = std::min(liveMin, live);
    }
    EXPECT_LT(liveMin, DynamicTreeTest::e_actorCount) << "no proxy was ever destroyed";
    EXPECT_GT(overlaps, 600);
    EXPECT_GT(rayHits, 300);
}

TEST(DynamicTreeScene, StartsIdenticallyEveryTime)
{
    SceneHarness first;
    ASSERT_TRUE(first.Load("Dynamic Tree"));
    RandomFloat();
    SceneHarness second;
    ASSERT_TRUE(second.Load("Dynamic Tree"));
    const DynamicTreeTest* a = dynamic_cast<DynamicTreeTest*>(first.GetTest());
    const DynamicTreeTest* b = dynamic_cast<DynamicTreeTest*>(second.GetTest());
    ASSERT_TRUE(a != nullptr && b != nullptr);
    for (int i = 0; i < DynamicTreeTest::e_actorCount; ++i)
    {
        EXPECT_EQ(a->m_actors[i].aabb.lowerBound.x, b->m_actors[i].aabb.lowerBound.x);
        EXPECT_EQ(a->m_actors[i].aabb.lowerBound.y, b->m_actors[i].aabb.lowerBound.y);
        EXPECT_EQ(a->m_actors[i].aabb.upperBound.x - a->m_actors[i].aabb.lowerBound.x, 1.0f);
    }
}

// ------------------------------------------------------------------------------ Time of Impact

/// Exact distance of two convex polygons (0 when they overlap), in double precision.
double PolygonDistance(const std::vector<Vec>& a, const std::vector<Vec>& b)
{
    // Separating axes: an edge of either polygon with the other entirely outside it.
    auto separated = [](const std::vector<Vec>& p, const std::vector<Vec>& q)
    {
        const int n = static_cast<int>(p.size());
        for (int i = 0; i < n; ++i)
        {
            const Vec e = p[(i + 1) % n] - p[i];
            if (std::all_of(q.begin(), q.end(), [&](Vec v) { return Cross(e, v - p[i]) < 0.0; }))
            {
                return true;
            }
        }
        return false;
    };
    if (!separated(a, b) && !separated(b, a))
    {
        return 0.0;
    }
    double best = std::numeric_limits<double>::max();
    for (int pass = 0; pass < 2; ++pass)
    {
        const std::vector<Vec>& p = pass == 0 ? a : b;
        const std::vector<Vec>& q = pass == 0 ? b : a;
        for (const Vec& v : p)
        {
            for (size_t j = 0; j < q.size(); ++j)
            {
                best = std::min(best, PointSegmentDistance(v, q[j], q[(j + 1) % q.size()]));
            }
        }
    }
    return best;
}

double SweptDistance(const TimeOfImpact& scene, double t)
{
    ktSweep sweepA, sweepB;
    TimeOfImpact::GetSweeps(&sweepA, &sweepB);
    ktTransform xfA, xfB;
    sweepA.GetTransform(&xfA, static_cast<float>(t));
    sweepB.GetTransform(&xfB, static_cast<float>(t));
    return PolygonDistance(WorldVertices(scene.m_shapeA, xfA), WorldVertices(scene.m_shapeB, xfB));
}

TEST(TimeOfImpactScene, ReportedTimeIsTheFirstTouchOfTheSweeps)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Time of Impact"));
    const TimeOfImpact* scene = dynamic_cast<TimeOfImpact*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(h.Step(3));

    const ktTOIOutput output = scene->ComputeTimeOfImpact();
    ASSERT_GE(output.t, 0.0f);
    ASSERT_LE(output.t, 1.0f);

    // The engine aims at a gap of the linear slop between two polygon cores (their skins less
    // three slops) and accepts a quarter slop either way.
    const double target = kt_linearSlop;
    const double tolerance = 0.25 * kt_linearSlop;

    // Up to the reported time the boxes never come closer than the target band.
    const int samples = 1000;
    for (int i = 0; i < samples; ++i)
    {
        const double t = output.t * i / samples;
        ASSERT_GT(SweptDistance(*scene, t), target - tolerance - 1e-4)
            << "touching before the reported time, at t = " << t;
    }

    double closest = std::numeric_limits<double>::max();
    for (int i = 0; i <= samples; ++i)
    {
        closest = std::min(closest, SweptDistance(*scene, static_cast<double>(i) / samples));
    }
    if (closest > target + tolerance + 1e-3)
    {
        // They never meet: the sweep runs to its end.
        EXPECT_EQ(output.state, ktTOIOutput::e_separated);
        EXPECT_EQ(output.t, 1.0f);
    }
    else
    {
        EXPECT_EQ(output.state, ktTOIOutput::e_touching);
        const double touch = SweptDistance(*scene, output.t);
        EXPECT_GT(touch, target - tolerance - 1e-4);
        EXPECT_LT(touch, target + tolerance + 1e-4);
    }

    // The sweeps are constants, so every frame reports the same time.
    ASSERT_TRUE(h.Step(10));
    EXPECT_EQ(scene->ComputeTimeOfImpact().t, output.t);
    EXPECT_EQ(scene->ComputeTimeOfImpact().state, output.state);
}

// ---------------------------------------------------------------- PolyCollision and Distance Test

struct PoseKey
{
    unsigned char key;
    float dx;
    float dy;
    float dAngle;
};

/// The keys that steer the second shape, and one that does not.
const PoseKey k_poseKeys[] = {
    {'a', -0.1f, 0.0f, 0.0f}, {'d', 0.1f, 0.0f, 0.0f},        {'s', 0.0f, -0.1f, 0.0f},
    {'w', 0.0f, 0.1f, 0.0f},  {'q', 0.0f, 0.0f, 0.31415927f}, {'e', 0.0f, 0.0f, -0.31415927f},
    {'x', 0.0f, 0.0f, 0.0f},
};

/// Every key moves or turns shape B by its step and rebuilds its transform from the new pose,
/// also a key that changes nothing.
template <class Scene> void ExpectKeysSteerShapeB(const char* title)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load(title));
    Scene* scene = dynamic_cast<Scene*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    for (const PoseKey& k : k_poseKeys)
    {
        const ktVec2 position = scene->m_positionB;
        const float angle = scene->m_angleB;
        scene->m_transformB.SetIdentity();
        h.Press(k.key);
        EXPECT_NEAR(scene->m_positionB.x, position.x + k.dx, 1e-5f) << k.key;
        EXPECT_NEAR(scene->m_positionB.y, position.y + k.dy, 1e-5f) << k.key;
        EXPECT_NEAR(scene->m_angleB, angle + k.dAngle, 1e-5f) << k.key;
        EXPECT_EQ(scene->m_transformB.p.x, scene->m_positionB.x) << k.key;
        EXPECT_EQ(scene->m_transformB.p.y, scene->m_positionB.y) << k.key;
        EXPECT_NEAR(scene->m_transformB.q.s, std::sin(scene->m_angleB), 1e-6) << k.key;
        EXPECT_NEAR(scene->m_transformB.q.c, std::cos(scene->m_angleB), 1e-6) << k.key;
        ASSERT_TRUE(h.Step(1));
    }
}

TEST(PolyCollisionScene, KeysSteerTheSecondBox)
{
    ExpectKeysSteerShapeB<PolyCollision>("PolyCollision");
}

TEST(DistanceTestScene, KeysSteerTheSmallBox)
{
    ExpectKeysSteerShapeB<DistanceTest>("Distance Test");
}

TEST(DistanceTestScene, DistanceIsTheGapBetweenTheSkinsAndVanishesOnThePlank)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Distance Test"));
    DistanceTest* scene = dynamic_cast<DistanceTest*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    const double skins = scene->m_polygonA.m_radius + scene->m_polygonB.m_radius;
    auto coreDistance = [&]()
    {
        return PolygonDistance(WorldVertices(scene->m_polygonA, scene->m_transformA),
                               WorldVertices(scene->m_polygonB, scene->m_transformB));
    };

    // At the start the box floats just off the plank's end.
    ASSERT_TRUE(h.Step(1));
    const double gap = coreDistance() - skins;
    ASSERT_GT(gap, 0.01);
    ktDistanceOutput output = scene->ComputeDistance();
    EXPECT_NEAR(output.distance, gap, 1e-4);
    EXPECT_NEAR((output.pointB - output.pointA).Length(), output.distance, 1e-4f);
    EXPECT_GT(output.iterations, 0);

    // Three steps left and two down put it across the plank's top.
    for (unsigned char key : {'a', 'a', 'a', 's', 's'})
    {
        h.Press(key);
    }
    ASSERT_TRUE(h.Step(1));
    ASSERT_EQ(coreDistance(), 0.0);
    output = scene->ComputeDistance();
    EXPECT_EQ(output.distance, 0.0f);
    EXPECT_EQ(output.pointA.x, output.pointB.x);
    EXPECT_EQ(output.pointA.y, output.pointB.y);
}

// ------------------------------------------------------------ overlay lines and world stepping

struct OverlayCase
{
    const char* title;
    int lines;       ///< the scene's own lines
    bool stepsWorld; ///< calls the base frame, which steps the world and prints the statistics
};

void PrintTo(const OverlayCase& c, std::ostream* os)
{
    *os << c.title;
}

class GeometryScenesOverlay : public ::testing::TestWithParam<OverlayCase>
{
};

TEST_P(GeometryScenesOverlay, PrintsItsLinesAndStepsTheWorldOnlyThroughTheBaseFrame)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load(GetParam().title));
    h.GetSettings().drawStats = 1;
    ASSERT_TRUE(h.Step(3));
    const int statistics = GetParam().stepsWorld ? 2 : 0;
    EXPECT_EQ(h.GetTest()->m_textLine, 30 + 15 * (GetParam().lines + statistics));
    EXPECT_EQ(h.GetTest()->m_stepCount, GetParam().stepsWorld ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    AllScenes, GeometryScenesOverlay,
    ::testing::Values(OverlayCase{"Convex Hull", 1, true}, OverlayCase{"Polygon Shapes", 3, true},
                      OverlayCase{"Time of Impact", 2, true}, OverlayCase{"Ray-Cast", 2, true},
                      OverlayCase{"Edge Shapes", 1, true}, OverlayCase{"PolyCollision", 1, false},
                      OverlayCase{"Distance Test", 2, true},
                      OverlayCase{"Dynamic Tree", 1, false}));

} // namespace
