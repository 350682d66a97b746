/*
 * Checks the box type's measures, union and containment, the overlap test and the ray cast against
 * values worked out by hand. The last two run from tables of cases, where a ray case gives its
 * expected fraction and normal only for a hit.
 */
#include "collision/ktAABB.h"

#include <gtest/gtest.h>

namespace
{
// The corners are stored as given, so callers pass the lower one first.
ktAABB Box(float x0, float y0, float x1, float y1)
{
    ktAABB b;
    b.lowerBound.Set(x0, y0);
    b.upperBound.Set(x1, y1);
    return b;
}
} // namespace

TEST(AABB, MeasuresCombinesAndContains)
{
    // This box is 4 wide and 2 high: extents are half sizes, (2, 1), and the perimeter is 2 * (4 +
    // 2) = 12.
    ktAABB a = Box(-1.0f, 0.0f, 3.0f, 2.0f);
    EXPECT_FLOAT_EQ(a.GetCenter().x, 1.0f);
    EXPECT_FLOAT_EQ(a.GetCenter().y, 1.0f);
    EXPECT_FLOAT_EQ(a.GetExtents().x, 2.0f);
    EXPECT_FLOAT_EQ(a.GetExtents().y, 1.0f);
    EXPECT_FLOAT_EQ(a.GetPerimeter(), 12.0f);
    EXPECT_TRUE(a.Contains(a));

    ktAABB b = Box(2.0f, -3.0f, 4.0f, 1.0f);
    ktAABB u;
    // The union spans (-1, -3) to (4, 2), taking its lower y and upper x from b.
    u.Combine(a, b);
    EXPECT_TRUE(u.Contains(a));
    EXPECT_TRUE(u.Contains(b));
    EXPECT_FLOAT_EQ(u.lowerBound.y, -3.0f);
    EXPECT_FLOAT_EQ(u.upperBound.x, 4.0f);
    EXPECT_FALSE(a.Contains(u));

    ktAABB c = a;
    c.Combine(b);
    EXPECT_EQ(c.lowerBound, u.lowerBound);
    EXPECT_EQ(c.upperBound, u.upperBound);
}

TEST(AABB, OverlapCountsSharedEdgesAndCorners)
{
    ktAABB a = Box(0, 0, 1, 1);
    struct Case
    {
        ktAABB b;
        bool overlap;
    };
    const Case cases[] = {
        {Box(0.5f, 0.5f, 2, 2), true},  {Box(1, 0, 2, 1), true}, // shared edge
        {Box(1, 1, 2, 2), true},                                 // shared corner
        {Box(1.0001f, 0, 2, 1), false}, {Box(0, -2, 1, -0.0001f), false},
        {Box(-5, -5, 5, 5), true}, // containing
    };
    for (const Case& c : cases)
    {
        // Overlap must not depend on the order of the arguments.
        EXPECT_EQ(ktTestOverlap(a, c.b), c.overlap);
        EXPECT_EQ(ktTestOverlap(c.b, a), c.overlap);
    }
}

TEST(AABB, RayCastSlabTest)
{
    ktAABB box = Box(1, -1, 3, 1);
    struct Case
    {
        ktVec2 p1, p2;
        float maxFraction;
        bool hit;
        float fraction;
        ktVec2 normal;
    };
    // Fractions are measured along p1 to p2: from x = -1 to 5 the left face at x = 1 is 2/6 of the
    // way, so a limit of 0.3 stops short of it. The diagonal crosses x = 1 at 1/4 but y = -1 only
    // at 1/3; the later crossing is where it enters, hence the bottom normal.
    const Case cases[] = {
        {{-1, 0}, {5, 0}, 1.0f, true, 2.0f / 6.0f, {-1, 0}}, // left face
        {{5, 0}, {-1, 0}, 1.0f, true, 2.0f / 6.0f, {1, 0}},  // right face
        {{2, 5}, {2, -5}, 1.0f, true, 0.4f, {0, 1}},         // top face
        {{-1, 2}, {5, 2}, 1.0f, false, 0, {0, 0}},           // parallel, outside the slab
        {{2, 0}, {5, 0}, 1.0f, false, 0, {0, 0}},            // starts inside
        {{-1, 0}, {5, 0}, 0.3f, false, 0, {0, 0}},           // beyond maxFraction
        {{-1, 0}, {-2, 0}, 1.0f, false, 0, {0, 0}},          // pointing away
        {{-1, 0}, {-1, 0}, 1.0f, false, 0, {0, 0}},          // zero length, outside
        {{0, -3}, {4, 3}, 1.0f, true, 1.0f / 3.0f, {0, -1}}, // diagonal through the bottom
    };
    for (const Case& c : cases)
    {
        ktRayCastInput in{c.p1, c.p2, c.maxFraction};
        ktRayCastOutput out;
        // A mismatch ends the test here, so out is read only after a reported hit.
        ASSERT_EQ(box.RayCast(&out, in), c.hit) << c.p1.x << "," << c.p1.y;
        if (c.hit)
        {
            EXPECT_NEAR(out.fraction, c.fraction, 1e-6f);
            EXPECT_EQ(out.normal, c.normal);
            // The hit point lies on the box boundary.
            ktVec2 p = c.p1 + out.fraction * (c.p2 - c.p1);
            // The box has centre (2, 0) and half size 1, so on its boundary the larger of the two
            // offsets is 1; the diagonal hits at (4/3, -1).
            EXPECT_NEAR(std::max(std::abs(p.x - 2.0f), std::abs(p.y)), 1.0f, 1e-5f);
        }
    }
}
