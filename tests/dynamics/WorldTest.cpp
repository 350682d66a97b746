// The world: list order, listener order, the lock, zero steps, joints and filtering, forces,
// queries, debug drawing and the dump.
#include "WorldTestUtil.h"

#include "collision/shapes/ktChainShape.h"
#include "joints/ktDistanceJoint.h"
#include "joints/ktRevoluteJoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>

using namespace kttest;

namespace
{

// ------------------------------------------------------------------------------ lists and order

TEST(World, ListsAreNewestFirst)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    ktBody* b1 = world.CreateBody(&bd);
    ktBody* b2 = world.CreateBody(&bd);
    ktBody* b3 = world.CreateBody(&bd);
    EXPECT_EQ(world.GetBodyList(), b3);
    EXPECT_EQ(b3->GetNext(), b2);
    EXPECT_EQ(b2->GetNext(), b1);
    EXPECT_EQ(b1->GetNext(), nullptr);
    EXPECT_EQ(world.GetBodyCount(), 3);

    // Taking out the middle body must relink both neighbours. GetNext shows only the forward link,
    // so b1's m_prev is checked as well.
    world.DestroyBody(b2);
    EXPECT_EQ(world.GetBodyList(), b3);
    EXPECT_EQ(b3->GetNext(), b1);
    EXPECT_EQ(b1->m_prev, b3);
    EXPECT_EQ(world.GetBodyCount(), 2);

    ktCircleShape circle;
    circle.m_radius = 0.5f;
    // Fixtures go to the head of their body's list as bodies do in the world's, so the second one
    // created is the first one found.
    ktFixture* f1 = b1->CreateFixture(&circle, 1.0f);
    ktFixture* f2 = b1->CreateFixture(&circle, 1.0f);
    EXPECT_EQ(b1->GetFixtureList(), f2);
    EXPECT_EQ(f2->GetNext(), f1);

    ktDistanceJointDef jd;
    // One definition serves for two joints between the same pair, so both bodies end up with two
    // edges whose order can be compared.
    jd.Initialize(b1, b3, ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f));
    ktJoint* j1 = world.CreateJoint(&jd);
    ktJoint* j2 = world.CreateJoint(&jd);
    EXPECT_EQ(world.GetJointList(), j2);
    EXPECT_EQ(j2->GetNext(), j1);
    EXPECT_EQ(world.GetJointCount(), 2);
    // Each body's joint list starts with the newest joint's edge, pointing at the other body.
    EXPECT_EQ(b1->GetJointList()->joint, j2);
    EXPECT_EQ(b1->GetJointList()->other, b3);
    EXPECT_EQ(b3->GetJointList()->joint, j2);
    EXPECT_EQ(b3->GetJointList()->other, b1);
    EXPECT_EQ(b1->GetJointList()->next->joint, j1);

    // Destroying the newest joint removes the head edge from both bodies' lists. The edge of j1
    // has to become the head with a null prev, and as it is now the sole edge of b3, its next is
    // null too.
    world.DestroyJoint(j2);
    EXPECT_EQ(world.GetJointList(), j1);
    EXPECT_EQ(b1->GetJointList()->joint, j1);
    EXPECT_EQ(b1->GetJointList()->prev, nullptr);
    EXPECT_EQ(b3->GetJointList()->next, nullptr);
}

TEST(World, DestroyBodyReportsJointsThenContactsThenFixtures)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBody* ground = CreateGroundEdge(&world);
    // With a half height of 0.5 the centre at 0.45 puts the bottom at -0.05, already through the
    // ground, so a single step is enough to make a touching contact.
    ktBody* body = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.45f), 0.5f, 0.5f);
    ktFixture* low = body->GetFixtureList();
    ktPolygonShape box;
    // The second fixture sits 5 above the body's origin, far from the ground. It gives the body
    // two fixtures to report while the contact count stays at one.
    box.SetAsBox(0.2f, 0.2f, ktVec2(0.0f, 5.0f), 0.0f);
    ktFixture* high = body->CreateFixture(&box, 1.0f);
    ktBody* other = CreateCircle(&world, kt_dynamicBody, ktVec2(5.0f, 5.0f), 0.5f);

    ktRevoluteJointDef rd;
    rd.Initialize(ground, body, ktVec2(0.0f, 1.0f));
    // Without this the joint would filter out the contact between ground and body, and there would
    // be no "end" event to place between the joints and the fixtures.
    rd.collideConnected = true;
    ktJoint* older = world.CreateJoint(&rd);
    ktDistanceJointDef dd;
    dd.Initialize(body, other, body->GetPosition(), other->GetPosition());
    ktJoint* newer = world.CreateJoint(&dd);

    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);
    // The circle is put to sleep by hand so that the later check for being awake can only be met
    // by the destruction of the joint that holds it.
    other->SetAwake(false);

    EventLog log;
    // Joints and fixtures get a label here so that the log can tell two events of the same kind
    // apart. What has no label is logged by its kind alone, as the last check of this test shows.
    log.names = {{older, "older"}, {newer, "newer"}, {low, "low"}, {high, "high"}};
    world.SetContactListener(&log);
    world.SetDestructionListener(&log);
    world.DestroyBody(body);

    // Joints come newest first, then the end of the contact while its fixtures still exist, then
    // the fixtures newest first: high was created after low.
    const std::vector<std::string> expected = {"joint newer", "joint older", "end", "fixture high",
                                               "fixture low"};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(world.GetBodyCount(), 2);
    // Four proxies existed: the ground edge, the two boxes of the body and the circle. The two
    // boxes must leave the broad phase with their body.
    EXPECT_EQ(world.GetProxyCount(), 2);
    EXPECT_EQ(ground->GetJointList(), nullptr);
    EXPECT_EQ(other->GetJointList(), nullptr);
    // Destroying a joint wakes its bodies.
    EXPECT_TRUE(other->IsAwake());

    // Explicit destruction is the caller's knowledge and is not reported.
    log.events.clear();
    // By now the circle has lost its joint and has no contact, so its one unlabelled fixture is
    // all there is to report.
    world.DestroyBody(other);
    EXPECT_EQ(log.events, std::vector<std::string>{"fixture"});
}

TEST(World, ContactEventsOfOneStepComeInOrder)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    // The bottom of the box starts at 0.51 - 0.5 = 0.01 above the ground, close enough to count as
    // touching in the very first step.
    CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.51f), 0.5f, 0.5f);

    EventLog log;
    world.SetContactListener(&log);
    StepWorld(&world, 1);
    // Narrow phase first (begin, then pre-solve in the same update), then the solver.
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "pre", "post"}));
    // The contact persists into the second step, so after clearing the log "begin" must not come
    // again, while "pre" and "post" repeat.
    log.events.clear();
    StepWorld(&world, 1);
    EXPECT_EQ(log.events, (std::vector<std::string>{"pre", "post"}));
    // The log is declared after the world and is therefore destroyed before it. Detaching it
    // leaves the world no pointer to a dead listener.
    world.SetContactListener(nullptr);
}

// ------------------------------------------------------------------------------------- the lock

class MeddlingListener : public ktContactListener
{
public:
    // The test fills in these three pointers before it installs the listener. BeginContact uses
    // them unchecked.
    ktWorld* world = nullptr;
    ktBody* victim = nullptr;
    ktJoint* joint = nullptr;
    bool sawLocked = false;
    // Starts true and is and-ed with the outcome of the creation calls, so one creation that
    // succeeds turns it false for good. The short circuit then also skips the creations that
    // follow.
    bool refused = true;

    void BeginContact(ktContact*) override
    {
        // The callback runs inside Step, when the world is locked. From here on it tries changes
        // that would pull bodies, fixtures or joints from under the running step.
        sawLocked = world->IsLocked();
        ktBodyDef bd;
        refused = refused && world->CreateBody(&bd) == nullptr;
        ktCircleShape circle;
        circle.m_radius = 1.0f;
        refused = refused && victim->CreateFixture(&circle, 1.0f) == nullptr;
        ktDistanceJointDef jd;
        // The head of the body list is the spare circle, the newest body, so the definition joins
        // two different bodies and the refusal cannot be put down to a joint from a body to
        // itself.
        jd.Initialize(victim, world->GetBodyList(), ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f));
        refused = refused && world->CreateJoint(&jd) == nullptr;
        // The calls from here on return nothing to check. The test looks for their effects after
        // the step instead, in the counts, the body's type and its position.
        world->DestroyJoint(joint);
        victim->DestroyFixture(victim->GetFixtureList());
        victim->SetTransform(ktVec2(100.0f, 100.0f), 1.0f);
        victim->SetType(kt_staticBody);
        world->DestroyBody(victim);
        // A locked world must print nothing. The test captures standard output around the step and
        // expects it to be empty.
        world->Dump();
    }
};

TEST(World, LockedWorldRefusesCreationAndDestruction)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBody* ground = CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.51f), 0.5f, 0.5f);
    // The spare circle is far from the box and the ground and carries the joint to be destroyed,
    // so the box has nothing but its contact with the ground.
    ktBody* spare = CreateCircle(&world, kt_dynamicBody, ktVec2(10.0f, 10.0f), 0.5f);
    ktDistanceJointDef jd;
    jd.Initialize(spare, ground, spare->GetPosition(), ground->GetPosition());
    jd.collideConnected = true;

    MeddlingListener listener;
    listener.world = &world;
    listener.victim = box;
    listener.joint = world.CreateJoint(&jd);
    world.SetContactListener(&listener);

    // The capture has to start before the step, because the dump is attempted from within it.
    testing::internal::CaptureStdout();
    StepWorld(&world, 1);
    std::string dumped = testing::internal::GetCapturedStdout();
    world.SetContactListener(nullptr);

    EXPECT_TRUE(listener.sawLocked);
    EXPECT_TRUE(listener.refused);
    EXPECT_TRUE(dumped.empty());
    EXPECT_FALSE(world.IsLocked());
    // Ground, box and spare: the listener neither added a body nor destroyed its victim.
    EXPECT_EQ(world.GetBodyCount(), 3);
    EXPECT_EQ(world.GetJointCount(), 1);
    EXPECT_EQ(box->m_fixtureCount, 1);
    EXPECT_EQ(box->GetType(), kt_dynamicBody);
    // Had SetTransform been obeyed, the box would be at a height of 100. It started at 0.51 and
    // has at most settled a little.
    EXPECT_LT(box->GetPosition().y, 1.0f);
}

// ------------------------------------------------------------------------------------- stepping

// The pose of every body, bit for bit.
std::vector<float> Snapshot(const ktWorld& world)
{
    // Six floats per body, velocities included, in list order. Two worlds can be compared this way
    // only if their bodies were created in the same order, and the comparison is exact, with no
    // tolerance.
    std::vector<float> state;
    for (const ktBody* b = world.GetBodyList(); b; b = b->GetNext())
    {
        state.insert(state.end(),
                     {b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                      b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity()});
    }
    return state;
}

TEST(World, ZeroStepUpdatesContactsButMovesNothing)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    // The bottom of the box is at 3.5, well clear of the ground, so the first step ends without a
    // contact.
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 4.0f), 0.5f, 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 0);

    EventLog log;
    world.SetContactListener(&log);
    // The move puts the bottom at 0.49 - 0.5 = -0.01, into the ground. The snapshot is taken after
    // it, so that it isolates what the zero step itself changes.
    box->SetTransform(ktVec2(0.0f, 0.49f), 0.0f);
    std::vector<float> before = Snapshot(world);
    world.Step(0.0f, kVelocityIterations, kPositionIterations);
    EXPECT_EQ(Snapshot(world), before);
    // The narrow phase reports as usual, but there is no "post": with a step of zero the solver
    // does not run, and no impulses exist to report.
    EXPECT_EQ(log.events, (std::vector<std::string>{"begin", "pre"}));
    world.SetContactListener(nullptr);
}

TEST(World, ZeroStepKeepsTheWarmStartingRatio)
{
    // Two identical worlds, one of which takes a zero step in the middle of a settling stack.
    // The zero step re-evaluates the contacts at unchanged poses, so if it left the previous
    // inverse step alone the warm starts that follow are identical and so is the motion.
    auto build = [](ktWorld* world)
    {
        // Four boxes start 0.05 apart and each is shifted 0.1 sideways from the one below, at
        // heights 0.5, 1.55, 2.6 and 3.65. The stack has to close its gaps and settle, so a
        // difference in warm starting would show in the motion.
        CreateGroundEdge(world);
        for (int i = 0; i < 4; ++i)
        {
            CreateBox(world, kt_dynamicBody, ktVec2(0.1f * i, 0.5f + 1.05f * i), 0.5f, 0.5f);
        }
    };
    ktWorld plain(ktVec2(0.0f, -10.0f));
    ktWorld paused(ktVec2(0.0f, -10.0f));
    build(&plain);
    build(&paused);
    StepWorld(&plain, 20);
    StepWorld(&paused, 20);
    // The zero step is the sole difference between the two worlds. Both take 20 ordinary steps
    // before it and 20 after it.
    paused.Step(0.0f, kVelocityIterations, kPositionIterations);
    StepWorld(&plain, 20);
    StepWorld(&paused, 20);
    EXPECT_EQ(Snapshot(plain), Snapshot(paused));
}

TEST(World, ForcesAreClearedAfterEachStepUnlessAutoClearIsOff)
{
    for (bool autoClear : {true, false})
    {
        // Without gravity the applied force is the only thing that can change the velocity.
        ktWorld world(ktVec2(0.0f, 0.0f));
        world.SetAutoClearForces(autoClear);
        EXPECT_EQ(world.GetAutoClearForces(), autoClear);
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        ktBody* body = world.CreateBody(&bd);
        // The force is applied once, before the first step, and at the centre of mass, so it
        // causes no rotation. Whether it acts again in the later steps depends on the clearing
        // alone.
        body->ApplyForce(ktVec2(3.0f, 0.0f), body->GetWorldCenter());
        StepWorld(&world, 10);
        // Unit mass: one step of 3 h, or ten of them.
        float expected = (autoClear ? 1.0f : 10.0f) * 3.0f * kDt;
        // At 60 steps a second this is 3 / 60 = 0.05 when the force is cleared after the first
        // step, and 0.5 when it stays on for all ten.
        EXPECT_NEAR(body->GetLinearVelocity().x, expected, 1e-6f);
    }
}

TEST(World, JointWithoutCollisionEndsTheContactAtTheNextStep)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBody* ground = CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);

    EventLog log;
    world.SetContactListener(&log);
    ktRevoluteJointDef jd;
    // collideConnected keeps its default, so the joint forbids the collision between the two
    // bodies it connects.
    jd.Initialize(ground, box, ktVec2(0.0f, 0.5f));
    ktJoint* joint = world.CreateJoint(&jd);
    // Creating the joint does not remove the contact at once. It marks it for filtering, and the
    // next step drops it and reports the "end".
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_TRUE(world.GetContactList()->m_flags & ktContact::e_filterFlag);
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 0);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events[0], "end");

    // The pair comes back only once a proxy is buffered again, not by the destruction itself.
    world.DestroyJoint(joint);
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 0);
    // The same filter is written back unchanged. What matters is the call: setting filter data
    // makes the fixture's proxy be looked at again, so the next step finds the pair.
    ktFilter filter = box->GetFixtureList()->GetFilterData();
    box->GetFixtureList()->SetFilterData(filter);
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 1);
    world.SetContactListener(nullptr);
}

// -------------------------------------------------------------------------------------- queries

class CollectQuery : public ktQueryCallback
{
public:
    // The default limit is far above any number of fixtures here, so the query runs to its end
    // unless a test asks for less.
    explicit CollectQuery(int limit = 1 << 30) : m_limit(limit) {}
    bool ReportFixture(ktFixture* fixture) override
    {
        found.push_back(fixture);
        // Returning false ends the query. The fixture is stored first, so a limit of 1 gives 1 <
        // 1, false, with exactly one fixture found.
        return static_cast<int>(found.size()) < m_limit;
    }
    std::vector<ktFixture*> found;

private:
    int m_limit;
};

TEST(World, QueryReportsExactlyTheOverlappingFatBoxes)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    std::vector<ktFixture*> all;
    for (int i = 0; i < 10; ++i)
    {
        for (int j = 0; j < 10; ++j)
        {
            // A grid with a spacing of 1.5 and radii from 0.25 to 0.45. The circle at i = 2, j =
            // 3, for example, is centred at (3, 4.5) with radius 0.25 and lies wholly inside the
            // query box.
            ktBody* b = CreateCircle(&world, kt_staticBody, ktVec2(1.5f * i, 1.5f * j),
                                     0.25f + 0.05f * ((i + j) % 5));
            all.push_back(b->GetFixtureList());
        }
    }
    ktAABB query;
    query.lowerBound.Set(2.0f, 3.1f);
    query.upperBound.Set(7.3f, 5.0f);

    CollectQuery collect;
    world.QueryAABB(&collect, query);

    // The expected set comes from testing all fixtures one by one against the query. It uses the
    // fat boxes and not the shapes, because those are what the broad phase compares, so a circle
    // slightly outside may rightly be reported.
    std::set<ktFixture*> expected;
    for (ktFixture* f : all)
    {
        // A circle has a single child, so its one proxy is at index 0.
        int proxyId = f->m_proxies[0].proxyId;
        if (ktTestOverlap(world.GetContactManager().m_broadPhase.GetFatAABB(proxyId), query))
        {
            expected.insert(f);
        }
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(std::set<ktFixture*>(collect.found.begin(), collect.found.end()), expected);
    // The sets ignore repeats. Comparing the sizes as well catches a fixture reported twice.
    EXPECT_EQ(collect.found.size(), expected.size());

    CollectQuery first(1);
    world.QueryAABB(&first, query);
    EXPECT_EQ(first.found.size(), 1u);
}

class RayRecorder : public ktRayCastCallback
{
public:
    // The mode is the value ReportFixture returns to the ray cast: 0 stops, 1 goes on with the
    // full ray, -1 ignores the fixture. Anything below -1.5, such as -2, stands for returning the
    // hit's own fraction, which shortens the ray to that hit.
    explicit RayRecorder(float mode) : m_mode(mode) {}
    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        hits.push_back({fixture, point, normal, fraction});
        // A negative mode means "return the fraction" (closest hit).
        return m_mode < -1.5f ? fraction : m_mode;
    }
    struct Hit
    {
        ktFixture* fixture;
        ktVec2 point;
        ktVec2 normal;
        float fraction;
    };
    std::vector<Hit> hits;

private:
    float m_mode;
};

TEST(World, RayCastFindsTheClosestHitOrEveryHit)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    // Circles of radius 0.5 centred on the ray at x = 3, 6, 9 and one off the ray.
    for (float x : {9.0f, 3.0f, 6.0f})
    {
        // The creation order 9, 3, 6 matches the order along the ray neither forwards nor
        // backwards.
        CreateCircle(&world, kt_staticBody, ktVec2(x, 0.0f), 0.5f);
    }
    // The lowest point of this circle is at y = 2.5, so the ray along y = 0 misses it and it must
    // not appear in any result.
    CreateCircle(&world, kt_staticBody, ktVec2(4.5f, 3.0f), 0.5f);
    const ktVec2 p1(0.0f, 0.0f), p2(10.0f, 0.0f);

    RayRecorder closest(-2.0f);
    // Each reported hit cuts the ray short, so a farther circle may be reported before a nearer
    // one but never after it. This is why the last hit is the closest.
    world.RayCast(&closest, p1, p2);
    ASSERT_FALSE(closest.hits.empty());
    // The last reported hit is the nearest surface point, x = 2.5, facing the ray.
    const RayRecorder::Hit& last = closest.hits.back();
    EXPECT_NEAR(last.point.x, 2.5f, 1e-5f);
    // The ray is 10 long and meets the first circle at 3 - 0.5 = 2.5, a fraction of 0.25.
    EXPECT_NEAR(last.fraction, 0.25f, 1e-6f);
    EXPECT_NEAR(last.normal.x, -1.0f, 1e-6f);
    for (const auto& hit : closest.hits)
    {
        EXPECT_GE(hit.fraction, last.fraction);
    }

    RayRecorder every(1.0f);
    world.RayCast(&every, p1, p2);
    ASSERT_EQ(every.hits.size(), 3u);
    // Hits arrive in the order the broad phase visits them, not by distance, so they are sorted
    // before being compared with the near sides of the three circles.
    std::vector<float> xs;
    for (const auto& hit : every.hits)
    {
        xs.push_back(hit.point.x);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_NEAR(xs[0], 2.5f, 1e-5f);
    EXPECT_NEAR(xs[1], 5.5f, 1e-5f);
    EXPECT_NEAR(xs[2], 8.5f, 1e-5f);

    // Zero ends the cast after the first report, whichever circle that happens to be, so only the
    // count is checked.
    RayRecorder stop(0.0f);
    world.RayCast(&stop, p1, p2);
    EXPECT_EQ(stop.hits.size(), 1u);

    // With -1 the ray keeps its full length just as with 1, so the three circles are all reported
    // again.
    RayRecorder ignore(-1.0f);
    world.RayCast(&ignore, p1, p2);
    EXPECT_EQ(ignore.hits.size(), 3u);
}

// -------------------------------------------------------------------------------- debug drawing

class DrawRecorder : public ktDraw
{
public:
    void DrawPolygon(const ktVec2* vertices, int count, const ktColor& color) override
    {
        Add("polygon", color);
        // The corners are copied because the array belongs to the caller and may be gone once the
        // call returns.
        polygons.push_back(std::vector<ktVec2>(vertices, vertices + count));
    }
    void DrawSolidPolygon(const ktVec2*, int count, const ktColor& color) override
    {
        // The vertex count becomes part of the name, so a box is logged as "solidpolygon4".
        Add("solidpolygon" + std::to_string(count), color);
    }
    void DrawCircle(const ktVec2& center, float radius, const ktColor& color) override
    {
        Add("circle", color);
        points.push_back(center);
        radii.push_back(radius);
    }
    void DrawSolidCircle(const ktVec2& center, float, const ktVec2& axis,
                         const ktColor& color) override
    {
        Add("solidcircle", color);
        points.push_back(center);
        points.push_back(axis);
    }
    void DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& color) override
    {
        Add("segment", color);
        points.push_back(p1);
        points.push_back(p2);
    }
    void DrawTransform(const ktTransform& xf) override
    {
        calls.push_back("transform");
        points.push_back(xf.p);
    }

    std::vector<std::string> calls;
    // One flat list shared by the drawing calls: a solid circle adds its centre and axis, a
    // segment its two ends, a transform its origin. Indices into it depend on everything drawn
    // since it was last cleared.
    std::vector<ktVec2> points;
    std::vector<float> radii;
    std::vector<std::vector<ktVec2>> polygons;

private:
    void Add(const std::string& what, const ktColor& c)
    {
        // The stream writes the colour components in short form, as in "segment 0.5 0.8 0.8", so
        // that calls can be compared as plain strings.
        std::ostringstream s;
        s << what << " " << c.r << " " << c.g << " " << c.b;
        calls.push_back(s.str());
    }
};

TEST(World, DrawsShapesInTheColourOfTheirBodyState)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    DrawRecorder draw;
    world.DrawDebugData(); // no draw interface: nothing happens
    world.SetDebugDraw(&draw);

    ktBody* inactive = CreateCircle(&world, kt_staticBody, ktVec2(0.0f, 0.0f), 1.0f);
    inactive->SetActive(false);
    CreateBox(&world, kt_staticBody, ktVec2(5.0f, 0.0f), 1.0f, 1.0f);
    CreateBox(&world, kt_kinematicBody, ktVec2(10.0f, 0.0f), 1.0f, 1.0f);
    ktBody* sleeper = CreateBox(&world, kt_dynamicBody, ktVec2(15.0f, 0.0f), 1.0f, 1.0f);
    sleeper->SetAwake(false);
    ktBody* awake = CreateCircle(&world, kt_dynamicBody, ktVec2(20.0f, 0.0f), 1.0f);
    // A quarter turn in place, which makes the drawn axis of the circle differ from its unrotated
    // direction.
    awake->SetTransform(ktVec2(20.0f, 0.0f), 0.5f * 3.14159265f);

    // The interface is set but has no flags yet, so nothing may be drawn.
    world.DrawDebugData();
    EXPECT_TRUE(draw.calls.empty());

    draw.SetFlags(ktDraw::e_shapeBit);
    world.DrawDebugData();
    // Newest body first.
    const std::vector<std::string> expected = {
        "solidcircle 0.9 0.7 0.7", "solidpolygon4 0.6 0.6 0.6", "solidpolygon4 0.5 0.5 0.9",
        "solidpolygon4 0.5 0.9 0.5", "solidcircle 0.5 0.5 0.3"};
    // In order: the awake circle, the sleeping box, the kinematic box, the static box and the
    // inactive circle. Inactive takes precedence over static, as the last colour differs from the
    // one before it.
    EXPECT_EQ(draw.calls, expected);
    // The circle's axis follows the body's rotation.
    EXPECT_NEAR(draw.points[1].x, 0.0f, 1e-6f);
    // Point 0 is the centre of the awake circle and point 1 its axis. The quarter turn takes (1,
    // 0) to (0, 1).
    EXPECT_NEAR(draw.points[1].y, 1.0f, 1e-6f);

    draw.calls.clear();
    // Setting the flags replaces the earlier ones, so no shapes are drawn alongside the boxes.
    draw.SetFlags(ktDraw::e_aabbBit);
    world.DrawDebugData();
    // Four active bodies with one proxy each; the inactive one has none.
    ASSERT_EQ(draw.calls.size(), 4u);
    EXPECT_EQ(draw.calls[0], "polygon 0.9 0.3 0.9");
    const ktAABB& fat = world.GetContactManager().m_broadPhase.GetFatAABB(
        awake->GetFixtureList()->m_proxies[0].proxyId);
    ASSERT_EQ(draw.polygons[0].size(), 4u);
    // The corners run anticlockwise from the lower bound: lower left, lower right, upper right,
    // upper left. They are taken unchanged from the fat box, so exact equality holds.
    EXPECT_EQ(draw.polygons[0][0].x, fat.lowerBound.x);
    EXPECT_EQ(draw.polygons[0][1].x, fat.upperBound.x);
    EXPECT_EQ(draw.polygons[0][1].y, fat.lowerBound.y);
    EXPECT_EQ(draw.polygons[0][2].y, fat.upperBound.y);
    EXPECT_EQ(draw.polygons[0][3].x, fat.lowerBound.x);
}

TEST(World, DrawsChainsJointsAndCentresOfMass)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    DrawRecorder draw;
    world.SetDebugDraw(&draw);

    ktBodyDef bd;
    ktBody* ground = world.CreateBody(&bd);
    ktVec2 vs[4] = {ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f), ktVec2(2.0f, 1.0f), ktVec2(3.0f, 1.0f)};
    ktChainShape chain;
    // The chain is open: four vertices give three segments, and the circles are counted per
    // segment, not per vertex.
    chain.CreateChain(vs, 4);
    ground->CreateFixture(&chain, 0.0f);

    draw.SetFlags(ktDraw::e_shapeBit);
    world.DrawDebugData();
    int segments =
        static_cast<int>(std::count(draw.calls.begin(), draw.calls.end(), "segment 0.5 0.9 0.5"));
    int circles =
        static_cast<int>(std::count(draw.calls.begin(), draw.calls.end(), "circle 0.5 0.9 0.5"));
    EXPECT_EQ(segments, 3);
    EXPECT_EQ(circles, 3);
    EXPECT_EQ(draw.radii, std::vector<float>(3, 0.05f));

    ktBody* body = CreateBox(&world, kt_dynamicBody, ktVec2(4.0f, 2.0f), 0.5f, 0.5f);
    ktPolygonShape offset;
    // An equal box 2 to the right moves the centre of mass halfway between the two, 1 away from
    // the body's origin, so the two points can be told apart.
    offset.SetAsBox(0.5f, 0.5f, ktVec2(2.0f, 0.0f), 0.0f);
    body->CreateFixture(&offset, 1.0f);
    ktRevoluteJointDef jd;
    jd.Initialize(ground, body, ktVec2(3.0f, 3.0f));
    world.CreateJoint(&jd);

    draw.calls.clear();
    // The indices used below count from the first joint segment, so the points left by the chain
    // have to go.
    draw.points.clear();
    draw.SetFlags(ktDraw::e_jointBit | ktDraw::e_centerOfMassBit);
    world.DrawDebugData();
    const std::vector<std::string> expected = {"segment 0.5 0.8 0.8", "segment 0.5 0.8 0.8",
                                               "segment 0.5 0.8 0.8", "transform", "transform"};
    // The joint gives three segments, hence points 0 to 5. Then come the frames of the two bodies,
    // newest first, so point 6 belongs to the box and point 7 to the ground.
    ASSERT_EQ(draw.calls, expected);
    // Body A's origin to anchor A, anchor A to anchor B, body B's origin to anchor B.
    EXPECT_EQ(draw.points[0].x, 0.0f);
    EXPECT_FLOAT_EQ(draw.points[1].x, 3.0f);
    EXPECT_FLOAT_EQ(draw.points[4].x, 4.0f);
    // The body's frame is drawn at its centre of mass, (5, 2), not at its origin.
    EXPECT_FLOAT_EQ(draw.points[6].x, 5.0f);
    EXPECT_FLOAT_EQ(draw.points[6].y, 2.0f);
}

TEST(World, DrawsALineBetweenTheFatBoxesOfEveryPairThatBecameAContact)
{
    ktWorld world(ktVec2(0.0f, 0.0f));
    DrawRecorder draw;
    world.SetDebugDraw(&draw);
    // Two overlapping boxes make a pair; a third far away makes none.
    ktBody* a = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 1.0f, 1.0f);
    ktBody* b = CreateBox(&world, kt_staticBody, ktVec2(1.5f, 0.5f), 1.0f, 2.0f);
    CreateBox(&world, kt_dynamicBody, ktVec2(40.0f, 0.0f), 1.0f, 1.0f);
    draw.SetFlags(ktDraw::e_pairBit);
    world.DrawDebugData();
    EXPECT_TRUE(draw.calls.empty()) << "no contact before the first step";

    world.Step(1.0f / 60.0f, 8, 3);
    ASSERT_EQ(world.GetContactCount(), 1);
    world.DrawDebugData();
    ASSERT_EQ(draw.calls, std::vector<std::string>{"segment 0.3 0.9 0.9"});
    const ktBroadPhase& bp = world.GetContactManager().m_broadPhase;
    // The centres are read after the step, from the same fat boxes the drawing used, so they can
    // be compared exactly.
    const ktVec2 centres[2] = {
        bp.GetFatAABB(a->GetFixtureList()->m_proxies[0].proxyId).GetCenter(),
        bp.GetFatAABB(b->GetFixtureList()->m_proxies[0].proxyId).GetCenter()};
    // The contact orders its fixtures as it likes: either end may be either box.
    const bool straight = draw.points[0].x == centres[0].x && draw.points[1].x == centres[1].x;
    const bool swapped = draw.points[0].x == centres[1].x && draw.points[1].x == centres[0].x;
    EXPECT_TRUE(straight || swapped);
    // If the two heights were equal, the check that follows could not tell whether an end has the
    // y of its own box or of the other.
    EXPECT_NE(centres[0].y, centres[1].y);
    EXPECT_TRUE(draw.points[0].y == (straight ? centres[0].y : centres[1].y));
}

// ----------------------------------------------------------------------------------------- dump

std::vector<std::string> Lines(const std::string& text)
{
    // getline drops the line breaks, and a break at the very end adds no empty entry, so the size
    // is the true number of lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
    {
        lines.push_back(line);
    }
    return lines;
}

TEST(World, DumpOfAnEmptyWorldIsEightLines)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    testing::internal::CaptureStdout();
    world.Dump();
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    // Even with no bodies or joints the arrays are allocated, with a count of 0, and released
    // again, joints before bodies.
    const std::vector<std::string> expected = {
        "ktVec2 g(0.000000000000000e+00f, -1.000000000000000e+01f);",
        "m_world->SetGravity(g);",
        "ktBody** bodies = (ktBody**)ktAlloc(0 * sizeof(ktBody*));",
        "ktJoint** joints = (ktJoint**)ktAlloc(0 * sizeof(ktJoint*));",
        "ktFree(joints);",
        "ktFree(bodies);",
        "joints = NULL;",
        "bodies = NULL;"};
    EXPECT_EQ(lines, expected);
}

TEST(World, DumpWritesBodiesFixturesAndJointsAsCreationCode)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBody* first = CreateBox(&world, kt_dynamicBody, ktVec2(1.0f, 2.0f), 0.5f, 0.25f);
    ktBodyDef bd;
    // Both flags are switched off so that they print as 0, in contrast to the first body, where
    // the same flags are on.
    bd.allowSleep = false;
    bd.awake = false;
    ktBody* second = world.CreateBody(&bd);
    ktRevoluteJointDef jd;
    // The newer body is body A, so the joint's lines must refer to bodies[0] for A and bodies[1]
    // for B, against the order of creation.
    jd.Initialize(second, first, ktVec2(1.0f, 2.0f));
    world.CreateJoint(&jd);

    testing::internal::CaptureStdout();
    world.Dump();
    std::string text = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines = Lines(text);

    // Newest body first, numbered 0, 1, ...
    EXPECT_EQ(second->m_islandIndex, 0);
    // The dump stores its numbering in the bodies themselves, and the fixture and joint lines take
    // their indices from it.
    EXPECT_EQ(first->m_islandIndex, 1);
    EXPECT_EQ(lines[2], "ktBody** bodies = (ktBody**)ktAlloc(2 * sizeof(ktBody*));");
    EXPECT_EQ(lines[4], "{");
    EXPECT_EQ(lines[5], "  ktBodyDef bd;");
    EXPECT_EQ(lines[6], "  bd.type = ktBodyType(0);");
    EXPECT_EQ(lines[13], "  bd.allowSleep = bool(0);");
    EXPECT_EQ(lines[14], "  bd.awake = bool(0);");
    EXPECT_EQ(lines[19], "  bodies[0] = m_world->CreateBody(&bd);");

    // The lines of the other body and the joint are looked up by their text, wherever they stand,
    // so their order is not checked here.
    auto contains = [&](const std::string& line)
    { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // The dynamic, awake body that may sleep prints the flag bits themselves.
    EXPECT_TRUE(contains("  bd.type = ktBodyType(2);"));
    EXPECT_TRUE(contains("  bd.position.Set(1.000000000000000e+00f, 2.000000000000000e+00f);"));
    // The printed number is the masked bit, 4 for this flag, and not 1. Any value but zero
    // converts to true when the dumped code is compiled.
    EXPECT_TRUE(contains("  bd.allowSleep = bool(4);"));
    EXPECT_TRUE(contains("  bd.awake = bool(2);"));
    EXPECT_TRUE(contains("  bd.active = bool(32);"));
    EXPECT_TRUE(contains("    fd.density = 1.000000000000000e+00f;"));
    EXPECT_TRUE(contains("    fd.filter.maskBits = uint16(65535);"));
    EXPECT_TRUE(contains("    ktPolygonShape shape;"));
    EXPECT_TRUE(contains("    ktVec2 vs[8];"));
    // The fourth corner, anticlockwise from the lower left, is the upper left one: half extents of
    // 0.5 and 0.25 give (-0.5, 0.25). The array has eight slots, of which a box fills four.
    EXPECT_TRUE(contains("    vs[3].Set(-5.000000000000000e-01f, 2.500000000000000e-01f);"));
    EXPECT_TRUE(contains("    shape.Set(vs, 4);"));
    EXPECT_TRUE(contains("    bodies[1]->CreateFixture(&fd);"));
    EXPECT_TRUE(contains("  ktRevoluteJointDef jd;"));
    EXPECT_TRUE(contains("  jd.bodyA = bodies[0];"));
    EXPECT_TRUE(contains("  jd.bodyB = bodies[1];"));
    EXPECT_TRUE(contains("  joints[0] = m_world->CreateJoint(&jd);"));
    EXPECT_EQ(lines.back(), "bodies = NULL;");
}

} // namespace
