// The contact-callback scenes: each shows what it exists to show - belt speeds, a one-sided
// platform, breaking, filtering, deferred destruction and a sensor's pull.
//
// Sections: helpers - held keys and overlays - conveyor belts - one-sided platform -
// breakable - collision filtering - collision processing - sensor test.
#include "CallbackControlTestUtil.h"
#include "SceneHarness.h"

#include "scenes/Breakable.h"
#include "scenes/CollisionFiltering.h"
#include "scenes/CollisionProcessing.h"
#include "scenes/OneSidedPlatform.h"
#include "scenes/SensorTest.h"
#include "scenes/vantri_Conveyors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

// ---------------------------------------------------------------------------------------- helpers

/// Whether the body has a touching contact accepted by the predicate on the other fixture.
bool Touches(ktBody* body, const std::function<bool(ktFixture*)>& acceptOther)
{
    for (ktContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
    {
        ktContact* c = edge->contact;
        if (!c->IsTouching())
        {
            continue;
        }
        ktFixture* other =
            c->GetFixtureA()->GetBody() == body ? c->GetFixtureB() : c->GetFixtureA();
        if (acceptOther(other))
        {
            return true;
        }
    }
    return false;
}

bool TouchesFixture(ktBody* body, const ktFixture* fixture)
{
    return Touches(body, [fixture](ktFixture* other) { return other == fixture; });
}

bool TouchesBody(ktBody* body, const ktBody* otherBody)
{
    return Touches(body, [otherBody](ktFixture* other) { return other->GetBody() == otherBody; });
}

/// The fixture of the body that carries the given user data.
ktFixture* FixtureWithUserData(ktBody* body, const void* userData)
{
    for (ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        if (f->GetUserData() == userData)
        {
            return f;
        }
    }
    return nullptr;
}

/// World vertices of a polygon fixture.
std::vector<ktVec2> WorldVertices(const ktFixture* fixture)
{
    const ktPolygonShape* polygon = static_cast<const ktPolygonShape*>(fixture->GetShape());
    std::vector<ktVec2> vertices;
    for (int i = 0; i < polygon->m_count; ++i)
    {
        vertices.push_back(fixture->GetBody()->GetWorldPoint(polygon->m_vertices[i]));
    }
    return vertices;
}

std::set<ktBody*> BodySet(ktWorld* world)
{
    std::set<ktBody*> bodies;
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        bodies.insert(b);
    }
    return bodies;
}

// ------------------------------------------------------------------------ held keys and overlays

TEST(CallbackScenes, HeldConveyorKeysSurviveARun)
{
    // The harness presses and releases at once; here the drive keys stay down for a while.
    SceneHarness h;
    vantri_Conveyors* scene = LoadScene<vantri_Conveyors>(h, "Conveyor belts");
    ASSERT_NE(scene, nullptr);
    for (unsigned char key : {'q', 'e', 'a', 'd'})
    {
        scene->Keyboard(key);
        ASSERT_TRUE(h.Step(60));
        scene->Keyboard('w');
        ASSERT_TRUE(h.Step(60));
        scene->KeyboardUp(key);
    }
}

TEST(CallbackScenes, OverlaysShowTheSceneLinesInPlace)
{
    // The conveyor prints its line before the base's lines; the other scenes print none.
    const Overlay overlays[] = {
        {"Conveyor belts",
         "",
         {"Use q/w/e to control circle, a/d to control polygon", k_pausedLine}},
        {"One-Sided Platform", "", {k_pausedLine}},
        {"Breakable", "", {k_pausedLine}},
        {"Collision Filtering", "", {k_pausedLine}},
        {"Collision Processing", "", {k_pausedLine}},
        {"Sensor Test", "", {k_pausedLine}},
    };
    for (const Overlay& overlay : overlays)
    {
        ExpectOverlay(overlay);
    }
}

// -------------------------------------------------------------------------------- conveyor belts

TEST(ConveyorBelts, ChainsCarryTheBoxesAlongAtTheirBeltSpeeds)
{
    SceneHarness h;
    vantri_Conveyors* scene = LoadScene<vantri_Conveyors>(h, "Conveyor belts");
    ASSERT_NE(scene, nullptr);

    // The 25 boxes are the dynamic bodies other than the circle and the polygon.
    std::vector<ktBody*> boxes;
    ktBody* walls = nullptr;
    for (ktBody* b : h.Bodies(kt_dynamicBody))
    {
        if (b->GetFixtureList()->GetUserData() == nullptr)
        {
            boxes.push_back(b);
        }
    }
    for (ktBody* b : h.Bodies(kt_staticBody))
    {
        if (FixtureCount(b) == 6)
        {
            walls = b;
        }
    }
    ASSERT_EQ(boxes.size(), 25u);
    ASSERT_NE(walls, nullptr);
    const ktFixture* upper = FixtureWithUserData(walls, &scene->m_upperChainConveyor);
    const ktFixture* lower = FixtureWithUserData(walls, &scene->m_lowerChainConveyor);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);

    float startX = 0.0f;
    for (ktBody* b : boxes)
    {
        startX += b->GetPosition().x / boxes.size();
    }

    // Average the velocity of boxes riding on one belt and nothing else but the wavy chain.
    float upperSum = 0.0f, lowerSum = 0.0f;
    int upperCount = 0, lowerCount = 0;
    for (int frame = 0; frame < 900; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        for (ktBody* b : boxes)
        {
            if (TouchesFixture(b, upper))
            {
                upperSum += b->GetLinearVelocity().x;
                ++upperCount;
            }
            if (TouchesFixture(b, lower))
            {
                lowerSum += b->GetLinearVelocity().x;
                ++lowerCount;
            }
        }
        if (frame == 359)
        {
            float meanX = 0.0f;
            for (ktBody* b : boxes)
            {
                meanX += b->GetPosition().x / boxes.size();
            }
            EXPECT_GT(meanX - startX, 10.0f) << "the upper belt carries the boxes to the right";
        }
    }
    ASSERT_GT(upperCount, 1000);
    ASSERT_GT(lowerCount, 100);
    // Bouncing over the waves and pushing each other, the boxes ride a little below belt speed.
    EXPECT_GT(upperSum / upperCount, 3.0f);
    EXPECT_LT(upperSum / upperCount, 6.5f);
    EXPECT_LT(lowerSum / lowerCount, -2.0f);
    EXPECT_GT(lowerSum / lowerCount, -4.5f);
}

TEST(ConveyorBelts, HeldKeysDriveTheBodiesAndReleasingStopsTheDrive)
{
    SceneHarness h;
    vantri_Conveyors* scene = LoadScene<vantri_Conveyors>(h, "Conveyor belts");
    ASSERT_NE(scene, nullptr);
    ktBody* circle = scene->m_circleBody;
    ktBody* polygon = nullptr;
    for (ktBody* b : h.Bodies(kt_dynamicBody))
    {
        if (b->GetFixtureList()->GetUserData() == &scene->m_polygonConveyor)
        {
            polygon = b;
        }
    }
    ASSERT_NE(polygon, nullptr);

    // Landed on the floor and not driven: both stand still.
    ASSERT_TRUE(h.Step(120));
    EXPECT_NEAR(circle->GetLinearVelocity().x, 0.0f, 0.01f);
    EXPECT_NEAR(polygon->GetLinearVelocity().x, 0.0f, 0.01f);

    struct Drive
    {
        unsigned char key;
        ktBody* body;
        float speed;
    };
    for (const Drive& d : {Drive{'e', circle, 5.0f}, Drive{'q', circle, -5.0f},
                           Drive{'d', polygon, 5.0f}, Drive{'a', polygon, -5.0f}})
    {
        scene->Keyboard(d.key);
        ASSERT_TRUE(h.Step(60));
        // The circle cannot turn, so it slides at exactly the belt speed; the polygon rocks on its
        // base and loses a little.
        EXPECT_NEAR(d.body->GetLinearVelocity().x, d.speed, 0.2f * std::fabs(d.speed))
            << "key " << d.key;
        scene->KeyboardUp(d.key);
        ASSERT_TRUE(h.Step(60));
        EXPECT_NEAR(d.body->GetLinearVelocity().x, 0.0f, 0.05f) << "after releasing " << d.key;
    }

    // 'w' kicks the circle upwards with an impulse of 150.
    const float vy = circle->GetLinearVelocity().y;
    scene->Keyboard('w');
    EXPECT_NEAR(circle->GetLinearVelocity().y - vy, 150.0f / (kt_pi * 2.0f * 2.0f), 1e-3f);
    ASSERT_TRUE(h.Step(10));
    EXPECT_GT(circle->GetPosition().y, 3.5f);
}

// ---------------------------------------------------------------------------- one-sided platform

TEST(OneSidedPlatform, HoldsTheCharacterFromAboveAndLetsItUpFromBelow)
{
    SceneHarness h;
    OneSidedPlatform* scene = LoadScene<OneSidedPlatform>(h, "One-Sided Platform");
    ASSERT_NE(scene, nullptr);
    ktBody* character = scene->m_character->GetBody();

    // Shot down at 50 from just above, it lands on the top (10.5) and stays there.
    for (int frame = 0; frame < 120; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        EXPECT_GT(character->GetPosition().y, 10.9f) << "frame " << frame;
    }
    EXPECT_NEAR(character->GetPosition().y, 11.0f, 0.02f);
    EXPECT_NEAR(character->GetLinearVelocity().y, 0.0f, 0.01f);

    // From below, thrown upwards: it rises through the platform in free flight.
    character->SetTransform(ktVec2(0.0f, 8.0f), 0.0f);
    character->SetLinearVelocity(ktVec2(0.0f, 15.0f));
    float expectedVy = 15.0f;
    float highest = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        ASSERT_TRUE(h.Step(1));
        expectedVy -= 10.0f * k_dt;
        EXPECT_NEAR(character->GetLinearVelocity().y, expectedVy, 1e-3f) << "frame " << frame;
        highest = std::max(highest, character->GetPosition().y);
    }
    EXPECT_GT(highest, 12.0f) << "the character is above the platform";

    // Falling back, it lands on the top again.
    ASSERT_TRUE(h.Step(240));
    EXPECT_NEAR(character->GetPosition().y, 11.0f, 0.02f);
    EXPECT_NEAR(character->GetLinearVelocity().y, 0.0f, 0.01f);
}

// ------------------------------------------------------------------------------------- breakable

TEST(Breakable, BreaksOnceAtTheHardImpactAndBothHalvesKeepTheMotion)
{
    SceneHarness h;
    Breakable* scene = LoadScene<Breakable>(h, "Breakable");
    ASSERT_NE(scene, nullptr);
    ktBody* body = scene->m_body1;
    const float mass = body->GetMass();
    ASSERT_NEAR(mass, 2.0f, 1e-5f);

    // Find the frame whose contact impulse requested the break; remember the motion before it.
    ktVec2 v(0.0f, 0.0f);
    float w = 0.0f;
    int frame = 0;
    for (; frame < 400 && !scene->m_break; ++frame)
    {
        v = body->GetLinearVelocity();
        w = body->GetAngularVelocity();
        ASSERT_TRUE(h.Step(1));
        ASSERT_EQ(FixtureCount(body), 2);
    }
    ASSERT_TRUE(scene->m_break) << "no break after " << frame << " frames";
    EXPECT_LT(v.y, -20.0f) << "it breaks at the ground after a 40 m drop";
    const ktVec2 center = body->GetWorldCenter();
    const std::vector<ktVec2> vertices1 = WorldVertices(scene->m_piece1);
    const std::vector<ktVec2> vertices2 = WorldVertices(scene->m_piece2);

    // A paused frame carries out the break without moving anything.
    h.GetSettings().pause = 1;
    ASSERT_TRUE(h.Step(1));
    h.GetSettings().pause = 0;
    ASSERT_TRUE(scene->m_broken);

    ktBody* body1 = scene->m_piece1->GetBody();
    ktBody* body2 = scene->m_piece2->GetBody();
    ASSERT_NE(body1, body2);
    EXPECT_EQ(FixtureCount(body1), 1);
    EXPECT_EQ(FixtureCount(body2), 1);
    EXPECT_EQ(h.Bodies(kt_dynamicBody).size(), 2u);
    const std::vector<ktVec2> after1 = WorldVertices(scene->m_piece1);
    const std::vector<ktVec2> after2 = WorldVertices(scene->m_piece2);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(after1[i].x, vertices1[i].x, 1e-4f);
        EXPECT_NEAR(after1[i].y, vertices1[i].y, 1e-4f);
        EXPECT_NEAR(after2[i].x, vertices2[i].x, 1e-4f);
        EXPECT_NEAR(after2[i].y, vertices2[i].y, 1e-4f);
    }

    // Each half moves as its material moved in the unbroken body before the impact step.
    for (ktBody* half : {body1, body2})
    {
        EXPECT_NEAR(half->GetMass(), 1.0f, 1e-5f);
        const ktVec2 r = half->GetWorldCenter() - center;
        EXPECT_NEAR(half->GetLinearVelocity().x, v.x - w * r.y, 1e-4f);
        EXPECT_NEAR(half->GetLinearVelocity().y, v.y + w * r.x, 1e-4f);
        EXPECT_NEAR(half->GetAngularVelocity(), w, 1e-5f);
    }
    const ktVec2 momentum = body1->GetLinearVelocity() + body2->GetLinearVelocity();
    EXPECT_NEAR(momentum.x, mass * v.x, 1e-3f);
    EXPECT_NEAR(momentum.y, mass * v.y, 1e-3f);

    // It never breaks again.
    ASSERT_TRUE(h.Step(300));
    EXPECT_EQ(h.Bodies(kt_dynamicBody).size(), 2u);
    EXPECT_FALSE(scene->m_break);
}

// --------------------------------------------------------------------------- collision filtering

TEST(CollisionFiltering, GroupsAndMasksDecideWhichShapesCollide)
{
    enum Shape
    {
        SmallTriangle,
        LargeTriangle,
        SmallBox,
        LargeBox,
        SmallCircle,
        LargeCircle
    };
    struct Pair
    {
        Shape a, b;
        bool collide;
    };
    // Small with small: the shared positive group; large with large: the shared negative group;
    // small with large: the masks, by which boxes refuse triangles.
    const Pair pairs[] = {
        {SmallTriangle, SmallBox, true},      {SmallTriangle, SmallCircle, true},
        {SmallBox, SmallCircle, true},        {LargeTriangle, LargeBox, false},
        {LargeTriangle, LargeCircle, false},  {LargeBox, LargeCircle, false},
        {SmallTriangle, LargeTriangle, true}, {SmallTriangle, LargeBox, false},
        {SmallTriangle, LargeCircle, true},   {SmallBox, LargeTriangle, false},
        {SmallBox, LargeBox, true},           {SmallBox, LargeCircle, true},
        {SmallCircle, LargeTriangle, true},   {SmallCircle, LargeBox, true},
        {SmallCircle, LargeCircle, true},
    };

    for (const Pair& pair : pairs)
    {
        SceneHarness h;
        CollisionFiltering* scene = LoadScene<CollisionFiltering>(h, "Collision Filtering");
        ASSERT_NE(scene, nullptr);
        ktBody* bodies[] = {scene->m_smallTriangle, scene->m_largeTriangle, scene->m_smallBox,
                            scene->m_largeBox,      scene->m_smallCircle,   scene->m_largeCircle};
        // Both shapes at one empty place, overlapping.
        ktBody* a = bodies[pair.a];
        ktBody* b = bodies[pair.b];
        a->SetTransform(ktVec2(30.0f, 20.0f), 0.0f);
        b->SetTransform(ktVec2(30.0f, 20.0f), 0.0f);
        ASSERT_TRUE(h.Step(1));
        EXPECT_EQ(TouchesBody(a, b), pair.collide) << "shapes " << pair.a << " and " << pair.b;
        if (!pair.collide)
        {
            // They fall through each other as if the other were not there.
            ASSERT_TRUE(h.Step(30));
            EXPECT_NEAR(a->GetLinearVelocity().y, -10.0f * 31 * k_dt, 1e-3f);
            EXPECT_NEAR(b->GetLinearVelocity().y, -10.0f * 31 * k_dt, 1e-3f);
        }
    }
}

// -------------------------------------------------------------------------- collision processing

/// The scene with a record of which bodies touched during the last step, and more pairs than
/// one step may destroy.
class ProcessingProbe : public CollisionProcessing
{
public:
    struct Touch
    {
        ktBody* bodyA;
        ktBody* bodyB;
        float massA;
        float massB;
    };

    ProcessingProbe()
    {
        // Ten light balls resting on ten boxes: ten destructions due in the same step.
        for (int k = 0; k < 10; ++k)
        {
            const float x = -45.0f + 3.5f * k;
            AddBox(ktVec2(x, 0.5f), 1.0f, 0.5f, 1.0f);
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(x, 1.25f);
            ktCircleShape ball;
            ball.m_radius = 0.25f;
            m_world->CreateBody(&bd)->CreateFixture(&ball, 1.0f);
        }
        // A heavy block for the bomb to rest on, and a light one for it to crush.
        m_heavy = AddBox(ktVec2(20.0f, 1.0f), 2.0f, 1.0f, 10.0f);
        m_light = AddBox(ktVec2(35.0f, 0.5f), 1.0f, 0.5f, 0.1f);
    }

    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override
    {
        const int before = m_pointCount;
        CollisionProcessing::PreSolve(contact, oldManifold);
        for (int i = before; i < m_pointCount; ++i)
        {
            ktBody* a = m_points[i].fixtureA->GetBody();
            ktBody* b = m_points[i].fixtureB->GetBody();
            m_touches.push_back({a, b, a->GetMass(), b->GetMass()});
        }
    }

    void Step(Settings* settings) override
    {
        m_touches.clear();
        CollisionProcessing::Step(settings);
    }

    std::vector<Touch> m_touches;
    ktBody* m_heavy;
    ktBody* m_light;

private:
    ktBody* AddBox(const ktVec2& position, float hx, float hy, float density)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = position;
        ktPolygonShape box;
        box.SetAsBox(hx, hy);
        ktBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(&box, density);
        return body;
    }
};

TEST(CollisionProcessing, DestroysTheLighterOfTouchingPairsUpToSixAStepNeverTheBomb)
{
    SceneHarness h; // for the GL context
    ProcessingProbe scene;
    Settings& settings = h.GetSettings();

    int cappedSteps = 0;
    int bombSkips = 0;
    int destroyedTotal = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        if (frame == 100 || frame == 300)
        {
            scene.LaunchBomb(scene.m_heavy->GetPosition() + ktVec2(0.0f, 3.0f),
                             ktVec2(0.0f, -5.0f));
        }
        if (frame == 400)
        {
            scene.LaunchBomb(scene.m_light->GetPosition() + ktVec2(0.0f, 3.0f),
                             ktVec2(0.0f, -5.0f));
        }
        const std::set<ktBody*> before = BodySet(scene.m_world);
        ktBody* bomb = scene.m_bomb;
        scene.m_textLine = 30;
        scene.Step(&settings);
        const std::set<ktBody*> after = BodySet(scene.m_world);

        // The rule, applied to what touched during the step.
        std::vector<ktBody*> candidates;
        for (const ProcessingProbe::Touch& t : scene.m_touches)
        {
            if (candidates.size() == 6)
            {
                break;
            }
            if (t.massA > 0.0f && t.massB > 0.0f)
            {
                candidates.push_back(t.massB > t.massA ? t.bodyA : t.bodyB);
            }
        }
        std::set<ktBody*> expected(candidates.begin(), candidates.end());
        if (expected.erase(bomb) > 0)
        {
            ++bombSkips;
        }
        cappedSteps += candidates.size() == 6 && scene.m_touches.size() > 6 ? 1 : 0;

        std::set<ktBody*> destroyed;
        std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                            std::inserter(destroyed, destroyed.begin()));
        EXPECT_LE(destroyed.size(), 6u) << "frame " << frame;
        EXPECT_EQ(destroyed, expected) << "frame " << frame;
        if (bomb != nullptr)
        {
            EXPECT_TRUE(after.count(bomb)) << "the bomb was destroyed at frame " << frame;
        }
        destroyedTotal += static_cast<int>(destroyed.size());
    }
    EXPECT_GT(cappedSteps, 0) << "no step had more than six destructions due";
    EXPECT_GT(bombSkips, 0) << "the bomb never touched a heavier body";
    EXPECT_GE(destroyedTotal, 11) << "the ten balls and the light block are gone";
    EXPECT_EQ(BodySet(scene.m_world).count(scene.m_light), 0u);
}

// ----------------------------------------------------------------------------------- sensor test

TEST(SensorTest, PullsExactlyTheBallsInsideTheSensorTowardsItsCentre)
{
    SceneHarness h;
    SensorTest* scene = LoadScene<SensorTest>(h, "Sensor Test");
    ASSERT_NE(scene, nullptr);
    const ktVec2 center(0.0f, 10.0f);
    const float reach = 5.0f + 1.0f; // sensor radius + ball radius

    ktVec2 position[SensorTest::k_count];
    ktVec2 velocity[SensorTest::k_count];
    bool pulled[SensorTest::k_count] = {};
    int insideSeen = 0, freeChecks = 0;
    for (int frame = 0; frame < 600; ++frame)
    {
        for (int i = 0; i < SensorTest::k_count; ++i)
        {
            position[i] = scene->m_bodies[i]->GetPosition();
            velocity[i] = scene->m_bodies[i]->GetLinearVelocity();
            pulled[i] = scene->m_touching[i];
        }
        ASSERT_TRUE(h.Step(1));

        for (int i = 0; i < SensorTest::k_count; ++i)
        {
            ktBody* ball = scene->m_bodies[i];
            // The step's contact update saw the ball where it was before the step.
            const float distance = (position[i] - center).Length();
            if (std::fabs(distance - reach) > 1e-3f)
            {
                EXPECT_EQ(scene->m_touching[i], distance < reach)
                    << "ball " << i << " at frame " << frame << ", distance " << distance;
            }
            insideSeen += scene->m_touching[i] ? 1 : 0;

            // A ball touching nothing solid moves under gravity plus, if it was flagged when the
            // last step ended, a pull of 100 towards the centre.
            auto solid = [](ktFixture* other) { return !other->IsSensor(); };
            if (Touches(ball, solid))
            {
                continue;
            }
            ktVec2 acceleration(0.0f, -10.0f);
            if (pulled[i])
            {
                ktVec2 d = center - position[i];
                d.Normalize();
                acceleration += (100.0f / ball->GetMass()) * d;
            }
            const ktVec2 dv = ball->GetLinearVelocity() - velocity[i];
            EXPECT_NEAR(dv.x, k_dt * acceleration.x, 1e-3f) << "ball " << i << ", frame " << frame;
            EXPECT_NEAR(dv.y, k_dt * acceleration.y, 1e-3f) << "ball " << i << ", frame " << frame;
            ++freeChecks;
        }
    }
    EXPECT_GT(insideSeen, 100) << "balls fall into the sensor";
    EXPECT_GT(freeChecks, 200);
}

} // namespace
