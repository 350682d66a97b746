// Circle, edge and polygon shapes against independent geometry: hulls by the monotone chain,
// integrals by Green's theorem, point tests by winding areas, ray casts by direct intersection.
//
// Sections: construction - hull - mass - boxes - point tests - ray casts - clones.
#include "ShapeReference.h"

#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "foundation/ktBlockAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace shape_reference;

namespace
{

// The angle is in radians; a quarter turn is written as 0.5f * kt_pi in the tests below.
ktTransform Xf(float x, float y, float angle)
{
    ktTransform xf;
    xf.Set(ktVec2(x, y), angle);
    return xf;
}

// The tolerance is absolute and applies to each component on its own. The default of 1e-6 is about
// eight float steps at 1.0 but less than one step at 20, so checks on larger or rotated
// coordinates pass a wider one.
void ExpectVec(const ktVec2& v, float x, float y, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
}

// Expects the normals in the order of a box that starts at its lower-left corner: bottom, right,
// top, left. Four entries are read without looking at m_count, so callers assert a count of 4
// first.
void ExpectUnitBoxNormals(const ktPolygonShape& p)
{
    ExpectVec(p.m_normals[0], 0.0f, -1.0f);
    ExpectVec(p.m_normals[1], 1.0f, 0.0f);
    ExpectVec(p.m_normals[2], 0.0f, 1.0f);
    ExpectVec(p.m_normals[3], -1.0f, 0.0f);
}

// Set chooses the vertices, so the result may have fewer of them than the input and in another
// order. Tests must read m_vertices and m_count afterwards and not assume that index i is still
// input point i.
ktPolygonShape Polygon(const std::vector<ktVec2>& points)
{
    ktPolygonShape p;
    p.Set(points.data(), int(points.size()));
    return p;
}

} // namespace

// ---------------------------------------------------------------------------------- construction

TEST(Shape, ConstructorsSetKindsAndSkins)
{
    ktCircleShape circle;
    ktEdgeShape edge;
    ktPolygonShape polygon;
    EXPECT_EQ(circle.GetType(), ktShape::e_circle);
    EXPECT_EQ(circle.m_radius, 0.0f);
    EXPECT_EQ(circle.m_p, ktVec2(0.0f, 0.0f));
    EXPECT_EQ(edge.GetType(), ktShape::e_edge);
    // The edge's skin is compared with the named constant and the polygon's with the literal 0.01.
    // The box tests below also have 0.01 written into their expected bounds, so a changed skin has
    // to be carried through to them.
    EXPECT_EQ(edge.m_radius, kt_polygonRadius);
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_FALSE(edge.m_hasVertex3);
    EXPECT_EQ(polygon.GetType(), ktShape::e_polygon);
    EXPECT_EQ(polygon.m_radius, 0.01f);
    EXPECT_EQ(polygon.m_count, 0);
    EXPECT_EQ(ktShape::e_typeCount, 4);
    EXPECT_EQ(circle.GetChildCount(), 1);
    EXPECT_EQ(edge.GetChildCount(), 1);
    EXPECT_EQ(polygon.GetChildCount(), 1);
}

TEST(EdgeShape, SetDropsGhostsButKeepsTheirPositions)
{
    ktEdgeShape edge;
    // Both flags are raised before Set, so a Set that left them alone would fail here. A position
    // is stored for vertex 0 to show that it outlives the cleared flag.
    edge.m_vertex0.Set(-2.0f, 1.0f);
    edge.m_hasVertex0 = true;
    edge.m_hasVertex3 = true;
    edge.Set(ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f));
    EXPECT_EQ(edge.m_vertex1, ktVec2(0.0f, 0.0f));
    EXPECT_EQ(edge.m_vertex2, ktVec2(1.0f, 0.0f));
    EXPECT_FALSE(edge.m_hasVertex0);
    EXPECT_FALSE(edge.m_hasVertex3);
    // The flag alone switches a ghost off. The old coordinates stay in the field, so a non-zero
    // position says nothing about whether the ghost is in use.
    EXPECT_EQ(edge.m_vertex0, ktVec2(-2.0f, 1.0f));
}

TEST(PolygonShape, BoxesHaveCornersNormalsAndCentroid)
{
    ktPolygonShape box;
    // The arguments are half-widths: 2 and 0.5 give a box 4 wide and 1 high, listed
    // counter-clockwise from the lower-left corner.
    box.SetAsBox(2.0f, 0.5f);
    ASSERT_EQ(box.m_count, 4);
    ExpectVec(box.m_vertices[0], -2.0f, -0.5f);
    ExpectVec(box.m_vertices[1], 2.0f, -0.5f);
    ExpectVec(box.m_vertices[2], 2.0f, 0.5f);
    ExpectVec(box.m_vertices[3], -2.0f, 0.5f);
    ExpectUnitBoxNormals(box);
    ExpectVec(box.m_centroid, 0.0f, 0.0f);

    // Rotated by 90 degrees about (1, 2): a corner (-2, -0.5) goes to (1 + 0.5, 2 - 2).
    ktPolygonShape turned;
    // The opposite corner (2, 0.5) turns to (-0.5, 2) and lands at (0.5, 4). The bottom normal (0,
    // -1) turns to (1, 0) and is not moved by the centre. Vertices get the wider tolerance because
    // the sine and cosine of a rounded quarter turn are scaled by the half-widths and then added
    // to the centre.
    turned.SetAsBox(2.0f, 0.5f, ktVec2(1.0f, 2.0f), 0.5f * kt_pi);
    ExpectVec(turned.m_centroid, 1.0f, 2.0f);
    ExpectVec(turned.m_vertices[0], 1.5f, 0.0f, 1e-5f);
    ExpectVec(turned.m_vertices[2], 0.5f, 4.0f, 1e-5f);
    ExpectVec(turned.m_normals[0], 1.0f, 0.0f, 1e-6f);
    ExpectVec(turned.m_normals[1], 0.0f, 1.0f, 1e-6f);
    EXPECT_TRUE(turned.Validate());
}

// ------------------------------------------------------------------------------------------ hull

TEST(PolygonShape, FewerThanThreePointsGiveTheUnitBox)
{
    // Both points lie well away from the origin, so the expected box from (-1, -1) to (1, 1)
    // cannot come from their bounds or their midpoint: the input is ignored altogether.
    ktVec2 pts[2] = {ktVec2(5.0f, 5.0f), ktVec2(7.0f, 3.0f)};
    ktPolygonShape p;
    p.Set(pts, 2);
    ASSERT_EQ(p.m_count, 4);
    ExpectVec(p.m_vertices[0], -1.0f, -1.0f);
    ExpectVec(p.m_vertices[2], 1.0f, 1.0f);
    ExpectUnitBoxNormals(p);
    ExpectVec(p.m_centroid, 0.0f, 0.0f);
}

// Points without an area break Set's contract (debug builds stop there, see the contract test);
// every build still ends with a finite, usable shape: the box that fewer than three points give.
TEST(PolygonShape, PointsWithoutAnAreaGiveTheUnitBox)
{
    struct Case
    {
        const char* name;
        std::vector<ktVec2> points;
        bool breaksTheContract; // leaves fewer than three hull vertices
    };
    // In the sliver, 1e-45f is stored as the smallest positive float, about 1.4e-45. The triangle
    // has base 1 and that height, so its area is half of a number that has no smaller float above
    // zero. It still has three hull vertices, which is why it keeps the contract while the other
    // rows break it.
    const Case cases[] = {
        {"collinear", {{0, 0}, {1, 1}, {2, 2}}, true},
        {"collinear, scrambled", {{3, 1}, {-1, -1}, {1, 0}, {5, 2}}, true},
        {"coincident", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}, true},
        {"two points repeated", {{0, 0}, {4, 1}, {0, 0}, {4, 1}, {4, 1}}, true},
        // Not collinear, but the area rounds to zero in float.
        {"sliver", {{0, 0}, {1, 0}, {0.5f, 1e-45f}}, false},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to each failure inside the loop body, since the assertions
        // themselves look the same for each row.
        SCOPED_TRACE(c.name);
#ifndef NDEBUG
        // Where NDEBUG is not defined, only the sliver gets past this point. The other four rows
        // are exercised just in builds that define it, so a change to the fallback has to be
        // tested in both kinds of build.
        if (c.breaksTheContract)
        {
            continue;
        }
#endif
        ktPolygonShape p = Polygon(c.points);
        ASSERT_EQ(p.m_count, 4);
        ExpectVec(p.m_vertices[0], -1.0f, -1.0f);
        ExpectVec(p.m_vertices[1], 1.0f, -1.0f);
        ExpectVec(p.m_vertices[2], 1.0f, 1.0f);
        ExpectVec(p.m_vertices[3], -1.0f, 1.0f);
        ExpectUnitBoxNormals(p);
        ExpectVec(p.m_centroid, 0.0f, 0.0f);
        EXPECT_TRUE(p.Validate());

        ktMassData md;
        // A mass computation shows that the fallback is usable and not just well-formed. The box
        // is 2 x 2, so density 2 gives mass 2 * 4 = 8, and the moment is m (w^2 + h^2) / 12 = 8 *
        // (4 + 4) / 12 = 8 * 2 / 3.
        p.ComputeMass(&md, 2.0f);
        EXPECT_FLOAT_EQ(md.mass, 8.0f);
        EXPECT_FLOAT_EQ(md.I, 8.0f * 2.0f / 3.0f);
        ExpectVec(md.center, 0.0f, 0.0f);
    }
}

TEST(PolygonShape, HullDropsInteriorAndEdgePointsAndStartsAtRightmostLowest)
{
    // Square corners in a scrambled order, the centre and the midpoint of the right side.
    ktPolygonShape p = Polygon(
        {ktVec2(-1, 1), ktVec2(0, 0), ktVec2(1, 1), ktVec2(1, 0), ktVec2(-1, -1), ktVec2(1, -1)});
    // Six points go in and four remain. (0, 0) is interior, and (1, 0) lies on the line between
    // (1, -1) and (1, 1), where keeping it would give two collinear edges with the same normal.
    ASSERT_EQ(p.m_count, 4);
    // Three inputs share the greatest x of 1, and the lowest of them, (1, -1), becomes vertex 0.
    // Edge 0 therefore runs up the right side with normal (1, 0), and edge 3 closes the loop along
    // the bottom with normal (0, -1).
    ExpectVec(p.m_vertices[0], 1.0f, -1.0f);
    ExpectVec(p.m_vertices[1], 1.0f, 1.0f);
    ExpectVec(p.m_vertices[2], -1.0f, 1.0f);
    ExpectVec(p.m_vertices[3], -1.0f, -1.0f);
    ExpectVec(p.m_normals[0], 1.0f, 0.0f);
    ExpectVec(p.m_normals[3], 0.0f, -1.0f);
}

// Neither the winding of the input nor its first point may show in the result, because the hull
// picks its start by position and then walks counter-clockwise.
TEST(PolygonShape, ClockwiseInputGivesTheSameCounterClockwisePolygon)
{
    std::vector<ktVec2> ccw = {ktVec2(-1, -2), ktVec2(3, -2), ktVec2(3, 1), ktVec2(-1, 1)};
    std::vector<ktVec2> cw(ccw.rbegin(), ccw.rend());
    ktPolygonShape a = Polygon(ccw);
    ktPolygonShape b = Polygon(cw);
    ASSERT_EQ(a.m_count, 4);
    ASSERT_EQ(b.m_count, 4);
    // Exact equality is intended. Hull vertices are input points taken over unchanged, and equal
    // vertices in equal order must give equal normals.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(a.m_vertices[i], b.m_vertices[i]);
        EXPECT_EQ(a.m_normals[i], b.m_normals[i]);
    }
    ExpectVec(a.m_vertices[0], 3.0f, -2.0f);
}

TEST(PolygonShape, OnlyTheFirstEightPointsCount)
{
    std::vector<ktVec2> pts;
    for (int i = 0; i < 8; ++i)
    {
        // Eight points at steps of 45 degrees on the unit circle, each a true corner, so the first
        // polygon already has as many vertices as the hull may use.
        float a = 2.0f * kt_pi * i / 8.0f;
        pts.push_back(ktVec2(cosf(a), sinf(a)));
    }
    ktPolygonShape octagon = Polygon(pts);
    // Both added points lie far outside the octagon. If they counted, they would be corners, and
    // (100, 0) would also take over as the right-most starting vertex, so the comparison below
    // would fail at once.
    pts.push_back(ktVec2(100.0f, 0.0f));
    pts.push_back(ktVec2(0.0f, -100.0f));
    ktPolygonShape cut = Polygon(pts);
    ASSERT_EQ(cut.m_count, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(cut.m_vertices[i], octagon.m_vertices[i]);
    }
}

// Compares the polygon with a separately written hull on random input, then checks the geometric
// properties directly, so an error shared by both hull algorithms would still have to get past the
// convexity and normal checks.
TEST(PolygonShape, RandomHullsMatchTheMonotoneChain)
{
    std::mt19937 rng(1234);
    // Counts run up to 12, beyond the eight points that Set uses, so the cut-off is tested
    // together with the hull.
    std::uniform_int_distribution<int> countDist(3, 12);
    for (int trial = 0; trial < 500; ++trial)
    {
        std::vector<ktVec2> pts = RandomPoints(rng, countDist(rng), 5.0f);
        ktPolygonShape p = Polygon(pts);

        // The reference must see the same points as Set. With 11 inputs both work on the first
        // eight; a hull of all 11 would often have other corners.
        std::vector<ktVec2> used(pts.begin(), pts.begin() + std::min<size_t>(pts.size(), 8));
        std::vector<int> ref = MonotoneHull(used);
        // This is an assertion that ends the test, because the loops below index the reference and
        // the polygon with the same k and need equal counts.
        ASSERT_EQ(p.m_count, int(ref.size())) << "trial " << trial;
        ASSERT_LE(p.m_count, kt_maxPolygonVertices);

        // The reference starts at the lowest-left point; rotate it to the right-most, lowest one.
        size_t start = 0;
        // Applies the starting rule of the polygon to the reference: greatest x, then lowest y on
        // a tie. Both lists run counter-clockwise, so once the starts agree, entry k of one
        // matches entry start + k of the other, taken modulo the count.
        for (size_t k = 1; k < ref.size(); ++k)
        {
            const ktVec2& a = used[ref[k]];
            const ktVec2& b = used[ref[start]];
            if (a.x > b.x || (a.x == b.x && a.y < b.y))
            {
                start = k;
            }
        }
        for (int k = 0; k < p.m_count; ++k)
        {
            // No tolerance is needed, since both sides are copies of input points.
            EXPECT_EQ(p.m_vertices[k], used[ref[(start + k) % ref.size()]]) << "trial " << trial;
        }

        // Every input point on or inside, strictly convex corners, unit outward normals.
        std::vector<DVec2> poly = ToWorld(Xf(0, 0, 0), p.m_vertices, p.m_count);
        for (const ktVec2& q : used)
        {
            for (int k = 0; k < p.m_count; ++k)
            {
                // Hull vertices lie on their own edges, where the distance is zero up to rounding
                // and may come out slightly negative; the 1e-5 allows for that.
                EXPECT_GE(LeftDistance(ToD(q), poly[k], poly[(k + 1) % poly.size()]), -1e-5);
            }
        }
        for (int k = 0; k < p.m_count; ++k)
        {
            DVec2 a = poly[k], b = poly[(k + 1) % poly.size()], c = poly[(k + 2) % poly.size()];
            // The cross product of two successive edges must be above zero, not just non-negative:
            // zero would mean three collinear vertices and so a superfluous corner.
            EXPECT_GT(Cross(Sub(b, a), Sub(c, b)), 0.0);
            DVec2 e = Sub(b, a);
            DVec2 n = ToD(p.m_normals[k]);
            EXPECT_NEAR(Len(n), 1.0, 1e-6);
            EXPECT_NEAR(Dot(n, e) / Len(e), 0.0, 1e-6);
            EXPECT_LT(Cross(e, n), 0.0); // outward: to the right of a CCW edge
        }
        EXPECT_TRUE(p.Validate());
    }
}

// The vertex is written directly into the shape, because Set would build a hull and drop the
// dented point. The diagonal from (1, -1) to (-1, 1) is the line x + y = 0, and (-0.2, -0.2) has
// the sum -0.4, which puts it on the far side and makes the corner reflex.
TEST(PolygonShape, ValidateRejectsAReflexCorner)
{
    ktPolygonShape p;
    p.SetAsBox(1.0f, 1.0f);
    EXPECT_TRUE(p.Validate());
    p.m_vertices[2].Set(-0.2f, -0.2f); // dent the top-right corner in past the diagonal
    EXPECT_FALSE(p.Validate());
}

// ------------------------------------------------------------------------------------------ mass

TEST(ShapeMass, KnownClosedForms)
{
    ktMassData md;
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    box.ComputeMass(&md, 1.0f);
    EXPECT_NEAR(md.mass, 1.0f, 1e-6f);
    ExpectVec(md.center, 0.0f, 0.0f);
    // A unit square of mass 1 has the moment (1 + 1) / 12 = 1/6 about its centre, which is also
    // the shape's origin here.
    EXPECT_NEAR(md.I, 1.0f / 6.0f, 1e-6f);

    box.SetAsBox(0.5f, 0.5f, ktVec2(2.0f, 0.0f), 0.0f);
    box.ComputeMass(&md, 1.0f);
    ExpectVec(md.center, 2.0f, 0.0f, 1e-6f);
    // The moment is taken about the shape's origin and not about the centre of mass. Moving the
    // square by 2 therefore adds m d^2 = 1 * 4 to the 1/6. Code that wants the central moment has
    // to subtract this term again.
    EXPECT_NEAR(md.I, 1.0f / 6.0f + 4.0f, 1e-5f);

    // Right triangle with legs 3 and 2 at the origin: polar moment ab(a^2 + b^2)/12 about the
    // right-angle corner.
    ktPolygonShape tri = Polygon({ktVec2(0, 0), ktVec2(3, 0), ktVec2(0, 2)});
    tri.ComputeMass(&md, 2.0f);
    // The area is 3 * 2 / 2 = 3, so density 2 gives mass 6. The centroid is the mean of the three
    // corners, (1, 2/3), and the moment comes to 2 * 6 * 13 / 12 = 13.
    EXPECT_NEAR(md.mass, 2.0f * 3.0f, 1e-5f);
    ExpectVec(md.center, 1.0f, 2.0f / 3.0f, 1e-6f);
    EXPECT_NEAR(md.I, 2.0f * 3.0f * 2.0f * (9.0f + 4.0f) / 12.0f, 1e-4f);

    ktCircleShape circle;
    circle.m_radius = 1.0f;
    circle.ComputeMass(&md, 1.0f);
    EXPECT_NEAR(md.mass, kt_pi, 1e-6f);
    EXPECT_NEAR(md.I, kt_pi / 2.0f, 1e-6f);

    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, -2.0f);
    circle.ComputeMass(&md, 3.0f);
    // Mass is density times pi r^2, with r^2 = 0.25.
    float m = 3.0f * kt_pi * 0.25f;
    EXPECT_NEAR(md.mass, m, 1e-6f);
    ExpectVec(md.center, 1.0f, -2.0f);
    // The two terms are r^2 / 2 = 0.125 for the disc about its own centre and |(1, -2)|^2 = 5 for
    // the distance of that centre from the origin.
    EXPECT_NEAR(md.I, m * (0.125f + 5.0f), 1e-5f);

    ktEdgeShape edge;
    edge.Set(ktVec2(1.0f, 1.0f), ktVec2(3.0f, 2.0f));
    edge.ComputeMass(&md, 5.0f);
    // An edge has no area, so mass and moment are exactly zero whatever the density. The centre is
    // still written, as the midpoint of the two ends.
    EXPECT_EQ(md.mass, 0.0f);
    EXPECT_EQ(md.I, 0.0f);
    ExpectVec(md.center, 2.0f, 1.5f);
}

TEST(ShapeMass, RandomPolygonsMatchGreensTheorem)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> offset(-20.0f, 20.0f);
    for (int trial = 0; trial < 300; ++trial)
    {
        std::vector<ktVec2> pts = RandomPoints(rng, 8, 3.0f);
        // Moves the polygon up to 20 units along each axis, far more than its own size of at most
        // 6. Integrals that lose precision away from the origin would show it in the centre and
        // the moment.
        ktVec2 shift(offset(rng), offset(rng));
        for (ktVec2& q : pts)
        {
            q += shift;
        }
        ktPolygonShape p = Polygon(pts);
        // The reference integrates the vertices that the shape ended up with, not the raw input,
        // so this test judges the mass integrals alone and leaves the hull to its own test. The
        // identity pose serves just to convert the vertices to double.
        PolygonIntegrals ref = Integrate(ToWorld(Xf(0, 0, 0), p.m_vertices, p.m_count));
        if (ref.area < 1.0)
        {
            continue; // slivers carry little information and much rounding
        }

        const float density = 1.7f;
        ktMassData md;
        p.ComputeMass(&md, density);
        // Mass and moment are compared with relative tolerances because they grow with the area
        // and, for the moment, with the squared distance from the origin. The centre has the scale
        // of the coordinates and gets an absolute one.
        EXPECT_NEAR(md.mass, density * ref.area, 1e-5 * density * ref.area);
        EXPECT_NEAR(md.center.x, ref.centroid.x, 1e-4);
        EXPECT_NEAR(md.center.y, ref.centroid.y, 1e-4);
        EXPECT_NEAR(md.I, density * ref.polarMoment, 1e-4 * density * ref.polarMoment);
        // This centroid is stored in the shape when it is built, separately from the one
        // ComputeMass returns, and is held to a bound ten times looser.
        EXPECT_NEAR(p.m_centroid.x, ref.centroid.x, 1e-3);
        EXPECT_NEAR(p.m_centroid.y, ref.centroid.y, 1e-3);
    }
}

// ----------------------------------------------------------------------------------------- boxes

TEST(ShapeAABB, BoxesIncludeTheSkin)
{
    // This pose sends a local point (x, y) to (1 - y, 2 + x), which gives the world positions
    // noted below.
    ktTransform xf = Xf(1.0f, 2.0f, 0.5f * kt_pi);
    ktAABB box;

    ktCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f); // world centre (1, 3)
    circle.ComputeAABB(&box, xf, 0);
    ExpectVec(box.lowerBound, 0.5f, 2.5f, 1e-6f);
    ExpectVec(box.upperBound, 1.5f, 3.5f, 1e-6f);

    ktEdgeShape edge;
    edge.Set(ktVec2(0.0f, 0.0f), ktVec2(2.0f, 1.0f)); // world (1, 2) and (0, 4)
    edge.ComputeAABB(&box, xf, 0);
    ExpectVec(box.lowerBound, -0.01f, 1.99f, 1e-6f);
    ExpectVec(box.upperBound, 1.01f, 4.01f, 1e-6f);

    ktPolygonShape poly;
    poly.SetAsBox(2.0f, 1.0f); // rotated: half-widths 1 along x, 2 along y
    // The box centre goes to (1, 2), so the core covers x from 0 to 2 and y from 0 to 4, and the
    // skin of 0.01 widens each side.
    poly.ComputeAABB(&box, xf, 0);
    ExpectVec(box.lowerBound, -0.01f, -0.01f, 1e-5f);
    ExpectVec(box.upperBound, 2.01f, 4.01f, 1e-5f);
}

TEST(ShapeAABB, PolygonSweptBoxesAreTheBitsOfBothBoxesCombined)
{
    // The polygon's own swept box against the shape's generic one (ComputeAABB at both poses,
    // then Combine), bit for bit, and against the world vertices it must hold. Random hulls and
    // poses, then the values where an order of operations or of comparisons shows: signed zeros
    // (an axis-aligned box at the origin, unrotated), infinities and NaNs. A NaN only has to be a
    // NaN: which of two NaN operands a sum passes on depends on the order the compiler gives the
    // (commutative) operands, which differs between optimisation levels for the same source.
    std::mt19937 rng(2027u);
    auto uniform = [&rng](float lo, float hi)
    { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    // Compares bytes because == would accept 0.0 against -0.0, which is one of the differences
    // this test looks for. Two NaNs pass whatever their payload; a NaN against a number does not.
    auto sameBits = [](const ktAABB& a, const ktAABB& b)
    {
        const float fa[4] = {a.lowerBound.x, a.lowerBound.y, a.upperBound.x, a.upperBound.y};
        const float fb[4] = {b.lowerBound.x, b.lowerBound.y, b.upperBound.x, b.upperBound.y};
        for (int i = 0; i < 4; ++i)
        {
            bool bothNaN = std::isnan(fa[i]) && std::isnan(fb[i]);
            if (!bothNaN && std::memcmp(&fa[i], &fb[i], sizeof(float)) != 0)
            {
                return false;
            }
        }
        return true;
    };

    for (int n = 0; n < 2000; ++n)
    {
        // The remainders of n vary the settings against each other: 3 to 8 points, three sizes,
        // skin or none, near or far poses. For n = 0 that is 3 points of size 1e-3 without skin
        // within 10 of the origin; for n = 1, 4 points of size 1 with skin within 1e5.
        std::vector<ktVec2> points(3 + n % 6);
        float size = n % 3 == 0 ? 1e-3f : (n % 3 == 1 ? 1.0f : 1e3f);
        for (ktVec2& point : points)
        {
            point.Set(uniform(-size, size), uniform(-size, size));
        }
        ktPolygonShape poly = Polygon(points);
        poly.m_radius = n % 4 == 0 ? 0.0f : kt_polygonRadius;
        float reach = n % 2 == 0 ? 10.0f : 1e5f;
        ktTransform xf1 = Xf(uniform(-reach, reach), uniform(-reach, reach), uniform(-10, 10));
        ktTransform xf2 = Xf(uniform(-reach, reach), uniform(-reach, reach), uniform(-10, 10));

        ktAABB fast, generic;
        poly.ComputeSweptAABB(&fast, xf1, xf2, 0);
        // The qualified name bypasses virtual dispatch and runs the base class version on the same
        // polygon. Without it both calls would run the override and the comparison would prove
        // nothing.
        poly.ktShape::ComputeSweptAABB(&generic, xf1, xf2, 0);
        ASSERT_TRUE(sameBits(fast, generic)) << n;
        for (int i = 0; i < poly.m_count; ++i)
        {
            for (const ktTransform* xf : {&xf1, &xf2})
            {
                // Containment is checked without a tolerance, using float vertices from ktMul and
                // not exact positions: the box has to hold the vertices where float arithmetic
                // puts them, even at 1e5, where neighbouring floats are almost 0.01 apart.
                ktVec2 v = ktMul(*xf, poly.m_vertices[i]);
                ASSERT_TRUE(fast.lowerBound.x <= v.x - poly.m_radius &&
                            v.x + poly.m_radius <= fast.upperBound.x &&
                            fast.lowerBound.y <= v.y - poly.m_radius &&
                            v.y + poly.m_radius <= fast.upperBound.y)
                    << n;
            }
        }
    }

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    ktPolygonShape box;
    box.SetAsBox(1.0f, 0.5f, ktVec2(1.0f, 0.5f), 0.0f); // corners on both axes: zero coordinates
    ktTransform still;
    // The fields are written directly because Set takes an angle, and no angle would give a chosen
    // mix of signed zeros, infinities and NaNs.
    still.p.Set(-0.0f, -0.0f);
    still.q.s = -0.0f;
    still.q.c = 1.0f;
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan};
    // Seven values for a and seven for b, with two radii, give 98 combinations. A radius of zero
    // matters on its own, since subtracting a non-zero skin would hide the sign of a zero bound.
    for (float radius : {0.0f, kt_polygonRadius})
    {
        box.m_radius = radius;
        for (float a : specials)
        {
            for (float b : specials)
            {
                ktTransform xf1 = still, xf2 = still;
                // Each pose receives one special value in its position and one in its rotation,
                // with a and b crossed over between the two poses. Many of these pairs of sine and
                // cosine are no rotation; just the agreement of the two computations is tested,
                // not the geometry.
                xf1.p.x = a;
                xf2.p.y = b;
                xf2.q.s = a;
                xf1.q.c = b;
                ktAABB fast, generic;
                box.ComputeSweptAABB(&fast, xf1, xf2, 0);
                box.ktShape::ComputeSweptAABB(&generic, xf1, xf2, 0);
                // A non-fatal check, so one run reports each failing combination and not just the
                // first.
                EXPECT_TRUE(sameBits(fast, generic)) << radius << " " << a << " " << b;
            }
        }
    }
}

// ----------------------------------------------------------------------------------- point tests

TEST(ShapeTestPoint, BoundariesCountAsInsideAndEdgesHaveNoInside)
{
    // The shift by 1 puts the circle and the box over x from 0 to 2, so a point test that ignored
    // the pose would fail. The coordinates are small whole numbers or halves, which makes the
    // boundary checks exact in float.
    ktTransform xf = Xf(1.0f, 0.0f, 0.0f);
    ktCircleShape circle;
    circle.m_radius = 1.0f;
    EXPECT_TRUE(circle.TestPoint(xf, ktVec2(2.0f, 0.0f)));
    EXPECT_FALSE(circle.TestPoint(xf, ktVec2(2.001f, 0.0f)));

    ktPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    EXPECT_TRUE(box.TestPoint(xf, ktVec2(2.0f, 0.5f)));
    EXPECT_TRUE(box.TestPoint(xf, ktVec2(0.0f, -1.0f)));
    // Inside the skin but outside the core polygon.
    EXPECT_FALSE(box.TestPoint(xf, ktVec2(2.005f, 0.0f)));

    ktEdgeShape edge;
    edge.Set(ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f));
    // The point is the midpoint of the edge in world space, which runs from (0, 0) to (2, 0), and
    // it still does not count as contained.
    EXPECT_FALSE(edge.TestPoint(xf, ktVec2(1.0f, 0.0f)));
}

TEST(ShapeTestPoint, RandomPointsAgainstWindingAreas)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 50; ++trial)
    {
        ktPolygonShape p = Polygon(RandomPoints(rng, 8, 2.0f));
        ktTransform xf = Xf(3.0f * u(rng), 3.0f * u(rng), 3.0f * u(rng));
        std::vector<DVec2> world = ToWorld(xf, p.m_vertices, p.m_count);

        ktCircleShape circle;
        circle.m_radius = 1.0f + u(rng) * 0.5f;
        circle.m_p.Set(u(rng), u(rng));
        DVec2 centre = ToWorld(xf, circle.m_p);

        for (int k = 0; k < 100; ++k)
        {
            // Samples a square of half-width 4 around the body's origin. Polygon vertices lie at
            // most 2 * sqrt(2), about 2.83, from that origin and the circle reaches less than 3,
            // so both shapes fit in the square with room for outside points.
            ktVec2 q(xf.p.x + 4.0f * u(rng), xf.p.y + 4.0f * u(rng));
            DVec2 qd = ToD(q);
            // Within 1e-4 of the boundary the float test and the double reference may rightly
            // disagree, so such points are left out. The circle below gets the same margin.
            if (BoundaryDistance(qd, world) > 1e-4)
            {
                EXPECT_EQ(p.TestPoint(xf, q), InsideByAreas(qd, world));
            }
            double dc = Len(Sub(qd, centre)) - circle.m_radius;
            if (std::fabs(dc) > 1e-4)
            {
                EXPECT_EQ(circle.TestPoint(xf, q), dc < 0.0);
            }
        }
    }
}

// ------------------------------------------------------------------------------------- ray casts

namespace
{

// Points on the ray are p1 + t (p2 - p1), and a hit counts up to t = maxFraction. Fractions in the
// output refer to the full segment from p1 to p2, not to the part that maxFraction leaves.
ktRayCastInput Ray(ktVec2 p1, ktVec2 p2, float maxFraction = 1.0f)
{
    ktRayCastInput in;
    in.p1 = p1;
    in.p2 = p2;
    in.maxFraction = maxFraction;
    return in;
}

} // namespace

TEST(ShapeRayCast, EdgeCasesOfEachKind)
{
    ktTransform id = Xf(0.0f, 0.0f, 0.0f);
    ktRayCastOutput out;
    // A value that no hit can produce, so that a write by one of the three misses below would be
    // noticed.
    out.fraction = -7.0f;

    ktCircleShape circle;
    circle.m_radius = 1.0f;
    // Three ways to miss a circle: a start inside it, a ray of no length, and a limit that ends
    // the ray early. In the last one 0.3 of the 6 units reaches x = -1.2, short of the surface at
    // x = -1.
    EXPECT_FALSE(circle.RayCast(&out, Ray(ktVec2(0.2f, 0.0f), ktVec2(5.0f, 0.0f)), id, 0));
    EXPECT_FALSE(circle.RayCast(&out, Ray(ktVec2(3.0f, 0.0f), ktVec2(3.0f, 0.0f)), id, 0));
    EXPECT_FALSE(circle.RayCast(&out, Ray(ktVec2(-3.0f, 0.0f), ktVec2(3.0f, 0.0f), 0.3f), id, 0));
    EXPECT_EQ(out.fraction, -7.0f); // misses write nothing
    ASSERT_TRUE(circle.RayCast(&out, Ray(ktVec2(-3.0f, 0.0f), ktVec2(3.0f, 0.0f)), id, 0));
    // The surface is 2 units from the start of a ray 6 units long.
    EXPECT_NEAR(out.fraction, 2.0f / 6.0f, 1e-6f);
    ExpectVec(out.normal, -1.0f, 0.0f);

    ktPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    // The same kinds of miss for a polygon: a start inside, a ray parallel to the top side and one
    // unit above it, and the limit that stops at x = -1.2.
    EXPECT_FALSE(box.RayCast(&out, Ray(ktVec2(0.0f, 0.0f), ktVec2(5.0f, 0.0f)), id, 0));
    EXPECT_FALSE(box.RayCast(&out, Ray(ktVec2(-3.0f, 2.0f), ktVec2(3.0f, 2.0f)), id, 0));
    EXPECT_FALSE(box.RayCast(&out, Ray(ktVec2(-3.0f, 0.0f), ktVec2(3.0f, 0.0f), 0.3f), id, 0));

    ktEdgeShape edge;
    edge.Set(ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f));
    // An edge can be hit from both sides, and the normal faces the start of the ray: up for a ray
    // from above, down for the reversed ray below.
    ASSERT_TRUE(edge.RayCast(&out, Ray(ktVec2(0.5f, 2.0f), ktVec2(0.5f, -2.0f)), id, 0));
    EXPECT_NEAR(out.fraction, 0.5f, 1e-6f);
    ExpectVec(out.normal, 0.0f, 1.0f);
    ASSERT_TRUE(edge.RayCast(&out, Ray(ktVec2(0.5f, -2.0f), ktVec2(0.5f, 2.0f)), id, 0));
    ExpectVec(out.normal, 0.0f, -1.0f);
    // A ray running along the edge is parallel to it and counts as a miss although the two
    // overlap. The next ray crosses the edge's line at x = 2, beyond the end at x = 1.
    EXPECT_FALSE(edge.RayCast(&out, Ray(ktVec2(-3.0f, 0.0f), ktVec2(3.0f, 0.0f)), id, 0));
    EXPECT_FALSE(edge.RayCast(&out, Ray(ktVec2(2.0f, 1.0f), ktVec2(2.0f, -1.0f)), id, 0));

    // On a body turned by 90 degrees the edge lies along y and its normal turns with it.
    ktTransform turned = Xf(0.0f, 0.0f, 0.5f * kt_pi);
    ASSERT_TRUE(edge.RayCast(&out, Ray(ktVec2(2.0f, 0.5f), ktVec2(-2.0f, 0.5f)), turned, 0));
    EXPECT_NEAR(out.fraction, 0.5f, 1e-6f);
    ExpectVec(out.normal, 1.0f, 0.0f, 1e-6f);
}

// A short ray across the boundary hits every kind alike: rays much shorter than the shapes are what
// a query along a small step casts. Each crosses the point (1, 0) of a unit circle, a 2 x 2 box and
// a vertical edge at x = 1, halfway along.
TEST(ShapeRayCast, ShortRaysHitCirclesAsTheyHitPolygonsAndEdges)
{
    ktTransform id = Xf(0.0f, 0.0f, 0.0f);
    ktCircleShape circle;
    circle.m_radius = 1.0f;
    ktPolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    ktEdgeShape edge;
    edge.Set(ktVec2(1.0f, -1.0f), ktVec2(1.0f, 1.0f));
    // The order must match the names below, which label the failures by the same index.
    const ktShape* shapes[] = {&circle, &box, &edge};
    const char* names[] = {"circle", "box", "edge"};

    for (double length : {1e-2, 1e-3, 3e-4, 1e-4, 2e-5})
    {
        for (double angle : {0.0, 0.5, -1.0})
        {
            // The direction into the shapes, turned from -x by the angle.
            DVec2 dir = {-std::cos(angle), std::sin(angle)};
            // The ends lie half a length to either side of (1, 0). With length 1e-2 and angle 0
            // the direction is (-1, 0), which gives p1 = (1.005, 0) and p2 = (0.995, 0). The sums
            // are formed in double and rounded once, so the ends are as exact as float allows.
            ktVec2 p1(float(1.0 - 0.5 * length * dir.x), float(-0.5 * length * dir.y));
            ktVec2 p2(float(1.0 + 0.5 * length * dir.x), float(0.5 * length * dir.y));
            for (int k = 0; k < 3; ++k)
            {
                SCOPED_TRACE(testing::Message()
                             << names[k] << ", length " << length << ", angle " << angle);
                ktRayCastOutput out;
                ASSERT_TRUE(shapes[k]->RayCast(&out, Ray(p1, p2), id, 0));
                // The hit point is on the boundary, to the float rounding of the ray's ends.
                DVec2 hit = Add(ToD(p1), Scale(out.fraction, Sub(ToD(p2), ToD(p1))));
                EXPECT_NEAR(hit.x, 1.0, 1e-6);
                // The tolerance grows as the ray shrinks, because rounding an end by a fixed
                // amount shifts the fraction by that amount divided by the length: 1e-4 is allowed
                // at length 1e-2, but 0.05 at 2e-5.
                EXPECT_NEAR(out.fraction, 0.5, 1e-6 / length);
                EXPECT_NEAR(out.normal.x, 1.0f, 1e-3f);
                EXPECT_NEAR(out.normal.y, 0.0f, 1e-3f);
            }
        }
    }

    // A ray of no length hits nothing, on the boundary or off it.
    for (ktVec2 p : {ktVec2(1.0f, 0.0f), ktVec2(1.5f, 0.0f)})
    {
        for (int k = 0; k < 3; ++k)
        {
            ktRayCastOutput out;
            EXPECT_FALSE(shapes[k]->RayCast(&out, Ray(p, p), id, 0)) << names[k];
        }
    }
}

// Casts each random ray at a polygon, a circle and an edge under one pose, and predicts the result
// in double from the world geometry. Cases too close to call are skipped for the shape concerned,
// and the hit counters guard against skipping or missing too much.
TEST(ShapeRayCast, RandomRaysAgainstDirectIntersection)
{
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int polygonHits = 0, circleHits = 0, edgeHits = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        ktTransform xf = Xf(u(rng), u(rng), 3.0f * u(rng));
        // The limit varies between 0 and 1, so some rays cross a shape's line but end before it.
        ktRayCastInput in = Ray(ktVec2(4.0f * u(rng), 4.0f * u(rng)),
                                ktVec2(4.0f * u(rng), 4.0f * u(rng)), 0.5f + 0.5f * u(rng));
        DVec2 p1 = ToD(in.p1), p2 = ToD(in.p2);
        DVec2 d = Sub(p2, p1);
        // The references divide by the ray's length or its square, and a fraction along so short a
        // ray would be too coarse for the tolerances below.
        if (Len(d) < 1e-3)
        {
            continue;
        }
        ktRayCastOutput out;

        // Polygon: first crossing of an edge along the ray, for rays starting outside.
        ktPolygonShape poly = Polygon(RandomPoints(rng, 6, 1.5f));
        std::vector<DVec2> w = ToWorld(xf, poly.m_vertices, poly.m_count);
        // Stays at this huge value when no side is crossed, which also keeps the comparison with
        // maxFraction below from calling the case ambiguous.
        double best = 1e300;
        int bestEdge = -1;
        for (int k = 0; k < poly.m_count; ++k)
        {
            double t;
            if (SegmentCrossing(p1, p2, w[k], w[(k + 1) % w.size()], &t) && t < best)
            {
                best = t;
                bestEdge = k;
            }
        }
        bool startsOutside = !InsideByAreas(p1, w);
        bool expectHit = startsOutside && bestEdge >= 0 && best <= in.maxFraction;
        // Two cases are too close to call: a start almost on the boundary, where inside and
        // outside may swap, and a crossing almost at the limit, where hit and miss may swap.
        bool ambiguous = BoundaryDistance(p1, w) < 1e-4 || std::fabs(best - in.maxFraction) < 1e-4;
        if (!ambiguous)
        {
            bool hit = poly.RayCast(&out, in, xf, 0);
            ASSERT_EQ(hit, expectHit) << "trial " << trial;
            if (hit)
            {
                ++polygonHits;
                EXPECT_NEAR(out.fraction, best, 1e-4);
                DVec2 hitPoint = Add(p1, Scale(out.fraction, d));
                EXPECT_LT(BoundaryDistance(hitPoint, w), 1e-4);
                // The normal is the hit edge's outward normal unless a corner was hit.
                DVec2 e = Sub(w[(bestEdge + 1) % w.size()], w[bestEdge]);
                // Turning a counter-clockwise edge to its right gives the outward normal: a bottom
                // side e = (1, 0) gives (0, -1).
                DVec2 n = Scale(1.0 / Len(e), DVec2{e.y, -e.x});
                double toCorner = std::min(Len(Sub(hitPoint, w[bestEdge])),
                                           Len(Sub(hitPoint, w[(bestEdge + 1) % w.size()])));
                // Near a corner rounding may decide which of the two adjoining sides is reported,
                // and either normal is right there.
                if (toCorner > 1e-3)
                {
                    EXPECT_NEAR(out.normal.x, n.x, 1e-4);
                    EXPECT_NEAR(out.normal.y, n.y, 1e-4);
                }
            }
        }

        // Circle: closest approach of the line to the centre.
        ktCircleShape circle;
        circle.m_radius = 0.3f + 0.25f * (u(rng) + 1.0f);
        circle.m_p.Set(u(rng), u(rng));
        DVec2 c = ToWorld(xf, circle.m_p);
        double r = circle.m_radius;
        // The fraction at which the ray's line comes closest to the centre. It may lie outside 0
        // to 1, as the line extends beyond the ray.
        double tc = Dot(Sub(c, p1), d) / Dot(d, d);
        DVec2 closest = Add(p1, Scale(tc, d));
        // By Pythagoras this is the squared half-length of the chord that the circle cuts from the
        // line; a negative value means that the line passes the circle by.
        double h2 = r * r - Dot(Sub(closest, c), Sub(closest, c));
        bool inside = Len(Sub(p1, c)) < r;
        // Steps back from the closest point by half the chord, converted to a fraction. For a unit
        // circle at the origin and a ray from (-3, 0) to (3, 0), tc is 0.5, h2 is 1 and the entry
        // is at 0.5 - 1/6 = 1/3. The -1 marks a line that misses.
        double tHit = h2 >= 0.0 ? tc - std::sqrt(h2) / Len(d) : -1.0;
        // A negative entry fraction with the start outside means that the circle lies behind the
        // ray.
        bool expectCircle = h2 >= 0.0 && !inside && tHit >= 0.0 && tHit <= in.maxFraction;
        // Leaves out starts almost on the circle, entries almost at the limit and near-tangent
        // rays, where h2 is close to zero and its sign decides between hit and miss.
        if (std::fabs(Len(Sub(p1, c)) - r) > 1e-4 && std::fabs(tHit - in.maxFraction) > 1e-4 &&
            std::fabs(h2) > 1e-4)
        {
            bool hit = circle.RayCast(&out, in, xf, 0);
            ASSERT_EQ(hit, expectCircle) << "trial " << trial;
            if (hit)
            {
                ++circleHits;
                EXPECT_NEAR(out.fraction, tHit, 1e-4);
                DVec2 n = Scale(1.0 / r, Sub(Add(p1, Scale(tHit, d)), c));
                EXPECT_NEAR(out.normal.x, n.x, 1e-3);
                EXPECT_NEAR(out.normal.y, n.y, 1e-3);
            }
        }

        // Edge: segment crossing, normal facing the start.
        ktEdgeShape edge;
        edge.Set(ktVec2(u(rng), u(rng)), ktVec2(u(rng), u(rng)));
        DVec2 a = ToWorld(xf, edge.m_vertex1), b = ToWorld(xf, edge.m_vertex2);
        double t;
        // The order matters: t is written just when there is a crossing, and the short circuit
        // keeps the comparison from reading it otherwise.
        bool crosses = SegmentCrossing(p1, p2, a, b, &t) && t <= in.maxFraction;
        DVec2 e = Sub(b, a);
        double tEnd = 0.0;
        // Covers a ray passing close to either end of the edge and a crossing close to the limit.
        // The crossing is computed again into a variable of its own, which leaves t as it was.
        bool nearEnd =
            PointSegmentDistance(a, p1, p2) < 1e-4 || PointSegmentDistance(b, p1, p2) < 1e-4 ||
            (SegmentCrossing(p1, p2, a, b, &tEnd) && std::fabs(tEnd - in.maxFraction) < 1e-4);
        // The cross product is small when the two are almost parallel or one is very short, and
        // the crossing fraction, which is divided by it, then becomes unreliable.
        if (!nearEnd && std::fabs(Cross(d, e)) > 1e-3)
        {
            bool hit = edge.RayCast(&out, in, xf, 0);
            ASSERT_EQ(hit, crosses) << "trial " << trial;
            if (hit)
            {
                ++edgeHits;
                // Reading t is valid here because the assertion above tied the hit to a crossing.
                EXPECT_NEAR(out.fraction, t, 1e-4);
                DVec2 n = Scale(1.0 / Len(e), DVec2{e.y, -e.x});
                // An edge has no outer side, so the reference normal is flipped when the start
                // lies behind it.
                if (Dot(n, Sub(p1, a)) < 0.0)
                {
                    n = Scale(-1.0, n);
                }
                EXPECT_NEAR(out.normal.x, n.x, 1e-5);
                EXPECT_NEAR(out.normal.y, n.y, 1e-5);
            }
        }
    }
    // The random rays must exercise hits as well as misses.
    EXPECT_GT(polygonHits, 200);
    EXPECT_GT(circleHits, 200);
    EXPECT_GT(edgeHits, 100);
}

// ---------------------------------------------------------------------------------------- clones

TEST(ShapeClone, ClonesCopyEveryFieldIntoTheBlockAllocator)
{
    ktBlockAllocator allocator;

    ktPolygonShape poly = Polygon({ktVec2(0, 0), ktVec2(2, 0), ktVec2(2, 1), ktVec2(0, 3)});
    // Set before cloning to a value other than the constructor's 0.01, so a clone that was merely
    // built afresh from the same points would fail. The circle and edge below also carry values
    // that differ from a new shape's.
    poly.m_radius = 0.25f;
    ktShape* copy = poly.Clone(&allocator);
    ASSERT_EQ(copy->GetType(), ktShape::e_polygon);
    const ktPolygonShape* pc = static_cast<const ktPolygonShape*>(copy);
    EXPECT_EQ(pc->m_radius, 0.25f);
    EXPECT_EQ(pc->m_count, poly.m_count);
    EXPECT_EQ(pc->m_centroid, poly.m_centroid);
    for (int i = 0; i < poly.m_count; ++i)
    {
        EXPECT_EQ(pc->m_vertices[i], poly.m_vertices[i]);
        EXPECT_EQ(pc->m_normals[i], poly.m_normals[i]);
    }
    // The clone's memory belongs to the allocator, so it cannot be deleted. Its destructor is
    // called explicitly, and then the block is handed back with the size of the concrete class,
    // not of ktShape. After that copy dangles until the next Clone assigns it.
    copy->~ktShape();
    allocator.Free(copy, sizeof(ktPolygonShape));

    ktCircleShape circle;
    circle.m_radius = 2.0f;
    circle.m_p.Set(1.0f, 3.0f);
    copy = circle.Clone(&allocator);
    ASSERT_EQ(copy->GetType(), ktShape::e_circle);
    EXPECT_EQ(copy->m_radius, 2.0f);
    EXPECT_EQ(static_cast<const ktCircleShape*>(copy)->m_p, ktVec2(1.0f, 3.0f));
    copy->~ktShape();
    allocator.Free(copy, sizeof(ktCircleShape));

    ktEdgeShape edge;
    edge.Set(ktVec2(1.0f, 2.0f), ktVec2(3.0f, 4.0f));
    // The ghost has to be given after Set, which clears both flags. Just one ghost is raised, so a
    // clone that mixed up the two flags would be caught.
    edge.m_vertex3.Set(5.0f, 6.0f);
    edge.m_hasVertex3 = true;
    copy = edge.Clone(&allocator);
    const ktEdgeShape* ec = static_cast<const ktEdgeShape*>(copy);
    ASSERT_EQ(copy->GetType(), ktShape::e_edge);
    EXPECT_EQ(ec->m_vertex1, edge.m_vertex1);
    EXPECT_EQ(ec->m_vertex2, edge.m_vertex2);
    EXPECT_EQ(ec->m_vertex3, edge.m_vertex3);
    EXPECT_TRUE(ec->m_hasVertex3);
    EXPECT_FALSE(ec->m_hasVertex0);
    copy->~ktShape();
    allocator.Free(copy, sizeof(ktEdgeShape));
}
