// Body construction, mass properties, type/transform/activity changes and the small operations
// on velocities, forces and sleep.
#include "WorldTestUtil.h"

#include "collision/shapes/ktChainShape.h"
#include "joints/ktRevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kttest;

namespace
{

// GoogleTest builds a new fixture object for each test, so each one starts in an empty world with
// gravity (0, -10) and cannot see bodies or joints left by another.
class BodyTest : public ::testing::Test
{
protected:
    ktWorld world{ktVec2(0.0f, -10.0f)};

    // Makes a dynamic body without fixtures. With nothing to give it mass it has mass 1, no
    // rotational inertia and its centre at its origin, which is the state several tests below
    // start from.
    ktBody* Dynamic(const ktVec2& position = ktVec2(0.0f, 0.0f))
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = position;
        return world.CreateBody(&bd);
    }
};

TEST_F(BodyTest, DefinitionSetsFlagsPoseAndUnitMass)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position.Set(1.0f, 2.0f);
    bd.angle = 0.5f;
    bd.bullet = true;
    bd.fixedRotation = true;
    bd.allowSleep = false;
    bd.awake = false;
    ktBody* body = world.CreateBody(&bd);

    // The whole flag word is compared, so this also proves that the awake and auto-sleep flags are
    // clear, as the definition asked.
    EXPECT_EQ(body->m_flags,
              ktBody::e_bulletFlag | ktBody::e_fixedRotationFlag | ktBody::e_activeFlag);
    EXPECT_EQ(body->GetPosition().x, 1.0f);
    EXPECT_EQ(body->GetAngle(), 0.5f);
    EXPECT_FLOAT_EQ(body->GetTransform().q.s, std::sin(0.5f));
    // Without fixtures the centre of mass coincides with the body origin, so it sits at the
    // definition's y.
    EXPECT_EQ(body->GetWorldCenter().y, 2.0f);
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->m_invMass, 1.0f);
    EXPECT_EQ(body->m_I, 0.0f);

    // A default definition makes a static body. It keeps mass 0 and inverse mass 0 instead of the
    // unit mass a dynamic body falls back to.
    ktBodyDef sd;
    ktBody* ground = world.CreateBody(&sd);
    EXPECT_EQ(ground->GetMass(), 0.0f);
    EXPECT_EQ(ground->m_invMass, 0.0f);
}

TEST_F(BodyTest, MassOfABoxFromItsDensityAndOffset)
{
    ktBody* body = Dynamic(ktVec2(1.0f, 1.0f));
    ktPolygonShape box;
    // A 2 x 1 box of density 3, centred at (2, 0) in the body: m = 6, I_c = m (w^2 + h^2) / 12.
    box.SetAsBox(1.0f, 0.5f, ktVec2(2.0f, 0.0f), 0.0f);
    body->CreateFixture(&box, 3.0f);

    EXPECT_FLOAT_EQ(body->GetMass(), 6.0f);
    EXPECT_FLOAT_EQ(body->m_invMass, 1.0f / 6.0f);
    // m_I is the inertia about the centre of mass: 6 x 5 / 12 = 2.5. GetInertia is about the body
    // origin and adds m d^2 = 6 x 2^2 = 24, giving 26.5.
    EXPECT_NEAR(body->m_I, 6.0f * (4.0f + 1.0f) / 12.0f, 1e-5f);
    EXPECT_NEAR(body->GetInertia(), 6.0f * (4.0f + 1.0f) / 12.0f + 6.0f * 4.0f, 1e-4f);
    EXPECT_NEAR(body->GetLocalCenter().x, 2.0f, 1e-6f);
    // Body position (1, 1) plus the local centre (2, 0), with no rotation, gives (3, 1).
    EXPECT_NEAR(body->GetWorldCenter().x, 3.0f, 1e-6f);
    EXPECT_NEAR(body->GetWorldCenter().y, 1.0f, 1e-6f);
}

TEST_F(BodyTest, MasslessFixturesLeaveUnitMass)
{
    ktBody* body = Dynamic();
    ktEdgeShape edge;
    edge.Set(ktVec2(0.0f, 0.0f), ktVec2(1.0f, 0.0f));
    // An edge has no area, so even density 5 adds no mass. The circle below has area but no
    // density.
    body->CreateFixture(&edge, 5.0f);
    ktCircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 0.0f);
    // The recomputation is requested explicitly because adding a fixture of density 0 does not
    // trigger one. The total is still zero, so the fallback to mass 1 applies.
    body->ResetMassData();
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->m_I, 0.0f);
    EXPECT_EQ(body->GetLocalCenter().x, 0.0f);
}

TEST_F(BodyTest, ZeroDensityFixtureDoesNotRecomputeTheMass)
{
    ktBody* body = Dynamic();
    ktMassData md;
    md.mass = 7.0f;
    md.center.Set(0.0f, 0.0f);
    md.I = 2.0f;
    // An explicit mass that no fixture accounts for, so any recomputation would show as a change
    // from 7.
    body->SetMassData(&md);

    ktCircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 0.0f);
    EXPECT_EQ(body->GetMass(), 7.0f);

    // A fixture with density recomputes the mass from the fixtures alone. The override of 7 is
    // lost, and what remains is the area pi times density 1.
    body->CreateFixture(&circle, 1.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 3.14159265f);
}

TEST_F(BodyTest, FixedRotationHasNoInertia)
{
    ktBody* body = Dynamic();
    ktCircleShape circle;
    circle.m_radius = 1.0f;
    body->CreateFixture(&circle, 1.0f);
    // A disc about its centre: m r^2 / 2 with m = pi and r = 1.
    EXPECT_FLOAT_EQ(body->m_I, 0.5f * 3.14159265f);
    body->SetAngularVelocity(2.0f);

    body->SetFixedRotation(true);
    EXPECT_EQ(body->m_I, 0.0f);
    EXPECT_EQ(body->m_invI, 0.0f);
    // Only the inertia goes to zero. The spin the body already had is kept, so fixing the rotation
    // does not stop it.
    EXPECT_EQ(body->GetAngularVelocity(), 2.0f);

    // Releasing the rotation derives the inertia from the fixtures again, so the earlier value
    // returns.
    body->SetFixedRotation(false);
    EXPECT_FLOAT_EQ(body->m_I, 0.5f * 3.14159265f);
}

TEST_F(BodyTest, CancelledCentralInertiaNeverGivesAnInfiniteInverse)
{
    // A small circle far from the body origin: its inertia about the origin is dominated by
    // m d^2, and in float the shift to the centre cancels the central part entirely.
    for (float distance : {1000.0f, 3000.0f})
    {
        ktBody* body = Dynamic();
        ktCircleShape circle;
        circle.m_radius = 0.01f;
        circle.m_p.Set(distance, 0.0f);
        body->CreateFixture(&circle, 1.0f);
        // At distance 1000 the circle has m d^2 of about 314 and a central part of about 1.6e-8,
        // far below what a float can resolve at 314. The difference may not end up negative, nor
        // its inverse infinite.
        EXPECT_GE(body->m_I, 0.0f) << distance;
        EXPECT_TRUE(std::isfinite(body->m_invI) && body->m_invI >= 0.0f) << distance;

        ktMassData md;
        md.mass = 1.0f;
        md.center.Set(distance, 0.0f);
        md.I = 0.5f * distance * distance; // less than m d^2: inconsistent user data
        body->SetMassData(&md);
        // Shifting to the centre gives 0.5 d^2 - d^2, which is negative. Such a body must get
        // inverse inertia 0, so that it behaves as if it could not be turned.
        EXPECT_EQ(body->m_invI, 0.0f) << distance;

        body->SetAngularVelocity(1.0f);
        StepWorld(&world, 10);
        EXPECT_TRUE(std::isfinite(body->GetAngle()) && std::isfinite(body->GetPosition().x));
        // Removed so that the next distance is tried in an empty world.
        world.DestroyBody(body);
    }
}

TEST_F(BodyTest, MovingTheCentreKeepsTheOriginVelocity)
{
    ktBody* body = Dynamic(ktVec2(3.0f, 4.0f));
    body->SetLinearVelocity(ktVec2(1.0f, 0.0f));
    body->SetAngularVelocity(2.0f);
    // Taken before the fixture exists, while centre and origin still coincide, so it equals the
    // linear velocity (1, 0).
    ktVec2 originVelocity = body->GetLinearVelocityFromWorldPoint(body->GetPosition());

    ktCircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(0.0f, 1.0f);
    // The circle is the only mass, so the centre jumps to (0, 1). The stored linear velocity
    // belongs to the centre and must be adjusted, or the body's origin would change speed.
    body->CreateFixture(&circle, 1.0f);

    // v_centre = v_origin + w x r with r = (0, 1): (1 - 2, 0).
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().x, -1.0f);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, 0.0f);
    ktVec2 after = body->GetLinearVelocityFromWorldPoint(body->GetPosition());
    EXPECT_FLOAT_EQ(after.x, originVelocity.x);
    EXPECT_FLOAT_EQ(after.y, originVelocity.y);
}

TEST_F(BodyTest, SetMassDataOverridesAndIsIgnoredForStaticBodies)
{
    ktBody* body = Dynamic();
    ktMassData md;
    md.mass = -2.0f; // non-positive masses become 1
    md.center.Set(1.0f, 0.0f);
    md.I = 3.0f; // about the origin
    body->SetMassData(&md);
    EXPECT_EQ(body->GetMass(), 1.0f);
    // The shift to the centre uses the corrected mass: 3 - 1 x 1^2 = 2. With the given mass of -2
    // it would come out as 5.
    EXPECT_FLOAT_EQ(body->m_I, 2.0f);
    EXPECT_FLOAT_EQ(body->GetInertia(), 3.0f);
    EXPECT_EQ(body->GetWorldCenter().x, 1.0f);

    ktBodyDef bd;
    ktBody* ground = world.CreateBody(&bd);
    md.mass = 5.0f;
    ground->SetMassData(&md);
    EXPECT_EQ(ground->GetMass(), 0.0f);
}

TEST_F(BodyTest, VelocitySettersWakeOnlyForNonZeroValues)
{
    ktBody* body = Dynamic();
    body->SetAwake(false);
    body->SetLinearVelocity(ktVec2(0.0f, 0.0f));
    body->SetAngularVelocity(0.0f);
    EXPECT_FALSE(body->IsAwake());
    body->SetAngularVelocity(0.5f);
    EXPECT_TRUE(body->IsAwake());
    // Putting a body to sleep also clears its velocities, which the next check relies on.
    body->SetAwake(false);
    EXPECT_EQ(body->GetAngularVelocity(), 0.0f);
    body->SetLinearVelocity(ktVec2(0.0f, 1.0f));
    EXPECT_TRUE(body->IsAwake());

    ktBodyDef bd;
    ktBody* ground = world.CreateBody(&bd);
    ground->SetLinearVelocity(ktVec2(1.0f, 1.0f));
    ground->SetAngularVelocity(1.0f);
    EXPECT_EQ(ground->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(ground->GetAngularVelocity(), 0.0f);
}

TEST_F(BodyTest, ForcesAndImpulsesActOnlyOnDynamicBodies)
{
    for (ktBodyType type : {kt_staticBody, kt_kinematicBody, kt_dynamicBody})
    {
        ktBodyDef bd;
        bd.type = type;
        // Starting asleep shows that forces and impulses wake a dynamic body and leave the other
        // types as they were.
        bd.awake = false;
        ktBody* body = world.CreateBody(&bd);
        body->ApplyForce(ktVec2(1.0f, 0.0f), ktVec2(0.0f, 1.0f));
        body->ApplyTorque(2.0f);
        body->ApplyLinearImpulse(ktVec2(0.0f, 3.0f), ktVec2(1.0f, 0.0f));
        bool dynamic = type == kt_dynamicBody;
        EXPECT_EQ(body->IsAwake(), dynamic);
        EXPECT_EQ(body->m_force.x, dynamic ? 1.0f : 0.0f);
        // Torque: r x F = (0, 1) x (1, 0) = -1, plus 2.
        EXPECT_EQ(body->m_torque, dynamic ? 1.0f : 0.0f);
        EXPECT_EQ(body->GetLinearVelocity().y, dynamic ? 3.0f : 0.0f);
    }
}

TEST_F(BodyTest, SetTypeToStaticStopsTheBodyAndDropsItsContacts)
{
    CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.45f), 0.5f, 0.5f);
    StepWorld(&world, 1);
    ASSERT_NE(box->GetContactList(), nullptr);

    EventLog log;
    // Attached only after the contact has formed, so the log holds just what the type change
    // causes.
    world.SetContactListener(&log);
    box->SetLinearVelocity(ktVec2(1.0f, 2.0f));
    box->SetType(kt_staticBody);
    EXPECT_EQ(box->GetContactList(), nullptr);
    EXPECT_EQ(box->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(box->GetMass(), 0.0f);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0], "end");

    // Static against static: the next pair search finds the pair but refuses it.
    StepWorld(&world, 1);
    EXPECT_EQ(box->GetContactList(), nullptr);

    // Dynamic again: the touched proxies re-create the contact at the next step.
    box->SetType(kt_dynamicBody);
    EXPECT_TRUE(box->IsAwake());
    EXPECT_EQ(box->GetMass(), 1.0f);
    StepWorld(&world, 1);
    EXPECT_NE(box->GetContactList(), nullptr);
    // The world belongs to the fixture and outlives the local log, so it must not keep a pointer
    // to it.
    world.SetContactListener(nullptr);
}

TEST_F(BodyTest, KinematicAndStaticBodiesNeverCollide)
{
    ktBody* a = CreateBox(&world, kt_kinematicBody, ktVec2(0.0f, 0.0f), 1.0f, 1.0f);
    ktBody* b = CreateBox(&world, kt_kinematicBody, ktVec2(0.5f, 0.0f), 1.0f, 1.0f);
    ktBody* c = CreateBox(&world, kt_staticBody, ktVec2(0.0f, 0.5f), 1.0f, 1.0f);
    StepWorld(&world, 2);
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_FALSE(a->ShouldCollide(b));
    EXPECT_FALSE(a->ShouldCollide(c));
    ktBody* d = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.2f), 1.0f, 1.0f);
    EXPECT_TRUE(d->ShouldCollide(c));
    StepWorld(&world, 1);
    // The dynamic body overlaps the three others and pairs with each of them. The pairs among
    // those three still add nothing.
    EXPECT_EQ(world.GetContactCount(), 3);
}

TEST_F(BodyTest, JointWithoutCollideConnectedVetoesTheBodies)
{
    ktBody* a = Dynamic();
    ktBody* b = Dynamic(ktVec2(1.0f, 0.0f));
    EXPECT_TRUE(a->ShouldCollide(b));
    ktRevoluteJointDef jd;
    jd.Initialize(a, b, ktVec2(0.5f, 0.0f));
    ktJoint* joint = world.CreateJoint(&jd);
    EXPECT_FALSE(a->ShouldCollide(b));
    // Asked from both sides, since the joint must block the pair whichever body is queried.
    EXPECT_FALSE(b->ShouldCollide(a));
    world.DestroyJoint(joint);
    jd.collideConnected = true;
    world.CreateJoint(&jd);
    // This would also fail if the destroyed joint were still linked to the bodies, because one
    // blocking joint is enough.
    EXPECT_TRUE(a->ShouldCollide(b));
}

TEST_F(BodyTest, SetTransformMovesTheProxiesAndFindsContactsAtOnce)
{
    CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 10.0f), 0.5f, 0.5f);
    StepWorld(&world, 1);
    box->SetAwake(false);
    ASSERT_EQ(world.GetContactCount(), 0);

    // Teleporting does not wake the body by itself.
    box->SetTransform(ktVec2(-3.0f, 20.0f), 0.0f);
    EXPECT_FALSE(box->IsAwake());
    EXPECT_EQ(world.GetContactCount(), 0);

    box->SetTransform(ktVec2(2.0f, 0.4f), 0.25f);
    // No step has run since the move, so SetTransform itself must have searched for new pairs.
    EXPECT_EQ(world.GetContactCount(), 1);
    EXPECT_EQ(box->GetPosition().x, 2.0f);
    EXPECT_EQ(box->GetAngle(), 0.25f);
    // The start of the sweep is moved together with its end. Otherwise the teleport would look
    // like motion across the whole distance.
    EXPECT_EQ(box->m_sweep.c0.x, box->m_sweep.c.x);
    EXPECT_EQ(box->m_sweep.a0, 0.25f);
    // The proxy box is the exact shape box at the new pose (no displacement), fattened in the
    // tree only.
    ktAABB exact;
    box->GetFixtureList()->GetShape()->ComputeAABB(&exact, box->GetTransform(), 0);
    EXPECT_EQ(box->GetFixtureList()->GetAABB(0).lowerBound.x, exact.lowerBound.x);
    EXPECT_EQ(box->GetFixtureList()->GetAABB(0).upperBound.y, exact.upperBound.y);
}

TEST_F(BodyTest, DeactivationRemovesProxiesAndContacts)
{
    CreateGroundEdge(&world);
    ktBody* box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.45f), 0.5f, 0.5f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);
    int proxies = world.GetProxyCount();

    box->SetActive(false);
    EXPECT_FALSE(box->IsActive());
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(box->GetFixtureList()->m_proxyCount, 0);
    // The box's fixture has a single proxy, so the count drops by exactly one.
    EXPECT_EQ(world.GetProxyCount(), proxies - 1);

    // An inactive body is not simulated.
    ktVec2 p = box->GetPosition();
    StepWorld(&world, 10);
    EXPECT_EQ(box->GetPosition().y, p.y);

    box->SetActive(true);
    // Proxies return at once on activation, while the contact needs the next step to be found.
    EXPECT_EQ(world.GetProxyCount(), proxies);
    StepWorld(&world, 1);
    EXPECT_EQ(world.GetContactCount(), 1);
}

TEST_F(BodyTest, DestroyFixtureEndsItsContactsAndRecomputesTheMass)
{
    CreateGroundEdge(&world);
    ktBody* body = Dynamic(ktVec2(0.0f, 0.45f));
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    ktFixture* low = body->CreateFixture(&box, 1.0f);
    // The shape is reused for a second box 3 m higher, clear of the ground, so the one contact
    // belongs to the low fixture. The masses are 1 x 1 and 1 x 2, in total 3.
    box.SetAsBox(0.5f, 0.5f, ktVec2(0.0f, 3.0f), 0.0f);
    body->CreateFixture(&box, 2.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 3.0f);
    StepWorld(&world, 1);
    ASSERT_EQ(world.GetContactCount(), 1);

    EventLog log;
    world.SetContactListener(&log);
    world.SetDestructionListener(&log);
    body->DestroyFixture(low);
    world.SetContactListener(nullptr);
    world.SetDestructionListener(nullptr);

    // The log serves as both listeners, and the exact comparison allows nothing besides the
    // contact's end.
    EXPECT_EQ(log.events, std::vector<std::string>{"end"});
    EXPECT_EQ(world.GetContactCount(), 0);
    EXPECT_EQ(body->m_fixtureCount, 1);
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
    // With both boxes the centre was at (1 x 0 + 2 x 3) / 3 = 2. Only the upper box is left, so it
    // moves to 3.
    EXPECT_NEAR(body->GetLocalCenter().y, 3.0f, 1e-6f);
}

} // namespace
