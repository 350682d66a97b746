// Fixtures: definition copies, proxies per shape child, the default filter rule, refiltering and
// sensors.
#include "WorldTestUtil.h"

#include "collision/shapes/ktChainShape.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kttest;

namespace
{

// Sets nearly every field away from its default and reads each back from the fixture, then changes
// the original shape to show that the fixture no longer depends on it.
TEST(Fixture, DefinitionIsCopiedAndTheShapeCloned)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    ktBody* body = world.CreateBody(&bd);
    int tag = 0;
    ktCircleShape circle;
    circle.m_radius = 0.75f;
    ktFixtureDef fd;
    fd.shape = &circle;
    fd.friction = 0.6f;
    fd.restitution = 0.3f;
    fd.density = 2.0f;
    fd.isSensor = true;
    fd.userData = &tag;
    fd.filter.categoryBits = 0x0004;
    fd.filter.groupIndex = -3;
    ktFixture* f = body->CreateFixture(&fd);
    // If the fixture shared this shape, its radius would now read 5 and the point at 0.8 below
    // would be inside.
    circle.m_radius = 5.0f;

    EXPECT_NE(f->GetShape(), &circle);
    EXPECT_EQ(f->GetShape()->m_radius, 0.75f);
    EXPECT_EQ(f->GetType(), ktShape::e_circle);
    EXPECT_EQ(f->GetFriction(), 0.6f);
    EXPECT_EQ(f->GetRestitution(), 0.3f);
    EXPECT_EQ(f->GetDensity(), 2.0f);
    EXPECT_TRUE(f->IsSensor());
    EXPECT_EQ(f->GetUserData(), &tag);
    EXPECT_EQ(f->GetFilterData().categoryBits, 0x0004);
    // The mask was not set above, so this is the default: collide with every category.
    EXPECT_EQ(f->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(f->GetFilterData().groupIndex, -3);
    EXPECT_EQ(f->GetBody(), body);
    // The body is at the origin, so world and local points agree. The two points lie on either
    // side of the cloned radius of 0.75.
    EXPECT_TRUE(f->TestPoint(ktVec2(0.7f, 0.0f)));
    EXPECT_FALSE(f->TestPoint(ktVec2(0.8f, 0.0f)));

    // The shape-and-density shortcut uses the default material.
    ktFixture* g = body->CreateFixture(&circle, 1.0f);
    EXPECT_FLOAT_EQ(g->GetFriction(), 0.2f);
    EXPECT_EQ(g->GetRestitution(), 0.0f);
    EXPECT_FALSE(g->IsSensor());
}

TEST(Fixture, ChainHasOneProxyPerEdge)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    // The offset makes world boxes differ from the chain's local coordinates, so a box that
    // ignored the body's position would fail below.
    bd.position.Set(1.0f, 0.0f);
    ktBody* body = world.CreateBody(&bd);
    ktVec2 vs[4] = {ktVec2(0.0f, 0.0f), ktVec2(2.0f, 0.0f), ktVec2(3.0f, 1.0f), ktVec2(3.0f, 4.0f)};
    ktChainShape chain;
    chain.CreateChain(vs, 4);
    ktFixture* f = body->CreateFixture(&chain, 0.0f);

    // Four vertices of an open chain make three edges. The loop below indexes the proxies, so a
    // wrong count must stop the test here.
    ASSERT_EQ(f->m_proxyCount, 3);
    EXPECT_EQ(world.GetProxyCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(f->m_proxies[i].childIndex, i);
        EXPECT_EQ(f->m_proxies[i].fixture, f);
        const ktAABB& box = f->GetAABB(i);
        // The segment's own box, shifted by the body position.
        EXPECT_EQ(box.lowerBound.x, ktMin(vs[i].x, vs[i + 1].x) + 1.0f);
        // The body is moved along x only, so y needs no shift. For edge 1, from (2, 0) to (3, 1),
        // the lower x is 3 and the upper y is 1. Exact equality means that the fixture's box
        // carries no margin.
        EXPECT_EQ(box.upperBound.y, ktMax(vs[i].y, vs[i + 1].y));
        // The broad phase hands back the address of the fixture's own proxy entry, so entries must
        // not move while their proxies exist.
        EXPECT_EQ(world.GetContactManager().m_broadPhase.GetUserData(f->m_proxies[i].proxyId),
                  &f->m_proxies[i]);
    }

    // Inactive bodies have no proxies at all.
    body->SetActive(false);
    EXPECT_EQ(f->m_proxyCount, 0);
    EXPECT_EQ(world.GetProxyCount(), 0);
    // The entries outlive their proxies: only the count drops to 0, and the id becomes -1 to mark
    // that it names nothing.
    EXPECT_EQ(f->m_proxies[0].proxyId, -1);
}

// Two filters and whether fixtures carrying them may collide. The test asks in both orders, so the
// result must not depend on which filter comes first.
struct FilterCase
{
    ktFilter a;
    ktFilter b;
    bool collide;
};

ktFilter MakeFilter(uint16_t category, uint16_t mask, int16_t group)
{
    ktFilter f;
    f.categoryBits = category;
    f.maskBits = mask;
    f.groupIndex = group;
    return f;
}

class DefaultFilter : public ::testing::TestWithParam<FilterCase>
{
};

TEST_P(DefaultFilter, FollowsGroupsThenCategories)
{
    const FilterCase fc = GetParam();
    ktWorld world(ktVec2(0.0f, 0.0f));
    ktBodyDef bd;
    ktBody* body = world.CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = 1.0f;
    ktFixtureDef fd;
    fd.shape = &circle;
    // The fixture copies the filter, so the definition can be reused for the second fixture
    // without changing the first.
    fd.filter = fc.a;
    ktFixture* a = body->CreateFixture(&fd);
    fd.filter = fc.b;
    ktFixture* b = body->CreateFixture(&fd);

    ktContactFilter filter;
    // The filter is asked directly and no step is taken, so only the rule itself is tested. Both
    // fixtures sit on one body, which does not affect the answer.
    EXPECT_EQ(filter.ShouldCollide(a, b), fc.collide);
    EXPECT_EQ(filter.ShouldCollide(b, a), fc.collide);
}

// Worked through for the third and fourth cases: categories 2 and 4 with masks 0x0004 and 0x0002
// accept each other, since 2 & 2 and 4 & 4 are nonzero. With the second mask at 0x0001, 2 & 1 is
// 0, and one refusal is enough.
INSTANTIATE_TEST_SUITE_P(
    Fixture, DefaultFilter,
    ::testing::Values(FilterCase{MakeFilter(1, 0xFFFF, 0), MakeFilter(1, 0xFFFF, 0), true},
                      // Masks must accept each other's category both ways.
                      FilterCase{MakeFilter(1, 0xFFFE, 0), MakeFilter(1, 0xFFFF, 0), false},
                      FilterCase{MakeFilter(2, 0x0004, 0), MakeFilter(4, 0x0002, 0), true},
                      FilterCase{MakeFilter(2, 0x0004, 0), MakeFilter(4, 0x0001, 0), false},
                      // A shared negative group never collides, whatever the masks.
                      FilterCase{MakeFilter(1, 0xFFFF, -2), MakeFilter(1, 0xFFFF, -2), false},
                      // A shared positive group always collides, whatever the masks.
                      FilterCase{MakeFilter(1, 0x0000, 3), MakeFilter(1, 0x0000, 3), true},
                      // Different groups fall back to the masks.
                      FilterCase{MakeFilter(1, 0xFFFF, -2), MakeFilter(1, 0xFFFF, -3), true},
                      FilterCase{MakeFilter(1, 0x0000, 2), MakeFilter(1, 0xFFFF, 3), false}));

TEST(Fixture, NewFilterEndsRejectedContactsAndRestoresAcceptedPairs)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    // Half height 0.5 at height 0.45 sinks the box 0.05 into the ground, so the first step finds a
    // contact.
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.45f), 0.5f, 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);

    EventLog log;
    // Attached after the contact began, so the first event logged is its end.
    world.SetContactListener(&log);
    ktFixture* f = box->GetFixtureList();
    // A copy of the current filter, so only the mask changes. The group stays 0, which leaves the
    // decision to the masks.
    ktFilter none = f->GetFilterData();
    none.maskBits = 0;
    f->SetFilterData(none);
    EXPECT_EQ(world.GetContactCount(), 1); // only flagged so far
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 0);
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events[0], "end");

    // Without contacts, refiltering only touches the proxies, and the next step pairs again.
    f->SetFilterData(ktFilter());
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 1);
    // The log is destroyed before the world, as it was declared later, so the world must not keep
    // a pointer to it.
    world.SetContactListener(nullptr);
}

TEST(Fixture, SensorWakesOnlyOnChangeAndNeverSupports)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f);
    ktFixture* f = box->GetFixtureList();
    box->SetAwake(false);
    // The fixture is not a sensor yet, so this changes nothing and must leave the body asleep.
    f->SetSensor(false);
    EXPECT_FALSE(box->IsAwake());
    f->SetSensor(true);
    EXPECT_TRUE(box->IsAwake());

    EventLog log;
    world.SetContactListener(&log);
    StepWorld(&world, 60);
    world.SetContactListener(nullptr);
    // The sensor overlaps the ground and reports it, but the box falls through.
    EXPECT_LT(box->GetPosition().y, -3.0f);
    // Guards the two index accesses below.
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events[0], "begin");
    EXPECT_EQ(log.events[1], "end");
    // A sensor contact only begins and ends. It is never solved, so neither solver callback may
    // appear even though the box passed through the ground.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "pre"), 0);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "post"), 0);
}

} // namespace
