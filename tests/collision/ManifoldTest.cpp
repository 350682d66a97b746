// Manifold records: feature keys, world manifolds, point states and segment clipping.
#include "collision/ktManifold.h"

#include <gtest/gtest.h>

namespace
{

ktTransform Xf(float x, float y, float angle)
{
    ktTransform xf;
    xf.Set(ktVec2(x, y), angle);
    return xf;
}

ktContactID Id(int indexA, int indexB, int typeA, int typeB)
{
    ktContactID id;
    id.cf.indexA = uint8_t(indexA);
    id.cf.indexB = uint8_t(indexB);
    id.cf.typeA = uint8_t(typeA);
    id.cf.typeB = uint8_t(typeB);
    return id;
}

ktManifold WithKeys(std::initializer_list<uint32_t> keys)
{
    ktManifold m;
    m.pointCount = 0;
    for (uint32_t k : keys)
    {
        m.points[m.pointCount++].id.key = k;
    }
    return m;
}

} // namespace

TEST(ContactID, KeyIsTheFeatureBytesLittleEndian)
{
    EXPECT_EQ(sizeof(ktContactID), 4u);
    EXPECT_EQ(Id(1, 2, 0, 1).key, 0x01000201u);
    EXPECT_EQ(Id(0, 0, 0, 0).key, 0u);
}

TEST(WorldManifold, CirclesUseTheCentreLineAndDefaultToUnitX)
{
    ktManifold m;
    m.type = ktManifold::e_circles;
    m.pointCount = 1;
    m.localPoint.Set(1.0f, 0.0f);
    m.points[0].localPoint.Set(0.0f, 0.0f);

    // A's centre at (1, 0) rotated by 90 degrees about (0, 0) lands at (0, 1); B's at (0, 4).
    ktWorldManifold wm;
    wm.Initialize(&m, Xf(0.0f, 0.0f, 0.5f * kt_pi), 1.0f, Xf(0.0f, 4.0f, 0.0f), 0.5f);
    EXPECT_NEAR(wm.normal.x, 0.0f, 1e-6f);
    EXPECT_NEAR(wm.normal.y, 1.0f, 1e-6f);
    // Surfaces at y = 2 and y = 3.5: midway 2.75.
    EXPECT_NEAR(wm.points[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(wm.points[0].y, 2.75f, 1e-6f);

    m.localPoint.Set(0.0f, 0.0f);
    wm.Initialize(&m, Xf(2.0f, 2.0f, 0.0f), 1.0f, Xf(2.0f, 2.0f, 1.0f), 1.0f);
    EXPECT_EQ(wm.normal, ktVec2(1.0f, 0.0f));
}

TEST(WorldManifold, FacePointsLieMidwayBetweenTheSurfaces)
{
    // A's reference face: the line y = 1 in A's frame, A turned by 90 degrees: world x = -1,
    // normal (-1, 0).
    ktManifold m;
    m.type = ktManifold::e_faceA;
    m.pointCount = 2;
    m.localNormal.Set(0.0f, 1.0f);
    m.localPoint.Set(0.0f, 1.0f);
    m.points[0].localPoint.Set(0.0f, 0.0f); // B's origin: world (-1, 0), on the face
    m.points[1].localPoint.Set(0.5f, 0.0f); // world (-1.5, 0): 0.5 beyond the face

    ktWorldManifold wm;
    wm.Initialize(&m, Xf(0.0f, 0.0f, 0.5f * kt_pi), 0.01f, Xf(-1.0f, 0.0f, kt_pi), 0.01f);
    EXPECT_NEAR(wm.normal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(wm.normal.y, 0.0f, 1e-6f);
    // On the face the two skins cancel.
    EXPECT_NEAR(wm.points[0].x, -1.0f, 1e-6f);
    EXPECT_NEAR(wm.points[0].y, 0.0f, 1e-6f);
    // Otherwise midway between A's skin surface (x = -1.01) and B's (x = -1.5 + 0.01).
    EXPECT_NEAR(wm.points[1].x, 0.5f * (-1.01f - 1.49f), 1e-6f);

    // The same contact described from B's side has the normal reversed.
    ktManifold mb = m;
    mb.type = ktManifold::e_faceB;
    mb.pointCount = 1;
    ktWorldManifold wb;
    wb.Initialize(&mb, Xf(-1.0f, 0.0f, kt_pi), 0.01f, Xf(0.0f, 0.0f, 0.5f * kt_pi), 0.01f);
    EXPECT_NEAR(wb.normal.x, 1.0f, 1e-6f);
    EXPECT_NEAR(wb.normal.y, 0.0f, 1e-6f);
    EXPECT_NEAR(wb.points[0].x, -1.0f, 1e-6f);
}

TEST(WorldManifold, EmptyManifoldWritesNothing)
{
    ktManifold m;
    m.type = ktManifold::e_circles;
    m.pointCount = 0;
    ktWorldManifold wm;
    wm.normal.Set(7.0f, 7.0f);
    wm.points[0].Set(7.0f, 7.0f);
    wm.Initialize(&m, Xf(0, 0, 0), 1.0f, Xf(1, 0, 0), 1.0f);
    EXPECT_EQ(wm.normal, ktVec2(7.0f, 7.0f));
    EXPECT_EQ(wm.points[0], ktVec2(7.0f, 7.0f));
}

TEST(PointStates, ClassifyByKey)
{
    struct Case
    {
        ktManifold m1, m2;
        ktPointState s1[2], s2[2];
    };
    const Case cases[] = {
        {WithKeys({5, 7}),
         WithKeys({7, 9}),
         {kt_removeState, kt_persistState},
         {kt_persistState, kt_addState}},
        {WithKeys({}), WithKeys({3}), {kt_nullState, kt_nullState}, {kt_addState, kt_nullState}},
        {WithKeys({4}), WithKeys({}), {kt_removeState, kt_nullState}, {kt_nullState, kt_nullState}},
        {WithKeys({1, 2}),
         WithKeys({2, 1}),
         {kt_persistState, kt_persistState},
         {kt_persistState, kt_persistState}},
    };
    for (const Case& c : cases)
    {
        ktPointState s1[2] = {kt_addState, kt_addState};
        ktPointState s2[2] = {kt_removeState, kt_removeState};
        ktGetPointStates(s1, s2, &c.m1, &c.m2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(s1[i], c.s1[i]);
            EXPECT_EQ(s2[i], c.s2[i]);
        }
    }
}

TEST(ClipSegmentToLine, KeepsBehindVerticesAndCutsCrossings)
{
    ktClipVertex in[2];
    in[0].v.Set(0.0f, 0.0f);
    in[0].id = Id(1, 2, ktContactFeature::e_face, ktContactFeature::e_vertex);
    in[1].v.Set(4.0f, 2.0f);
    in[1].id = Id(1, 3, ktContactFeature::e_face, ktContactFeature::e_vertex);
    ktVec2 normal(1.0f, 0.0f);
    ktClipVertex out[2];

    // Line x = -1: both in front.
    EXPECT_EQ(ktClipSegmentToLine(out, in, normal, -1.0f, 5), 0);

    // Line x = 4: both behind (one on the line), unchanged.
    ASSERT_EQ(ktClipSegmentToLine(out, in, normal, 4.0f, 5), 2);
    EXPECT_EQ(out[0].v, in[0].v);
    EXPECT_EQ(out[1].v, in[1].v);
    EXPECT_EQ(out[0].id.key, in[0].id.key);
    EXPECT_EQ(out[1].id.key, in[1].id.key);

    // Line x = 1: the behind vertex, then the crossing (1, 0.5) with the rewritten id.
    ASSERT_EQ(ktClipSegmentToLine(out, in, normal, 1.0f, 5), 2);
    EXPECT_EQ(out[0].v, in[0].v);
    EXPECT_EQ(out[0].id.key, in[0].id.key);
    EXPECT_NEAR(out[1].v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(out[1].v.y, 0.5f, 1e-6f);
    EXPECT_EQ(out[1].id.key, Id(5, 2, ktContactFeature::e_vertex, ktContactFeature::e_face).key);

    // Reversed normal: the other end survives, and the crossing comes after it.
    ASSERT_EQ(ktClipSegmentToLine(out, in, -normal, -1.0f, 6), 2);
    EXPECT_EQ(out[0].v, in[1].v);
    EXPECT_NEAR(out[1].v.y, 0.5f, 1e-6f);
    EXPECT_EQ(out[1].id.cf.indexA, 6);
    EXPECT_EQ(out[1].id.cf.indexB, 2);
}
