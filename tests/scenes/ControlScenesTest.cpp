// The body-control and continuous scenes: body types move as their kind should, fixtures come and
// go on a live body, fast bodies do not tunnel, and the statistics lines read as they should.
//
// Sections: helpers - body types - shape editing - overlays - statistics lines
// - bullet test - continuous test.
#include "CallbackControlTestUtil.h"
#include "SceneHarness.h"

#include "scenes/BodyTypes.h"
#include "scenes/BulletTest.h"
#include "scenes/ContinuousStatistics.h"
#include "scenes/ContinuousTest.h"
#include "scenes/ShapeEditing.h"

#include "dynamics/contacts/ktContact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------------------- helpers

/// The lowest world y of the body's polygon vertices.
float LowestY(const ktBody* body)
{
    float lowest = kt_maxFloat;
    for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        if (f->GetShape()->GetType() != ktShape::e_polygon)
        {
            continue;
        }
        const ktPolygonShape* polygon = static_cast<const ktPolygonShape*>(f->GetShape());
        for (int i = 0; i < polygon->m_count; ++i)
        {
            lowest = std::fmin(lowest, body->GetWorldPoint(polygon->m_vertices[i]).y);
        }
    }
    return lowest;
}

// How far a resting or just-stopped polygon may sink below the surface it lies on: a few times
// the linear slop, far less than the distance a fast body covers in one step.
constexpr float k_sinkTolerance = 0.05f;

/// The eight counters, in their declaration order.
struct Counters
{
    int gjkCalls, gjkIters, gjkMaxIters, toiCalls, toiIters, toiMaxIters, toiRootIters,
        toiMaxRootIters;
};

Counters ReadCounters()
{
    return {kt_gjkCalls, kt_gjkIters,    kt_gjkMaxIters,  kt_toiCalls,
            kt_toiIters, kt_toiMaxIters, kt_toiRootIters, kt_toiMaxRootIters};
}

void WriteCounters(const Counters& c)
{
    kt_gjkCalls = c.gjkCalls;
    kt_gjkIters = c.gjkIters;
    kt_gjkMaxIters = c.gjkMaxIters;
    kt_toiCalls = c.toiCalls;
    kt_toiIters = c.toiIters;
    kt_toiMaxIters = c.toiMaxIters;
    kt_toiRootIters = c.toiRootIters;
    kt_toiMaxRootIters = c.toiMaxRootIters;
}

// ------------------------------------------------------------------------------------ body types

TEST(BodyTypes, EachKeyGivesThePlatformItsKindAndItMovesAsThatKind)
{
    SceneHarness h;
    BodyTypes* scene = LoadScene<BodyTypes>(h, "Body Types");
    ASSERT_NE(scene, nullptr);
    ktBody* platform = scene->m_platform;
    ASSERT_TRUE(h.Step(60));

    // Kinematic: exactly its own velocity, whatever gravity and the joints would do, reversed
    // beyond x = -10 when moving left and beyond x = 10 when moving right.
    h.Press('k');
    ASSERT_EQ(platform->GetType(), kt_kinematicBody);
    EXPECT_EQ(platform->GetLinearVelocity().x, -3.0f);
    EXPECT_EQ(platform->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(platform->GetAngularVelocity(), 0.0f);
    int bounces = 0;
    for (int frame = 0; frame < 200; ++frame)
    {
        const ktVec2 p = platform->GetPosition();
        const float angle = platform->GetAngle();
        float vx = platform->GetLinearVelocity().x;
        if ((p.x < -10.0f && vx < 0.0f) || (p.x > 10.0f && vx > 0.0f))
        {
            vx = -vx;
            ++bounces;
        }
        ASSERT_TRUE(h.Step(1));
        EXPECT_NEAR(platform->GetPosition().x, p.x + k_dt * vx, 1e-4f) << "frame " << frame;
        EXPECT_EQ(platform->GetPosition().y, p.y);
        EXPECT_EQ(platform->GetAngle(), angle);
        EXPECT_EQ(platform->GetLinearVelocity().x, vx);
    }
    EXPECT_EQ(bounces, 1) << "one bounce at x = -10 on the way from -4 and back";
    EXPECT_GT(platform->GetPosition().x, -10.0f - 3.0f * k_dt);

    // Static: stopped and woken, and nothing moves it.
    h.Press('s');
    ASSERT_EQ(platform->GetType(), kt_staticBody);
    EXPECT_TRUE(platform->IsAwake());
    EXPECT_EQ(platform->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(platform->GetAngularVelocity(), 0.0f);
    const ktVec2 held = platform->GetPosition();
    ASSERT_TRUE(h.Step(60));
    EXPECT_EQ(platform->GetPosition().x, held.x);
    EXPECT_EQ(platform->GetPosition().y, held.y);
    EXPECT_EQ(platform->GetMass(), 0.0f);

    // Dynamic: it has mass again, the prismatic joint keeps it on its horizontal track, and a
    // push stronger than the motor's 1000 N slides it along.
    h.Press('d');
    ASSERT_EQ(platform->GetType(), kt_dynamicBody);
    EXPECT_GT(platform->GetMass(), 0.0f);
    ASSERT_TRUE(h.Step(60));
    EXPECT_NEAR(platform->GetPosition().y, held.y, 0.05f);
    EXPECT_NEAR(platform->GetAngle(), 0.0f, 0.02f);
    const float x0 = platform->GetPosition().x;
    for (int frame = 0; frame < 30; ++frame)
    {
        platform->ApplyForce(ktVec2(4000.0f, 0.0f), platform->GetWorldCenter());
        ASSERT_TRUE(h.Step(1));
    }
    EXPECT_GT(platform->GetPosition().x - x0, 0.2f);
    EXPECT_NEAR(platform->GetPosition().y, held.y, 0.05f);
}

// --------------------------------------------------------------------------------- shape editing

TEST(ShapeEditing, KeysAddRemoveAndSwitchTheSecondFixtureLive)
{
    SceneHarness h;
    ShapeEditing* scene = LoadScene<ShapeEditing>(h, "Shape Editing");
    ASSERT_NE(scene, nullptr);
    ktBody* body = scene->m_body;
    const float boxMass = 8.0f * 8.0f * 10.0f;
    const float circleMass = kt_pi * 3.0f * 3.0f * 10.0f;

    // Without a circle 'd' and 's' do nothing.
    h.Press('d');
    h.Press('s');
    EXPECT_EQ(FixtureCount(body), 1);
    EXPECT_FALSE(scene->m_sensor);

    // 'c' adds one circle below the box, however often it is pressed; the mass follows.
    h.Press('c');
    h.Press('c');
    ASSERT_EQ(FixtureCount(body), 2);
    ASSERT_NE(scene->m_fixture2, nullptr);
    EXPECT_NEAR(body->GetMass(), boxMass + circleMass, 1e-2f);
    EXPECT_TRUE(body->IsAwake());
    // Landed on the solid circle (which reaches 7 below the body's origin), the box stays up.
    ASSERT_TRUE(h.Step(60));
    EXPECT_NEAR(body->GetPosition().y, 7.0f, 0.1f);
    EXPECT_GT(LowestY(body), 2.5f);

    // As a sensor the circle no longer holds the body up: the box drops onto the ground.
    h.Press('s');
    EXPECT_TRUE(scene->m_sensor);
    EXPECT_TRUE(scene->m_fixture2->IsSensor());
    ASSERT_TRUE(h.Step(120));
    EXPECT_NEAR(LowestY(body), 0.0f, k_sinkTolerance);
    EXPECT_NEAR(body->GetPosition().y, 4.0f, 0.1f);

    // Solid again, then removed: the mass is the box's again.
    h.Press('s');
    EXPECT_FALSE(scene->m_sensor);
    EXPECT_FALSE(scene->m_fixture2->IsSensor());
    h.Press('d');
    EXPECT_EQ(FixtureCount(body), 1);
    EXPECT_EQ(scene->m_fixture2, nullptr);
    EXPECT_NEAR(body->GetMass(), boxMass, 1e-2f);
    EXPECT_TRUE(body->IsAwake());
    ASSERT_TRUE(h.Step(120));
}

TEST(ShapeEditing, TheSensorFlagRecordsTheLastToggleAndOutlivesTheCircle)
{
    SceneHarness h;
    ShapeEditing* scene = LoadScene<ShapeEditing>(h, "Shape Editing");
    ASSERT_NE(scene, nullptr);
    h.Press('c');
    h.Press('s');
    ASSERT_TRUE(scene->m_fixture2->IsSensor());

    // 'd' takes the sensor circle away but not the flag, and 's' without a circle leaves the flag
    // alone: the overlay still reads 1.
    h.Press('d');
    h.Press('s');
    EXPECT_TRUE(scene->m_sensor);
    ASSERT_TRUE(PausedTextFrame(h));
    EXPECT_TRUE(FrameShows(
        {k_pausedLine, "Press: (c) create a shape, (d) destroy a shape.", "sensor = 1"}));

    // A new circle starts solid; the next 's' inverts the flag and applies it, so the circle stays
    // solid once more and turns into a sensor at the press after.
    h.Press('c');
    ASSERT_NE(scene->m_fixture2, nullptr);
    EXPECT_FALSE(scene->m_fixture2->IsSensor());
    EXPECT_TRUE(scene->m_sensor);
    h.Press('s');
    EXPECT_FALSE(scene->m_sensor);
    EXPECT_FALSE(scene->m_fixture2->IsSensor());
    h.Press('s');
    EXPECT_TRUE(scene->m_sensor);
    EXPECT_TRUE(scene->m_fixture2->IsSensor());
}

// -------------------------------------------------------------------------------------- overlays

TEST(ControlScenes, OverlaysPrintTheirLinesAfterTheBaseLines)
{
    const Overlay overlays[] = {
        {"Body Types", "", {k_pausedLine, "Keys: (d) dynamic, (s) static, (k) kinematic"}},
        {"Shape Editing",
         "",
         {k_pausedLine, "Press: (c) create a shape, (d) destroy a shape.", "sensor = 0"}},
        {"Shape Editing",
         "cs",
         {k_pausedLine, "Press: (c) create a shape, (d) destroy a shape.", "sensor = 1"}},
    };
    for (const Overlay& overlay : overlays)
    {
        ExpectOverlay(overlay);
    }

    // The statistics block of the continuous scenes, after some shots (30 steps: no relaunch yet).
    for (const char* title : {"Bullet Test", "Continuous Test"})
    {
        SceneHarness h;
        ASSERT_TRUE(h.Load(title));
        ASSERT_TRUE(h.Step(30));
        ASSERT_TRUE(PausedTextFrame(h));
        char lines[3][k_statisticsLineSize];
        ASSERT_EQ(FormatContinuousStatistics(lines), 3) << title << ": both families were called";
        EXPECT_TRUE(FrameShows({k_pausedLine, lines[0], lines[1], lines[2]})) << title;
    }
}

// ----------------------------------------------------------------------------- statistics lines

TEST(ContinuousStatistics, LinesShowCallsAveragesAndMaximaAndOmitFamiliesNeverCalled)
{
    const Counters saved = ReadCounters();
    char lines[3][k_statisticsLineSize];

    WriteCounters({0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(FormatContinuousStatistics(lines), 0);

    WriteCounters({4, 10, 3, 0, 0, 0, 0, 0});
    ASSERT_EQ(FormatContinuousStatistics(lines), 1);
    EXPECT_STREQ(lines[0], "gjk calls = 4, ave gjk iters = 2.5, max gjk iters = 3");

    WriteCounters({0, 0, 0, 3, 7, 4, 20, 9});
    ASSERT_EQ(FormatContinuousStatistics(lines), 2);
    EXPECT_STREQ(lines[0], "toi calls = 3, ave toi iters = 2.3, max toi iters = 4");
    EXPECT_STREQ(lines[1], "ave toi root iters = 6.7, max toi root iters = 9");

    WriteCounters({1234, 12345, 17, 100, 1000, 20, 10, 2});
    ASSERT_EQ(FormatContinuousStatistics(lines), 3);
    EXPECT_STREQ(lines[0], "gjk calls = 1234, ave gjk iters = 10.0, max gjk iters = 17");
    EXPECT_STREQ(lines[1], "toi calls = 100, ave toi iters = 10.0, max toi iters = 20");
    EXPECT_STREQ(lines[2], "ave toi root iters = 0.1, max toi root iters = 2");

    // Drawn, each line takes 15 pixels of the overlay.
    SceneHarness h; // for the GL context
    DebugDraw draw;
    int textLine = 30;
    DrawContinuousStatistics(&draw, &textLine);
    EXPECT_EQ(textLine, 30 + 3 * 15);

    ResetContinuousStatistics();
    const Counters zero = ReadCounters();
    EXPECT_EQ(zero.gjkCalls + zero.gjkIters + zero.gjkMaxIters + zero.toiCalls + zero.toiIters +
                  zero.toiMaxIters + zero.toiRootIters + zero.toiMaxRootIters,
              0);
    WriteCounters(saved);
}

// ----------------------------------------------------------------------------------- bullet test

TEST(BulletTest, TheBulletNeverTunnelsAndEachLaunchRestartsTheCounters)
{
    SceneHarness h;
    BulletTest* scene = LoadScene<BulletTest>(h, "Bullet Test");
    ASSERT_NE(scene, nullptr);
    ktBody* bar = scene->m_body;
    ktBody* bullet = scene->m_bullet;

    int launches = 0;
    int shotsWithToi = 0;
    bool toiSinceLaunch = false;
    ktVec2 previous = bar->GetLocalPoint(bullet->GetPosition());
    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        const ktVec2 local = bar->GetLocalPoint(bullet->GetPosition());
        // Over the bar's middle the bullet cannot get from above it to below it but through it.
        const float inner = 2.0f - 0.25f;
        if (std::fabs(previous.x) < inner && std::fabs(local.x) < inner)
        {
            EXPECT_FALSE(previous.y > 0.0f && local.y < 0.0f) << "tunnelled at frame " << frame;
        }
        for (const ktBody* b : {bar, bullet})
        {
            if (std::fabs(b->GetPosition().x) < 9.0f)
            {
                EXPECT_GT(LowestY(b), -k_sinkTolerance) << "through the ground at frame " << frame;
            }
        }
        toiSinceLaunch = toiSinceLaunch || kt_toiCalls > 0;

        if (scene->m_stepCount % 60 == 0)
        {
            // Relaunched after this step: bar back in place, bullet from a new x in [-1, 1].
            ++launches;
            shotsWithToi += toiSinceLaunch ? 1 : 0;
            toiSinceLaunch = false;
            const Counters c = ReadCounters();
            EXPECT_EQ(c.gjkCalls + c.gjkIters + c.gjkMaxIters + c.toiCalls + c.toiIters +
                          c.toiMaxIters + c.toiRootIters + c.toiMaxRootIters,
                      0);
            EXPECT_EQ(bar->GetPosition().y, 4.0f);
            EXPECT_EQ(bar->GetAngle(), 0.0f);
            EXPECT_GE(scene->m_x, -1.0f);
            EXPECT_LE(scene->m_x, 1.0f);
            EXPECT_EQ(bullet->GetPosition().x, scene->m_x);
            EXPECT_EQ(bullet->GetPosition().y, 10.0f);
            EXPECT_EQ(bullet->GetLinearVelocity().y, -50.0f);
            previous = bar->GetLocalPoint(bullet->GetPosition());
            continue;
        }
        previous = local;
    }
    EXPECT_EQ(launches, 10);
    EXPECT_EQ(shotsWithToi, 10) << "every shot needs the time of impact";
}

// ------------------------------------------------------------------------------- continuous test

TEST(ContinuousTest, TheFastBarStopsOnTheGroundAndTheCountersOnlyGrow)
{
    SceneHarness h;
    ContinuousTest* scene = LoadScene<ContinuousTest>(h, "Continuous Test");
    ASSERT_NE(scene, nullptr);
    ktBody* bar = scene->m_body;
    EXPECT_EQ(bar->GetLinearVelocity().y, -100.0f);
    EXPECT_EQ(bar->GetAngularVelocity(), scene->m_angularVelocity);
    EXPECT_LE(std::fabs(scene->m_angularVelocity), 50.0f);

    // The post stands below the bar's middle: x in [0.3, 0.7], y in [0, 2].
    auto depthInPost = [](const ktVec2& p)
    { return std::fmin(std::fmin(p.x - 0.3f, 0.7f - p.x), std::fmin(p.y, 2.0f - p.y)); };
    const ktPolygonShape* shape =
        static_cast<const ktPolygonShape*>(bar->GetFixtureList()->GetShape());

    Counters last = ReadCounters();
    bool stopped = false;
    for (int frame = 0; frame < 600; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        if (std::fabs(bar->GetPosition().x) < 9.0f)
        {
            EXPECT_GT(LowestY(bar), -k_sinkTolerance) << "through the ground at frame " << frame;
        }
        for (int i = 0; i < shape->m_count; ++i)
        {
            EXPECT_LT(depthInPost(bar->GetWorldPoint(shape->m_vertices[i])), k_sinkTolerance)
                << "into the post at frame " << frame;
        }
        // The first step that takes the fall's speed away ends on the ground or on the post.
        if (!stopped && bar->GetLinearVelocity().y > -50.0f)
        {
            stopped = true;
            EXPECT_LT(frame, 12) << "a fall of about 18 at 100 per second takes 11 steps";
            bool touching = false;
            for (ktContactEdge* e = bar->GetContactList(); e; e = e->next)
            {
                touching = touching || e->contact->IsTouching();
            }
            EXPECT_TRUE(touching);
        }
        const Counters c = ReadCounters();
        EXPECT_GE(c.gjkCalls, last.gjkCalls);
        EXPECT_GE(c.toiCalls, last.toiCalls);
        EXPECT_GE(c.toiIters, last.toiIters);
        last = c;
    }
    EXPECT_TRUE(stopped);
    EXPECT_GT(last.toiCalls, 0);
}

} // namespace
