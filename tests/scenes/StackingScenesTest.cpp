// The stacking and material scenes: each shows what it exists to show, checked against geometry and
// ballistics rather than against itself.
#include "SceneHarness.h"

#include "scenes/VerticalStack.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{

/// The dynamic bodies ordered by their x at the start.
std::vector<ktBody*> ByStartX(SceneHarness& h)
{
    std::vector<ktBody*> bodies = h.Bodies(kt_dynamicBody);
    std::sort(bodies.begin(), bodies.end(),
              [](const ktBody* a, const ktBody* b)
              { return a->GetPosition().x < b->GetPosition().x; });
    return bodies;
}

float Radius(const ktBody* body)
{
    return body->GetFixtureList()->GetShape()->m_radius;
}

/// The lowest point of the body's fixtures (their exact boxes, skin included).
float Bottom(const ktBody* body)
{
    float bottom = kt_maxFloat;
    for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        ktAABB box;
        f->GetShape()->ComputeAABB(&box, body->GetTransform(), 0);
        bottom = std::min(bottom, box.lowerBound.y);
    }
    return bottom;
}

/// No two balls overlap by more than the solver's tolerance.
void ExpectApart(const std::vector<ktBody*>& balls)
{
    for (size_t i = 0; i < balls.size(); ++i)
    {
        for (size_t j = i + 1; j < balls.size(); ++j)
        {
            float d = (balls[i]->GetPosition() - balls[j]->GetPosition()).Length();
            EXPECT_GT(d, Radius(balls[i]) + Radius(balls[j]) - 4.0f * kt_linearSlop)
                << "balls " << i << " and " << j;
        }
    }
}

TEST(VaryingRestitution, BouncesHigherTheMoreRestitution)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Varying Restitution"));
    std::vector<ktBody*> balls = ByStartX(h); // restitution 0, 0.1, 0.3, 0.5, 0.75, 0.9, 1
    const float restitution[7] = {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 0.9f, 1.0f};
    ASSERT_EQ(balls.size(), 7u);

    // The highest point of each ball after its first impact, which is the first step in which
    // its vertical velocity grows: gravity alone only ever lowers it.
    std::vector<bool> bounced(7, false);
    std::vector<float> peak(7, 0.0f);
    for (int frame = 0; frame < 600; ++frame)
    {
        std::vector<float> vy;
        for (const ktBody* ball : balls)
        {
            vy.push_back(ball->GetLinearVelocity().y);
        }
        ASSERT_TRUE(h.Step(1));
        for (int i = 0; i < 7; ++i)
        {
            bounced[i] = bounced[i] || balls[i]->GetLinearVelocity().y > vy[i];
            if (bounced[i])
            {
                peak[i] = std::max(peak[i], balls[i]->GetPosition().y);
            }
        }
    }

    // Ballistics: the centre falls 19 units to the impact, leaves at restitution times the impact
    // speed and so climbs 19 r^2 above its resting height of 1.
    for (int i = 0; i < 7; ++i)
    {
        ASSERT_TRUE(bounced[i]) << "ball " << i;
        float expected = 1.0f + 19.0f * restitution[i] * restitution[i];
        EXPECT_NEAR(peak[i], expected, 0.25f) << "restitution " << restitution[i];
        if (i > 0)
        {
            EXPECT_GT(peak[i], peak[i - 1]) << "restitution " << restitution[i];
        }
    }
    EXPECT_LT(peak[0], 1.05f);
}

TEST(VerticalStack, StandsUntilTheBulletKnocksItOver)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Vertical Stack"));
    VerticalStack* scene = static_cast<VerticalStack*>(h.GetTest());
    const float columnX[VerticalStack::e_columnCount] = {0.0f, -10.0f, -5.0f, 5.0f, 10.0f};

    ASSERT_TRUE(h.Step(300));
    for (int j = 0; j < VerticalStack::e_columnCount; ++j)
    {
        for (int i = 0; i < VerticalStack::e_rowCount; ++i)
        {
            const ktBody* box = scene->m_bodies[j * VerticalStack::e_rowCount + i];
            EXPECT_NEAR(box->GetPosition().x, columnX[j], 0.1f) << "column " << j << " row " << i;
            EXPECT_NEAR(box->GetAngle(), 0.0f, 0.05f) << "column " << j << " row " << i;
            // Settled boxes touch: a unit box per row, with the skins between them.
            EXPECT_NEAR(box->GetPosition().y, 0.5f + i * 1.0f, 0.05f + 0.02f * i)
                << "column " << j << " row " << i;
        }
    }

    // The second bullet replaces the first.
    const int bodyCount = h.GetWorld()->GetBodyCount();
    h.Press(',');
    h.Press(',');
    ASSERT_NE(scene->m_bullet, nullptr);
    EXPECT_EQ(h.GetWorld()->GetBodyCount(), bodyCount + 1);
    int bullets = 0;
    for (const ktBody* b = h.GetWorld()->GetBodyList(); b; b = b->GetNext())
    {
        bullets += b->IsBullet() ? 1 : 0;
    }
    EXPECT_EQ(bullets, 1);
    EXPECT_TRUE(scene->m_bullet->IsBullet());
    EXPECT_EQ(scene->m_bullet->GetLinearVelocity().x, 400.0f);

    // From (-31, 5) at 400 units per second it meets the column at x = -10 first.
    ASSERT_TRUE(h.Step(120));
    float moved = 0.0f;
    for (int i = 0; i < VerticalStack::e_rowCount; ++i)
    {
        const ktBody* box = scene->m_bodies[1 * VerticalStack::e_rowCount + i];
        moved = std::max(moved, std::fabs(box->GetPosition().x - columnX[1]));
    }
    EXPECT_GT(moved, 1.0f);
}

TEST(SphereStack, ThrownBallsLandWithoutSinking)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("SphereStack"));
    std::vector<ktBody*> balls = h.Bodies(kt_dynamicBody);
    ASSERT_EQ(balls.size(), 10u);
    for (const ktBody* ball : balls)
    {
        EXPECT_EQ(ball->GetLinearVelocity().x, 0.0f);
        EXPECT_EQ(ball->GetLinearVelocity().y, -50.0f);
    }

    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        for (const ktBody* ball : balls)
        {
            ASSERT_GT(ball->GetPosition().y, 1.0f - 4.0f * kt_linearSlop) << "frame " << frame;
        }
    }
    ExpectApart(balls);
}

TEST(Confined, BallsStayInsideTheWallsWithoutGravity)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Confined"));
    EXPECT_TRUE(h.Bodies(kt_dynamicBody).empty());
    EXPECT_EQ(h.GetWorld()->GetGravity().x, 0.0f);
    EXPECT_EQ(h.GetWorld()->GetGravity().y, 0.0f);

    for (int i = 0; i < 6; ++i)
    {
        h.Press('c');
        ASSERT_TRUE(h.Step(20));
    }
    std::vector<ktBody*> balls = h.Bodies(kt_dynamicBody);
    ASSERT_EQ(balls.size(), 6u);

    // Created on top of each other, they push apart and spread through the box.
    const float slack = 4.0f * kt_linearSlop;
    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        for (const ktBody* ball : balls)
        {
            const ktVec2 p = ball->GetPosition();
            ASSERT_GT(p.x, -8.0f - slack);
            ASSERT_LT(p.x, 8.0f + slack);
            ASSERT_GT(p.y, 2.0f - slack);
            ASSERT_LT(p.y, 18.0f + slack);
        }
    }
    ExpectApart(balls);
    float spread = 0.0f;
    for (const ktBody* ball : balls)
    {
        spread = std::max(spread, (ball->GetPosition() - ktVec2(0.0f, 3.0f)).Length());
    }
    EXPECT_GT(spread, 4.0f);
}

TEST(Pyramid, StillStandsAfterTenSeconds)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Pyramid"));
    std::vector<ktBody*> boxes = h.Bodies(kt_dynamicBody);
    ASSERT_EQ(boxes.size(), 210u);
    std::map<const ktBody*, ktVec2> start;
    for (const ktBody* box : boxes)
    {
        start[box] = box->GetPosition();
    }

    ASSERT_TRUE(h.Step(600));

    // Every box sits where it was dropped, on the row below: row r (spawned at 0.75 + 1.25 r)
    // rests at 0.5 + r with the skins between the rows.
    for (const ktBody* box : boxes)
    {
        const ktVec2 p0 = start[box];
        const float row = std::round((p0.y - 0.75f) / 1.25f);
        EXPECT_NEAR(box->GetPosition().x, p0.x, 0.1f) << "row " << row;
        EXPECT_NEAR(box->GetPosition().y, 0.5f + row, 0.05f + 0.02f * row) << "row " << row;
        EXPECT_NEAR(box->GetAngle(), 0.0f, 0.05f) << "row " << row;
    }
}

TEST(CompoundShapes, MassFollowsTheFixturesAndEverythingLands)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Compound Shapes"));

    struct Kind
    {
        float mass;
        ktVec2 localCenter;
        int count;
    };
    // Closed forms: circle pair, only the first circle (density 2) weighs; cross of two 0.5 x 1
    // boxes; two triangles of area 1/2 mirrored about x = 0; basket of a 3 x 0.3 box and two
    // 0.3 x 5.4 walls centred 2.35 up.
    const float wallArea = 0.3f * 5.4f;
    const float bottomArea = 3.0f * 0.3f;
    std::map<std::string, Kind> kinds = {
        {"circles", {2.0f * kt_pi * 0.25f, ktVec2(-0.5f, 0.5f), 0}},
        {"cross", {2.0f, ktVec2(0.0f, -0.25f), 0}},
        {"triangles", {2.0f, ktVec2(0.0f, (1.7888083f + 1.118034f) / 3.0f), 0}},
        {"basket",
         {4.0f * (bottomArea + 2.0f * wallArea),
          ktVec2(0.0f, 2.0f * wallArea * 2.35f / (bottomArea + 2.0f * wallArea)), 0}},
    };

    std::vector<ktBody*> bodies = h.Bodies(kt_dynamicBody);
    ASSERT_EQ(bodies.size(), 31u);
    for (const ktBody* body : bodies)
    {
        int fixtures = 0;
        int vertices = 0;
        bool circles = false;
        for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
        {
            ++fixtures;
            circles = f->GetType() == ktShape::e_circle;
            if (f->GetType() == ktShape::e_polygon)
            {
                vertices = static_cast<const ktPolygonShape*>(f->GetShape())->m_count;
            }
        }
        const char* name = fixtures == 3   ? "basket"
                           : circles       ? "circles"
                           : vertices == 3 ? "triangles"
                                           : "cross";
        Kind& kind = kinds[name];
        ++kind.count;
        EXPECT_NEAR(body->GetMass(), kind.mass, 1e-4f * kind.mass) << name;
        EXPECT_NEAR(body->GetLocalCenter().x, kind.localCenter.x, 1e-4f) << name;
        EXPECT_NEAR(body->GetLocalCenter().y, kind.localCenter.y, 1e-4f) << name;
    }
    EXPECT_EQ(kinds["circles"].count, 10);
    EXPECT_EQ(kinds["cross"].count, 10);
    EXPECT_EQ(kinds["triangles"].count, 10);
    EXPECT_EQ(kinds["basket"].count, 1);

    ASSERT_TRUE(h.Step(600));
    for (const ktBody* body : bodies)
    {
        EXPECT_GT(Bottom(body), -4.0f * kt_linearSlop);
        if (body->GetFixtureList()->GetNext()->GetNext() != nullptr)
        {
            EXPECT_NEAR(body->GetAngle(), 0.0f, 0.35f) << "the basket stays upright";
        }
    }
}

TEST(VaryingFriction, SlipperyBoxesSlideFarther)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load("Varying Friction"));
    std::vector<ktBody*> boxes = ByStartX(h); // friction 0.75, 0.5, 0.35, 0.1, 0
    ASSERT_EQ(boxes.size(), 5u);

    // The distance each box travels along its way, and the lowest it gets.
    std::vector<float> path(5, 0.0f);
    std::vector<float> lowest(5, kt_maxFloat);
    for (int frame = 0; frame < 900; ++frame)
    {
        std::vector<ktVec2> before;
        for (const ktBody* box : boxes)
        {
            before.push_back(box->GetPosition());
        }
        ASSERT_TRUE(h.Step(1));
        for (int i = 0; i < 5; ++i)
        {
            path[i] += (boxes[i]->GetPosition() - before[i]).Length();
            lowest[i] = std::min(lowest[i], boxes[i]->GetPosition().y);
        }
    }

    // Against the ramps' own friction of 0.2 the contact friction is the geometric mean, and the
    // ramps slope by 0.25 rad (tan 0.25 = 0.255): the two grippiest boxes come to rest on the
    // first ramp, the frictionless one slides off every ramp down to the ground.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_GT(boxes[i]->GetPosition().y, 18.0f) << "box " << i;
        EXPECT_LT(boxes[i]->GetLinearVelocity().Length(), 0.01f) << "box " << i;
    }
    EXPECT_LT(lowest[4], 1.0f);
    for (int i = 1; i < 5; ++i)
    {
        EXPECT_GT(path[i], path[i - 1] + 1.0f) << "box " << i;
    }
}

} // namespace
