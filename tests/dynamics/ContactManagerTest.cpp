// The contact manager: pair creation and its vetoes, filtering of existing contacts, destruction
// when fat boxes separate, resting pairs left alone, and waking on destruction.
#include "ContactTestWorld.h"

#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktEdgeShape.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

TEST(ContactManager, SegmentPairsNeverGetAContact)
{
    ContactTestWorld t(ktVec2(0.0f, 0.0f));
    ktEdgeShape edge;
    edge.Set(ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f));
    ktChainShape chain;
    ktVec2 points[3] = {ktVec2(-1.0f, 0.05f), ktVec2(0.0f, 0.05f), ktVec2(1.0f, 0.05f)};
    chain.CreateChain(points, 3);

    // Two crossing edges and a chain over both, each on its own dynamic body, far from the ground.
    ktShape* shapes[3] = {&edge, &edge, &chain};
    for (int i = 0; i < 3; ++i)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(0.0f, 5.0f);
        bd.angle = 0.5f * static_cast<float>(i);
        t.world.CreateBody(&bd)->CreateFixture(shapes[i], 0.0f);
    }
    t.Step(3);
    EXPECT_EQ(t.world.GetContactCount(), 0);
    EXPECT_TRUE(t.listener.events.empty());
}

TEST(ContactManager, FixturesOfOneBodyNeverPair)
{
    ContactTestWorld t(ktVec2(0.0f, 0.0f));
    ktBody* body = t.AddBox(ktVec2(0.0f, 5.0f));
    ktCircleShape circle;
    circle.m_radius = 0.5f;
    body->CreateFixture(&circle, 1.0f);
    t.Step(3);
    EXPECT_EQ(t.world.GetContactCount(), 0);
}

// A box sliding fast along the ground is re-paired by the broad-phase many times; the manager
// must keep exactly one contact, linked into both bodies' lists.
TEST(ContactManager, RepeatedPairsKeepOneContact)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(-8.0f, 0.5f));
    box->SetLinearVelocity(ktVec2(8.0f, 0.0f));
    for (int step = 0; step < 90; ++step)
    {
        t.Step();
        ASSERT_EQ(t.world.GetContactCount(), 1) << "step " << step;
    }
    ktContact* c = t.world.GetContactList();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNext(), nullptr);
    EXPECT_EQ(box->GetContactList()->contact, c);
    EXPECT_EQ(box->GetContactList()->next, nullptr);
    EXPECT_EQ(t.ground->GetContactList()->contact, c);
    EXPECT_EQ(t.ground->GetContactList()->next, nullptr);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_begin), 1);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 0);
}

// The same when creation swapped the fixtures: the ball's proxy comes first in every reported
// pair, while the contact's fixture A is the ground polygon.
TEST(ContactManager, RepeatedPairsOfASwappedContactKeepOneContact)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(-8.0f, 0.5f);
    bd.linearVelocity.Set(8.0f, 0.0f);
    ktBody* ball = world.CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = 0.5f;
    ball->CreateFixture(&circle, 1.0f);

    ktBodyDef groundDef;
    ktBody* ground = world.CreateBody(&groundDef);
    ktPolygonShape box;
    box.SetAsBox(10.0f, 0.5f, ktVec2(0.0f, -0.5f), 0.0f);
    ground->CreateFixture(&box, 0.0f);

    for (int step = 0; step < 90; ++step)
    {
        world.Step(kTestDt, 8, 3);
        ASSERT_EQ(world.GetContactCount(), 1) << "step " << step;
    }
    EXPECT_EQ(world.GetContactList()->GetFixtureA()->GetBody(), ground);
    EXPECT_GT(ball->GetPosition().x, -2.0f);
}

// A flagged contact goes through the contact filter at the next step only.
TEST(ContactManager, FlaggedContactsAreFilteredOnce)
{
    struct CountingFilter : ktContactFilter
    {
        bool ShouldCollide(ktFixture* a, ktFixture* b) override
        {
            ++calls;
            return ktContactFilter::ShouldCollide(a, b);
        }
        int calls = 0;
    };

    ContactTestWorld t;
    CountingFilter filter;
    t.world.SetContactFilter(&filter);
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    box->SetSleepingAllowed(false);
    t.Step(5);

    filter.calls = 0;
    t.world.GetContactList()->FlagForFiltering();
    t.Step(5);
    EXPECT_EQ(filter.calls, 1);
    EXPECT_EQ(t.world.GetContactCount(), 1);
}

TEST(ContactManager, ContactListsAreNewestFirstAndUnlinkCleanly)
{
    ContactTestWorld t(ktVec2(0.0f, 0.0f));
    ktBody* balls[3];
    for (int i = 0; i < 3; ++i)
    {
        balls[i] = t.AddBall(ktVec2(-3.0f + 3.0f * static_cast<float>(i), 0.45f));
        t.world.Step(0.0f, 8, 3);
    }
    ASSERT_EQ(t.world.GetContactCount(), 3);
    ktContactEdge* edge = t.ground->GetContactList();
    ktContact* c = t.world.GetContactList();
    for (int i = 2; i >= 0; --i)
    {
        ASSERT_NE(edge, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(edge->other, balls[i]);
        EXPECT_EQ(edge->contact, c);
        EXPECT_EQ(balls[i]->GetContactList()->contact, c);
        edge = edge->next;
        c = c->GetNext();
    }
    EXPECT_EQ(edge, nullptr);
    EXPECT_EQ(c, nullptr);

    // Removing the middle one leaves the outer two linked in order, both ways.
    t.world.DestroyBody(balls[1]);
    EXPECT_EQ(t.world.GetContactCount(), 2);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
    edge = t.ground->GetContactList();
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->other, balls[2]);
    ASSERT_NE(edge->next, nullptr);
    EXPECT_EQ(edge->next->other, balls[0]);
    EXPECT_EQ(edge->next->prev, edge);
    EXPECT_EQ(edge->next->next, nullptr);
    EXPECT_EQ(t.world.GetContactList()->GetNext()->GetNext(), nullptr);
}

// The continuous pass walks only the contacts that can tunnel. Reference: the world list filtered
// by body kinds, which must give the same contacts in the same order, linked both ways.
// Returns how many there are.
int ExpectTunnelingListMatchesWorldList(const ktWorld& world, int* circlePairs = nullptr)
{
    std::vector<const ktContact*> expected;
    int circles = 0;
    for (const ktContact* c = world.GetContactList(); c; c = c->GetNext())
    {
        const ktBody* a = c->GetFixtureA()->GetBody();
        const ktBody* b = c->GetFixtureB()->GetBody();
        if (a->GetType() != kt_dynamicBody || b->GetType() != kt_dynamicBody || a->IsBullet() ||
            b->IsBullet())
        {
            expected.push_back(c);
        }
        circles += c->GetFixtureA()->GetType() == ktShape::e_circle &&
                           c->GetFixtureB()->GetType() == ktShape::e_circle
                       ? 1
                       : 0;
    }
    // The manager's count of circle pairs, which picks the narrow phase's path, follows the list.
    EXPECT_EQ(world.GetContactManager().m_circlePairCount, circles);
    if (circlePairs != nullptr)
    {
        *circlePairs = ktMax(*circlePairs, circles);
    }
    std::vector<const ktContact*> listed;
    const ktContact* previous = nullptr;
    for (const ktContact* c = world.GetContactManager().m_toiList; c; c = c->TOI().next)
    {
        EXPECT_EQ(c->TOI().prev, previous);
        listed.push_back(c);
        previous = c;
    }
    EXPECT_EQ(listed, expected);
    return static_cast<int>(expected.size());
}

TEST(ContactManager, TunnelingContactsAreListedInWorldOrder)
{
    ContactTestWorld t;
    // A pile of boxes and balls on the ground (dynamic-dynamic and dynamic-static pairs), a
    // kinematic paddle among them and a bullet dropped into the pile.
    std::vector<ktBody*> bodies;
    for (int i = 0; i < 6; ++i)
    {
        float x = -2.5f + static_cast<float>(i);
        bodies.push_back(t.AddBox(ktVec2(x, 0.5f)));
        bodies.push_back(t.AddBall(ktVec2(x + 0.2f, 1.6f), 0.45f));
    }
    ktBody* paddle = t.AddBox(ktVec2(0.0f, 2.6f), 2.0f, 0.1f);
    paddle->SetType(kt_kinematicBody);
    paddle->SetLinearVelocity(ktVec2(0.5f, 0.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.bullet = true;
    bd.position.Set(0.3f, 4.0f);
    bd.linearVelocity.Set(0.0f, -20.0f);
    ktBody* bullet = t.world.CreateBody(&bd);
    ktCircleShape shot;
    shot.m_radius = 0.2f;
    bullet->CreateFixture(&shot, 1.0f);

    int tunneling = 0;
    int circlePairs = 0;
    for (int step = 0; step < 40; ++step)
    {
        t.Step();
        tunneling = ExpectTunnelingListMatchesWorldList(t.world, &circlePairs);

        // The continuous pass starts from a reset of its candidates and clears the island flags
        // of what it moves, so after the step no contact is left flagged, the pairs it never
        // looks at (which have no continuous state) carry no cached time, and no candidate has
        // taken more sub-steps than the pass allows.
        for (const ktContact* c = t.world.GetContactList(); c; c = c->GetNext())
        {
            EXPECT_EQ(c->m_flags & ktContact::e_islandFlag, 0u);
            if ((c->m_flags & ktContact::e_toiCandidateFlag) == 0)
            {
                EXPECT_EQ(c->m_flags & (ktContact::e_toiFlag | ktContact::e_toiAheadFlag), 0u);
            }
            else
            {
                EXPECT_LE(c->TOI().count, kt_maxSubSteps + 1);
            }
        }
    }
    // Both kinds are there: the test would not notice a list of all or of no contacts otherwise.
    ASSERT_GT(tunneling, 5);
    ASSERT_GT(circlePairs, 0);
    ASSERT_GT(t.world.GetContactCount(), tunneling + 5);

    // Changing a kind rebuilds the body's contacts; destroying bodies unlinks theirs.
    bodies[4]->SetType(kt_staticBody);
    t.world.DestroyBody(bodies[5]);
    t.world.DestroyBody(paddle);
    ExpectTunnelingListMatchesWorldList(t.world);
    for (int step = 0; step < 20; ++step)
    {
        t.Step();
        ExpectTunnelingListMatchesWorldList(t.world);
    }
}

TEST(ContactManager, ANewFilterEndsTheContactsItRejects)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    t.Step(5);
    ASSERT_EQ(t.world.GetContactCount(), 1);
    ASSERT_TRUE(t.world.GetContactList()->IsTouching());

    ktFilter filter;
    filter.maskBits = 0x0002; // the ground is in category 1 only
    box->GetFixtureList()->SetFilterData(filter);
    t.listener.events.clear();
    t.Step();
    EXPECT_EQ(t.world.GetContactCount(), 0);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_preSolve), 0);

    // Rejected pairs are not created again either.
    t.Step(5);
    EXPECT_EQ(t.world.GetContactCount(), 0);
}

// A contact between resting bodies costs nothing: no update, no destruction, no event, until one
// of them wakes.
TEST(ContactManager, SleepingPairsAreLeftAlone)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    for (int step = 0; step < 300 && box->IsAwake(); ++step)
    {
        t.Step();
    }
    ASSERT_FALSE(box->IsAwake());

    t.listener.events.clear();
    t.Step(10);
    EXPECT_TRUE(t.listener.events.empty());

    // Far away but still asleep: the contact stays although the fat boxes no longer overlap.
    box->SetTransform(ktVec2(0.0f, 30.0f), 0.0f);
    t.Step(3);
    EXPECT_EQ(t.world.GetContactCount(), 1);
    EXPECT_TRUE(t.listener.events.empty());

    box->SetAwake(true);
    t.Step();
    EXPECT_EQ(t.world.GetContactCount(), 0);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
}

TEST(ContactManager, DestroyingATouchingContactWakesBothBodies)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    for (int step = 0; step < 300 && box->IsAwake(); ++step)
    {
        t.Step();
    }
    ASSERT_FALSE(box->IsAwake());

    t.ground->DestroyFixture(t.groundFixture);
    EXPECT_TRUE(box->IsAwake());
    EXPECT_EQ(t.world.GetContactCount(), 0);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 1);
}

// A contact whose manifold never had points does not wake anyone when it goes.
TEST(ContactManager, DestroyingAnUntouchedContactWakesNobody)
{
    ContactTestWorld t(ktVec2(0.0f, 0.0f));
    ktBody* ball = t.AddBall(ktVec2(0.0f, 0.58f)); // within the fat boxes, not touching
    t.world.Step(0.0f, 8, 3);
    ASSERT_EQ(t.world.GetContactCount(), 1);
    ASSERT_FALSE(t.world.GetContactList()->IsTouching());

    ball->SetAwake(false);
    t.ground->DestroyFixture(t.groundFixture);
    EXPECT_FALSE(ball->IsAwake());
    EXPECT_EQ(t.world.GetContactCount(), 0);
    EXPECT_EQ(t.listener.Count(RecordingListener::e_end), 0);
}

} // namespace
