// What the contact listener is handed: PreSolve's old manifold is the one the contact held after
// the previous update (impulses of the last solve included), and PostSolve reports the impulses
// of every solve, the time-of-impact sub-steps' included.
#include "WorldTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace kttest;

namespace
{

/// Compares two manifolds field by field; a copy must be exact.
::testing::AssertionResult SameManifold(const ktManifold& expected, const ktManifold& actual)
{
    if (expected.pointCount != actual.pointCount)
    {
        return ::testing::AssertionFailure()
               << "point count " << actual.pointCount << ", expected " << expected.pointCount;
    }
    if (expected.pointCount == 0)
    {
        return ::testing::AssertionSuccess();
    }
    if (expected.type != actual.type || expected.localNormal.x != actual.localNormal.x ||
        expected.localNormal.y != actual.localNormal.y ||
        expected.localPoint.x != actual.localPoint.x ||
        expected.localPoint.y != actual.localPoint.y)
    {
        return ::testing::AssertionFailure() << "type, normal or reference point differ";
    }
    for (int i = 0; i < expected.pointCount; ++i)
    {
        const ktManifoldPoint& e = expected.points[i];
        const ktManifoldPoint& a = actual.points[i];
        if (e.localPoint.x != a.localPoint.x || e.localPoint.y != a.localPoint.y ||
            e.id.key != a.id.key || e.normalImpulse != a.normalImpulse ||
            e.tangentImpulse != a.tangentImpulse)
        {
            return ::testing::AssertionFailure()
                   << "point " << i << ": impulse " << a.normalImpulse << ", expected "
                   << e.normalImpulse << "; id " << a.id.key << ", expected " << e.id.key;
        }
    }
    return ::testing::AssertionSuccess();
}

/// Checks every PreSolve's old manifold against the contact's manifold as it stood after the
/// previous step (the only update of a step when continuous collision is off).
struct OldManifoldListener : ktContactListener
{
    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override
    {
        ktManifold none{};
        auto it = previous.find(contact);
        const ktManifold& expected = it != previous.end() ? it->second : none;
        EXPECT_TRUE(SameManifold(expected, *oldManifold)) << "at step " << step;
        firstTouches += oldManifold->pointCount == 0 ? 1 : 0;
        pointChanges += oldManifold->pointCount != contact->GetManifold()->pointCount ? 1 : 0;
        ++calls;
    }

    void AfterStep(ktWorld& world)
    {
        previous.clear();
        for (ktContact* c = world.GetContactList(); c; c = c->GetNext())
        {
            previous[c] = *c->GetManifold();
        }
        ++step;
    }

    std::map<const ktContact*, ktManifold> previous;
    int step = 0;
    int calls = 0;
    int firstTouches = 0; ///< PreSolves of a contact that had no points before
    int pointChanges = 0; ///< PreSolves whose update changed the number of points
};

} // namespace

// Boxes and a ball land on the ground and on each other: a tilted box on a corner first and then
// flat, a flat box on a box, a ball. Each first touch must show an empty old manifold, and every
// later one the previous step's, with the impulses that step's solve stored in it.
TEST(ContactListener, PreSolveIsHandedThePreviousStepsManifold)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetContinuousPhysics(false);
    OldManifoldListener listener;
    world.SetContactListener(&listener);
    CreateGroundEdge(&world);
    CreateBox(&world, kt_dynamicBody, ktVec2(-3.0f, 1.2f), 0.5f, 0.5f, 1.0f, 0.4f);
    CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f);
    CreateBox(&world, kt_dynamicBody, ktVec2(0.2f, 2.0f), 0.5f, 0.5f);
    CreateCircle(&world, kt_dynamicBody, ktVec2(3.0f, 1.0f), 0.5f);
    for (int i = 0; i < 120; ++i)
    {
        StepWorld(&world, 1);
        listener.AfterStep(world);
    }
    EXPECT_GT(listener.calls, 100);
    EXPECT_GE(listener.firstTouches, 4);
    EXPECT_GE(listener.pointChanges, 5); // the tilted box going from one corner to two
}

namespace
{

/// The normal impulses PostSolve reports for one fixture's contacts, summed per step.
struct ImpulseListener : ktContactListener
{
    void PreSolve(ktContact* contact, const ktManifold*) override
    {
        preSolves += Involves(contact) ? 1 : 0;
    }
    void PostSolve(ktContact* contact, const ktContactImpulse* impulse) override
    {
        if (!Involves(contact))
        {
            return;
        }
        ++postSolves;
        for (int i = 0; i < impulse->count; ++i)
        {
            normalImpulse += impulse->normalImpulses[i];
        }
    }
    bool Involves(const ktContact* contact) const
    {
        return contact->GetFixtureA() == watched || contact->GetFixtureB() == watched;
    }
    void Clear()
    {
        preSolves = 0;
        postSolves = 0;
        normalImpulse = 0.0f;
    }

    const ktFixture* watched = nullptr;
    int preSolves = 0;
    int postSolves = 0;
    float normalImpulse = 0.0f;
};

/// Whether any contact of the body is touching.
bool Touching(ktBody* body)
{
    for (ktContactEdge* ce = body->GetContactList(); ce; ce = ce->next)
    {
        if (ce->contact->IsTouching())
        {
            return true;
        }
    }
    return false;
}

} // namespace

// A ball at 120 m/s (2 m a step) meets a thin wall in the middle of a step: the discrete solve
// sees no touching contact, the time-of-impact sub-step stops the ball at the wall. That solve
// must be reported: PostSolve in the same step, with the impulse that stopped the ball, m v.
TEST(ContactListener, PostSolveReportsTheTimeOfImpactSubStep)
{
    for (float restitution : {0.0f, 0.5f})
    {
        SCOPED_TRACE(restitution);
        ktWorld world(ktVec2(0.0f, 0.0f));
        ImpulseListener listener;
        world.SetContactListener(&listener);
        CreateBox(&world, kt_staticBody, ktVec2(10.0f, 0.0f), 0.05f, 2.0f);
        ktBody* ball = CreateCircle(&world, kt_dynamicBody, ktVec2(0.0f, 0.0f), 0.25f, 1.0f, 0.2f,
                                    restitution);
        ball->SetLinearVelocity(ktVec2(120.0f, 0.0f));
        listener.watched = ball->GetFixtureList();

        int impactStep = -1;
        for (int i = 0; i < 10 && impactStep < 0; ++i)
        {
            const bool touchingBefore = Touching(ball);
            const float vBefore = ball->GetLinearVelocity().x;
            listener.Clear();
            StepWorld(&world, 1);
            const float vAfter = ball->GetLinearVelocity().x;
            if (vAfter < 0.5f * vBefore)
            {
                impactStep = i;
                ASSERT_FALSE(touchingBefore) << "the discrete solve could have met the wall";
                EXPECT_GE(listener.preSolves, 1);
                ASSERT_GE(listener.postSolves, 1);
                const float expected = ball->GetMass() * (vBefore - vAfter);
                EXPECT_NEAR(listener.normalImpulse, expected, 0.01f * expected);
                // Restitution applies in the sub-step (the approach is far above the threshold).
                EXPECT_NEAR(vAfter, -restitution * vBefore, 0.01f * vBefore);
            }
        }
        ASSERT_GE(impactStep, 0) << "the ball never met the wall";
        EXPECT_LT(ball->GetPosition().x, 9.95f - 0.25f + kt_linearSlop);
    }
}
