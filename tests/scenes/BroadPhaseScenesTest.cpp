// The broad-phase and edge scenes: what each is built to show is checked: the tiled ground's
// fixture and proxy counts and its tree's height against the balanced minimum, the character driven
// left at constant speed, the ghost vertices of the edge path, and the ball cloud hit by the bullet
// box.
#include "SceneHarness.h"

#include "scenes/AddPair.h"
#include "scenes/CharacterCollision.h"
#include "scenes/EdgeTest.h"
#include "scenes/Tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

TEST(TilesScene, CountsEveryFixtureAndKeepsTheTreeNearTheBalancedHeight)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Tiles"));
    const Tiles* scene = dynamic_cast<Tiles*>(h.GetTest());
    ASSERT_NE(scene, nullptr);

    // 10 rows of 200 tiles and a pyramid of 20 + 19 + ... + 1 boxes.
    EXPECT_EQ(scene->m_fixtureCount, 2000 + 210);
    EXPECT_EQ(h.GetWorld()->GetProxyCount(), 2210);
    EXPECT_EQ(h.GetWorld()->GetBodyCount(), 1 + 1 + 210);
    EXPECT_GE(scene->m_createTime, 0.0f);

    // The printed minimum is ceil(log2(2n - 1)): 13 for the 4419 nodes of 2210 leaves. A binary
    // tree over 2210 leaves cannot be lower than ceil(log2(2210)) = 12, and the incremental tree
    // stays within a few levels of the minimum while the pyramid settles.
    EXPECT_EQ(Tiles::MinimumTreeHeight(2210), 13);
    h.GetSettings().drawShapes = 0; // 2210 outlines a frame cost more than the simulation
    ASSERT_TRUE(h.Step(120));
    EXPECT_GE(h.GetWorld()->GetTreeHeight(), 12);
    EXPECT_LE(h.GetWorld()->GetTreeHeight(), 13 + 10);
}

TEST(CharacterCollisionScene, DrivesTheSmallBallLeftAtFiveUnitsPerSecond)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Character Collision"));
    const CharacterCollision* scene = dynamic_cast<CharacterCollision*>(h.GetTest());
    ASSERT_NE(scene, nullptr);
    ktBody* character = scene->m_character;
    ASSERT_EQ(character->GetType(), kt_dynamicBody);
    EXPECT_FALSE(character->IsSleepingAllowed());
    EXPECT_FALSE(character->IsFixedRotation());

    // Five non-rotating characters and the free ball; none may sleep.
    const std::vector<ktBody*> dynamic = h.Bodies(kt_dynamicBody);
    EXPECT_EQ(dynamic.size(), 5u);
    for (const ktBody* body : dynamic)
    {
        EXPECT_FALSE(body->IsSleepingAllowed());
        EXPECT_EQ(body->IsFixedRotation(), body != character);
    }

    // Falling freely at first, the ball keeps its x speed of exactly -5 through each step.
    ASSERT_TRUE(h.Step(1));
    const float x0 = character->GetPosition().x;
    ASSERT_TRUE(h.Step(3));
    EXPECT_NEAR(character->GetPosition().x - x0, -5.0f * 3.0f / 60.0f, 1e-4f);
    EXPECT_EQ(character->GetLinearVelocity().x, -5.0f);
    EXPECT_LT(character->GetLinearVelocity().y, 0.0f);

    // Later it rolls along the edge loop and the ground, still heading left.
    ASSERT_TRUE(h.Step(300));
    EXPECT_LT(character->GetPosition().x, x0 - 5.0f);
}

TEST(EdgeTestScene, InnerEdgesCarryBothGhostsAndTheEndsOnlyOne)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Edge Test"));

    const ktBody* ground = nullptr;
    for (const ktBody* b = h.GetWorld()->GetBodyList(); b; b = b->GetNext())
    {
        if (b->GetFixtureList() != nullptr && b->GetType() == kt_staticBody)
        {
            ground = b;
        }
    }
    ASSERT_NE(ground, nullptr);

    const ktVec2 points[7] = {ktVec2(-10.0f, 0.0f), ktVec2(-7.0f, -2.0f), ktVec2(-4.0f, 0.0f),
                              ktVec2(0.0f, 0.0f),   ktVec2(4.0f, 0.0f),   ktVec2(7.0f, 2.0f),
                              ktVec2(10.0f, 0.0f)};
    int count = 0;
    for (const ktFixture* f = ground->GetFixtureList(); f; f = f->GetNext(), ++count)
    {
        ASSERT_EQ(f->GetType(), ktShape::e_edge);
        const ktEdgeShape* edge = static_cast<const ktEdgeShape*>(f->GetShape());
        // Fixtures are listed newest first.
        const int i = 5 - count;
        EXPECT_EQ(edge->m_vertex1.x, points[i].x);
        EXPECT_EQ(edge->m_vertex2.x, points[i + 1].x);
        EXPECT_EQ(edge->m_hasVertex0, i > 0);
        EXPECT_EQ(edge->m_hasVertex3, i < 5);
        if (i > 0)
        {
            EXPECT_EQ(edge->m_vertex0.x, points[i - 1].x);
            EXPECT_EQ(edge->m_vertex0.y, points[i - 1].y);
        }
        if (i < 5)
        {
            EXPECT_EQ(edge->m_vertex3.x, points[i + 2].x);
            EXPECT_EQ(edge->m_vertex3.y, points[i + 2].y);
        }
    }
    EXPECT_EQ(count, 6);

    // The ball and the box come to rest on the flat middle of the path.
    ASSERT_TRUE(h.Step(300));
    for (const ktBody* body : h.Bodies(kt_dynamicBody))
    {
        EXPECT_NEAR(body->GetPosition().y, 0.5f, 0.05f);
    }
}

TEST(AddPairScene, BallsFloatInTheirBandUntilTheBulletBoxArrives)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Add Pair Stress Test"));
    EXPECT_EQ(h.GetWorld()->GetGravity().x, 0.0f);
    EXPECT_EQ(h.GetWorld()->GetGravity().y, 0.0f);

    const ktBody* box = nullptr;
    int balls = 0;
    for (const ktBody* body : h.Bodies(kt_dynamicBody))
    {
        if (body->IsBullet())
        {
            box = body;
            continue;
        }
        ++balls;
        EXPECT_GE(body->GetPosition().y, 4.0f);
        EXPECT_LE(body->GetPosition().y, 6.0f);
        EXPECT_GE(body->GetPosition().x, -6.0f);
        EXPECT_LE(body->GetPosition().x, 0.0f);
    }
    EXPECT_EQ(balls, 400);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLinearVelocity().x, 150.0f);

    // The box's leading face reaches the cloud after (40 - 1.5 - 6) / 150 s, about 13 frames.
    // Until then the balls only push their overlapping neighbours a little apart.
    for (int frame = 0; frame < 12; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        for (const ktBody* body : h.Bodies(kt_dynamicBody))
        {
            if (body != box)
            {
                EXPECT_NEAR(body->GetPosition().y, 5.0f, 1.0f + 0.2f);
            }
        }
    }

    // A quarter of a second later it has ploughed through them.
    ASSERT_TRUE(h.Step(18));
    EXPECT_GT(box->GetPosition().x, 0.0f);
    int moving = 0;
    for (const ktBody* body : h.Bodies(kt_dynamicBody))
    {
        const ktVec2 v = body->GetLinearVelocity();
        moving += body != box && v.x * v.x + v.y * v.y > 0.0f ? 1 : 0;
    }
    EXPECT_GT(moving, 50);
}

} // namespace
