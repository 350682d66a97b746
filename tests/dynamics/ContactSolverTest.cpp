// The contact solver against closed-form rigid-body mechanics: momentum and angular-momentum
// balances of single impulses, Coulomb friction, restitution, Baumgarte position correction, and
// the same laws observed through whole world steps.
//
// Sections: harness - velocity solver - position solver - world steps.
#include "ContactTestWorld.h"

#include "dynamics/contacts/ktContactSolver.h"
#include "foundation/ktStackAllocator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{

// --------------------------------------------------------------------------------------- harness

ktTimeStep MakeStep(bool warmStarting, float dtRatio = 1.0f)
{
    ktTimeStep step;
    step.dt = kTestDt;
    step.inv_dt = 1.0f / kTestDt;
    step.dtRatio = dtRatio;
    step.velocityIterations = 8;
    step.positionIterations = 3;
    step.warmStarting = warmStarting;
    step.constraintOrder = kt_colourOrder;
    return step;
}

// A solver over every touching contact of the world, as an island of the given bodies would
// build it: body i gets island index i and its state is copied into the arrays. By default the
// solver of one island that allows any sequence of passes; `stepSolver` makes the one a world
// step uses, whose passes come in the step's sequence.
struct SolverHarness
{
    SolverHarness(ktWorld& world, std::vector<ktBody*> islandBodies, const ktTimeStep& step,
                  bool stepSolver = false)
        : stack(new ktStackAllocator), bodies(std::move(islandBodies))
    {
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            ktBody* b = bodies[i];
            b->m_islandIndex = static_cast<int>(i);
            positions.push_back(ktPosition{b->m_sweep.c, b->m_sweep.a});
            velocities.push_back(ktVelocity{b->m_linearVelocity, b->m_angularVelocity});
        }
        for (ktContact* c = world.GetContactList(); c; c = c->GetNext())
        {
            if (c->IsTouching())
            {
                contacts.push_back(c);
            }
        }
        ktContactSolverDef def;
        def.step = step;
        def.contacts = contacts.data();
        def.count = static_cast<int>(contacts.size());
        def.positions = positions.data();
        def.velocities = velocities.data();
        def.allocator = stack.get();
        if (stepSolver == false)
        {
            solver.reset(new ktContactSolver(&def));
            return;
        }
        solver.reset(new ktContactSolver(step, def.count, static_cast<int>(bodies.size()),
                                         def.positions, def.velocities, def.allocator));
        solver->AddContacts(def.contacts, def.count, 0);
        solver->Order();
    }

    ktContactVelocityConstraint& Constraint(int i) { return solver->m_velocityConstraints[i]; }

    /// World position of point j of velocity constraint i.
    ktVec2 WorldPoint(int i, int j)
    {
        const ktContactVelocityConstraint& vc = Constraint(i);
        return positions[vc.indexA].c + vc.points[j].rA;
    }

    std::unique_ptr<ktStackAllocator> stack;
    std::vector<ktBody*> bodies;
    std::vector<ktPosition> positions;
    std::vector<ktVelocity> velocities;
    std::vector<ktContact*> contacts;
    std::unique_ptr<ktContactSolver> solver; // last: destroyed before the arrays and the stack
};

// A world without gravity in which the manifolds are computed (a zero step) but nothing moves.
struct StillWorld : ContactTestWorld
{
    StillWorld() : ContactTestWorld(ktVec2(0.0f, 0.0f)) {}
    void Collide() { world.Step(0.0f, 8, 3); }
};

// ------------------------------------------------------------------------------- velocity solver

// Contacts only push: bodies already separating keep their velocity, through the one-point
// solver (ball) and the two-point block solver (box).
TEST(ContactSolverVelocity, SeparatingBodiesAreNotPulledBack)
{
    for (bool box : {false, true})
    {
        SCOPED_TRACE(box ? "box" : "ball");
        StillWorld t;
        ktBody* body = box ? t.AddBox(ktVec2(0.0f, 0.5f)) : t.AddBall(ktVec2(0.0f, 0.5f));
        body->SetLinearVelocity(ktVec2(0.0f, 2.0f));
        t.Collide();

        SolverHarness h(t.world, {t.ground, body}, MakeStep(false));
        h.solver->InitializeVelocityConstraints();
        ASSERT_EQ(h.Constraint(0).pointCount, box ? 2 : 1);
        h.solver->SolveVelocityConstraints();
        EXPECT_EQ(h.velocities[1].v.y, 2.0f);
        EXPECT_EQ(h.velocities[1].w, 0.0f);
        for (int j = 0; j < h.Constraint(0).pointCount; ++j)
        {
            EXPECT_EQ(h.Constraint(0).points[j].normalImpulse, 0.0f);
        }
    }
}

// A unit box (mass 1) landing flat at 2 m/s: the block solver stops it in one iteration, and by
// symmetry each corner takes half of the momentum m v.
TEST(ContactSolverVelocity, BlockSolverStopsASymmetricBoxWithEqualImpulses)
{
    StillWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    box->SetLinearVelocity(ktVec2(0.0f, -2.0f));
    t.Collide();

    SolverHarness h(t.world, {t.ground, box}, MakeStep(false));
    h.solver->InitializeVelocityConstraints();
    ASSERT_EQ(h.contacts.size(), 1u);
    ASSERT_EQ(h.Constraint(0).pointCount, 2);
    h.solver->SolveVelocityConstraints();

    const ktContactVelocityConstraint& vc = h.Constraint(0);
    EXPECT_NEAR(vc.points[0].normalImpulse, 1.0f, 1e-5f);
    EXPECT_NEAR(vc.points[1].normalImpulse, 1.0f, 1e-5f);
    EXPECT_NEAR(h.velocities[1].v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(h.velocities[1].v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(h.velocities[1].w, 0.0f, 1e-5f);
    EXPECT_EQ(h.velocities[0].v.y, 0.0f); // the static ground takes no impulse

    // The accumulated impulses become the manifold's warm-starting values.
    h.solver->StoreImpulses();
    const ktManifold* m = h.contacts[0]->GetManifold();
    EXPECT_NEAR(m->points[0].normalImpulse, 1.0f, 1e-5f);
    EXPECT_NEAR(m->points[1].normalImpulse, 1.0f, 1e-5f);
}

// A ball hitting the ground at speed v leaves at e v when v exceeds the 1 m/s threshold, and
// does not bounce at all below it.
TEST(ContactSolverVelocity, RestitutionAppliesOnlyAboveTheThreshold)
{
    struct Case
    {
        float restitution, approachSpeed, separatingSpeed;
    };
    const Case cases[] = {
        {0.5f, 4.0f, 2.0f}, {1.0f, 3.0f, 3.0f}, {0.8f, 1.5f, 1.2f},
        {0.0f, 5.0f, 0.0f}, {1.0f, 0.9f, 0.0f}, {1.0f, 1.0f, 0.0f},
    };
    for (const Case& rc : cases)
    {
        SCOPED_TRACE(testing::Message() << "e " << rc.restitution << ", v " << rc.approachSpeed);
        StillWorld t;
        ktBody* ball = t.AddBall(ktVec2(0.0f, 0.5f), 0.5f, 0.2f, rc.restitution);
        ball->SetLinearVelocity(ktVec2(0.0f, -rc.approachSpeed));
        t.Collide();

        SolverHarness h(t.world, {t.ground, ball}, MakeStep(false));
        h.solver->InitializeVelocityConstraints();
        h.solver->SolveVelocityConstraints();
        EXPECT_NEAR(h.velocities[1].v.y, rc.separatingSpeed, 1e-4f);
        EXPECT_NEAR(h.velocities[1].v.x, 0.0f, 1e-6f);
    }
}

// A unit box sliding at (3, -1) on ground with friction 0.5. Rigid-body balances with both
// corners pushing and sliding (|t_i| = mu n_i) give: n1 + n2 = m * 1 (the fall stops),
// friction mu (n1 + n2) = 0.5 (so vx ends at 2.5), and zero net torque about the centre,
// 0.5 (n2 - n1) = 0.5 mu (n1 + n2), hence n1 = 0.25 at the trailing corner, n2 = 0.75 at the
// leading one.
TEST(ContactSolverVelocity, SlidingFrictionFollowsCoulombAndTipsTheLoad)
{
    StillWorld t;
    t.groundFixture->SetFriction(0.5f);
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f), 0.5f, 0.5f, 0.5f);
    box->SetLinearVelocity(ktVec2(3.0f, -1.0f));
    t.Collide();

    SolverHarness h(t.world, {t.ground, box}, MakeStep(false));
    h.solver->InitializeVelocityConstraints();
    const ktContactVelocityConstraint& vc = h.Constraint(0);
    ASSERT_EQ(vc.pointCount, 2);
    for (int iteration = 0; iteration < 100; ++iteration)
    {
        // Friction is solved first, bounded by the normal impulses the iteration starts with.
        float normalBefore[2] = {vc.points[0].normalImpulse, vc.points[1].normalImpulse};
        h.solver->SolveVelocityConstraints();
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_LE(std::fabs(vc.points[j].tangentImpulse), 0.5f * normalBefore[j] + 1e-6f);
        }
    }

    EXPECT_NEAR(h.velocities[1].v.x, 2.5f, 1e-3f);
    EXPECT_NEAR(h.velocities[1].v.y, 0.0f, 1e-3f);
    EXPECT_NEAR(h.velocities[1].w, 0.0f, 1e-3f);
    for (int j = 0; j < 2; ++j)
    {
        bool leading = h.WorldPoint(0, j).x > 0.0f;
        EXPECT_NEAR(vc.points[j].normalImpulse, leading ? 0.75f : 0.25f, 1e-3f);
        EXPECT_NEAR(std::fabs(vc.points[j].tangentImpulse), 0.5f * vc.points[j].normalImpulse,
                    1e-4f);
    }
}

// Two manifold points at the same place make K singular: only the first point is solved.
TEST(ContactSolverVelocity, IllConditionedBlockFallsBackToOnePoint)
{
    StillWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
    t.Collide();
    ktManifold* m = t.world.GetContactList()->GetManifold();
    ASSERT_EQ(m->pointCount, 2);
    m->points[1].localPoint = m->points[0].localPoint;

    SolverHarness h(t.world, {t.ground, box}, MakeStep(false));
    h.solver->InitializeVelocityConstraints();
    EXPECT_EQ(h.Constraint(0).pointCount, 1);
}

TEST(ContactSolverVelocity, WarmStartScalesAndAppliesTheStoredImpulses)
{
    for (bool warm : {false, true})
    {
        SCOPED_TRACE(warm ? "warm" : "cold");
        StillWorld t;
        ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f));
        t.Collide();
        ktManifold* m = t.world.GetContactList()->GetManifold();
        ASSERT_EQ(m->pointCount, 2);
        for (int j = 0; j < 2; ++j)
        {
            m->points[j].normalImpulse = 0.3f;
            m->points[j].tangentImpulse = 0.1f;
        }

        // The step is half as long as the previous one.
        SolverHarness h(t.world, {t.ground, box}, MakeStep(warm, 0.5f));
        const ktContactVelocityConstraint& vc = h.Constraint(0);
        for (int j = 0; j < 2; ++j)
        {
            EXPECT_EQ(vc.points[j].normalImpulse, warm ? 0.15f : 0.0f);
            EXPECT_EQ(vc.points[j].tangentImpulse, warm ? 0.05f : 0.0f);
        }
        if (!warm)
        {
            continue;
        }

        // Two normal impulses of 0.15 push the unit box up by 0.3 m/s; two tangent impulses of
        // 0.05 at the bottom face (0.5 below the centre) give |dvx| = 0.1 and, with I = 1/6,
        // w = 6 * 0.5 * dvx = 3 dvx.
        h.solver->InitializeVelocityConstraints();
        h.solver->WarmStart();
        const ktVelocity& v = h.velocities[1];
        EXPECT_NEAR(v.v.y, 0.3f, 1e-6f);
        EXPECT_NEAR(std::fabs(v.v.x), 0.1f, 1e-6f);
        EXPECT_NEAR(v.w, 3.0f * v.v.x, 1e-5f);
    }
}

// ------------------------------------------------------------------------------- position solver

// A ball above the ground's centre: its single point lies on the normal through the ball's
// centre, so one iteration lifts it by exactly -C = -clamp(beta (s + slop), -0.2, 0).
TEST(ContactSolverPosition, BaumgarteCorrectionOfOneIteration)
{
    struct Case
    {
        float centreY;
        float radius;
        bool toi;
        float lift;
        bool solved;
    };
    // Separation s = centreY - radius - 0.01 (the ground's skin).
    const Case cases[] = {
        {0.40f, 0.5f, false, 0.2f * 0.105f, false},  // s = -0.11
        {-0.30f, 0.5f, false, 0.2f * 0.805f, false}, // centre inside the ground: s = -0.81
        {-0.30f, 1.0f, false, 0.2f, false},          // s = -1.31: the correction is capped
        {0.50f, 0.5f, false, 0.2f * 0.005f, true},   // s = -0.01, within 3 slops
        {0.51f, 0.5f, false, 0.0f, true},            // s = 0: nothing to correct
        {0.50f, 0.5f, true, 0.75f * 0.005f, false},  // s = -0.01 is beyond 1.5 slops
        {0.505f, 0.5f, true, 0.0f, true},            // s = -0.005: exactly the slop
        {0.40f, 0.5f, true, 0.75f * 0.105f, false},
    };
    for (const Case& pc : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "y " << pc.centreY << ", r " << pc.radius << (pc.toi ? " toi" : ""));
        StillWorld t;
        ktBody* ball = t.AddBall(ktVec2(0.0f, pc.centreY), pc.radius);
        t.Collide();
        SolverHarness h(t.world, {ball, t.ground}, MakeStep(false));
        ASSERT_EQ(h.contacts.size(), 1u);

        bool solved = pc.toi ? h.solver->SolveTOIPositionConstraints(0, 1)
                             : h.solver->SolvePositionConstraints();
        EXPECT_EQ(solved, pc.solved);
        EXPECT_NEAR(h.positions[0].c.y - pc.centreY, pc.lift, 1e-6f);
        EXPECT_NEAR(h.positions[0].c.x, 0.0f, 1e-6f);
        EXPECT_EQ(h.positions[1].c.y, t.ground->m_sweep.c.y);
    }
}

TEST(ContactSolverPosition, IterationsConvergeToTheSlop)
{
    StillWorld t;
    ktBody* ball = t.AddBall(ktVec2(0.0f, 0.3f));
    t.Collide();
    SolverHarness h(t.world, {ball, t.ground}, MakeStep(false));

    int iterations = 1;
    while (!h.solver->SolvePositionConstraints())
    {
        ASSERT_LT(++iterations, 40);
    }
    // Converged: the separation is back within three slops and never overshoots the surface.
    float separation = h.positions[0].c.y - 0.51f;
    EXPECT_GE(separation, -3.0f * kt_linearSlop);
    EXPECT_LE(separation, 0.0f);
}

// In a time-of-impact sub-step only the two event bodies move: a third ball pressed onto the
// first one stays where it is, while the discrete solver moves it.
TEST(ContactSolverPosition, TOISolverMovesOnlyTheEventBodies)
{
    for (bool toi : {true, false})
    {
        SCOPED_TRACE(toi ? "toi" : "discrete");
        StillWorld t;
        ktBody* lower = t.AddBall(ktVec2(0.0f, 0.45f));
        ktBody* upper = t.AddBall(ktVec2(0.0f, 1.35f)); // overlaps the lower ball by 0.1
        t.Collide();
        SolverHarness h(t.world, {lower, t.ground, upper}, MakeStep(false));
        ASSERT_EQ(h.contacts.size(), 2u);

        ktVec2 upperBefore = h.positions[2].c;
        ktVec2 lowerBefore = h.positions[0].c;
        if (toi)
        {
            h.solver->SolveTOIPositionConstraints(0, 1);
        }
        else
        {
            h.solver->SolvePositionConstraints();
        }
        EXPECT_NE(h.positions[0].c.y, lowerBefore.y);
        if (toi)
        {
            EXPECT_EQ(h.positions[2].c.x, upperBefore.x);
            EXPECT_EQ(h.positions[2].c.y, upperBefore.y);
        }
        else
        {
            EXPECT_GT(h.positions[2].c.y, upperBefore.y);
        }
    }
}

// A step's solver builds its position records in the room of its velocity records once the
// impulses are stored. Over a heap of overlapping boxes and balls (one- and two-point contacts,
// in groups and alone), warm started, it must give the bits and the reported impulses of the
// solver whose records each have their own array.
TEST(ContactSolverPosition, StepSolverMatchesTheSolverWithSeparateRecords)
{
    StillWorld t;
    std::vector<ktBody*> bodies = {t.ground};
    for (int i = 0; i < 12; ++i)
    {
        float x = 0.9f * static_cast<float>(i % 6) - 2.0f;
        float y = 0.45f + 0.85f * static_cast<float>(i / 6);
        bodies.push_back(i % 3 == 0 ? t.AddBall(ktVec2(x, y), 0.5f)
                                    : t.AddBox(ktVec2(x + 0.05f, y), 0.5f, 0.45f));
        bodies.back()->SetLinearVelocity(ktVec2(0.3f * static_cast<float>(i % 4), -1.0f));
    }
    t.Collide();
    // Impulses to warm start from, as a step before would have left them.
    for (ktContact* c = t.world.GetContactList(); c; c = c->GetNext())
    {
        for (int j = 0; j < c->GetManifold()->pointCount; ++j)
        {
            c->GetManifold()->points[j].normalImpulse = 0.01f * static_cast<float>(j + 1);
            c->GetManifold()->points[j].tangentImpulse = -0.002f;
        }
    }

    // Both are written before either stores into the manifolds.
    SolverHarness separate(t.world, bodies, MakeStep(true));
    SolverHarness step(t.world, bodies, MakeStep(true), true);
    ASSERT_GT(separate.contacts.size(), 12u);
    std::vector<ktContactImpulse> expected(separate.contacts.size());
    for (SolverHarness* h : {&separate, &step})
    {
        h->solver->InitializeVelocityConstraints();
        h->solver->WarmStart();
        for (int i = 0; i < 8; ++i)
        {
            h->solver->SolveVelocityConstraints();
        }
        h->solver->StoreImpulses();
        if (h == &separate)
        {
            for (size_t i = 0; i < expected.size(); ++i)
            {
                separate.solver->GetImpulse(static_cast<int>(i), &expected[i]);
            }
        }
        for (size_t i = 0; i < h->bodies.size(); ++i)
        {
            h->positions[i].c += kTestDt * h->velocities[i].v;
            h->positions[i].a += kTestDt * h->velocities[i].w;
        }
        for (int i = 0; i < 3; ++i)
        {
            h->solver->SolvePositionConstraints();
        }
    }

    bool moved = false;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(step.positions[i].c.x, separate.positions[i].c.x);
        EXPECT_EQ(step.positions[i].c.y, separate.positions[i].c.y);
        EXPECT_EQ(step.positions[i].a, separate.positions[i].a);
        EXPECT_EQ(step.velocities[i].v.x, separate.velocities[i].v.x);
        EXPECT_EQ(step.velocities[i].w, separate.velocities[i].w);
        moved = moved || separate.positions[i].a != bodies[i]->m_sweep.a;
    }
    EXPECT_TRUE(moved) << "the position passes turned nothing";
    int twoPoint = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        ktContactImpulse impulse;
        step.solver->GetImpulse(static_cast<int>(i), &impulse);
        ASSERT_EQ(impulse.count, expected[i].count);
        ASSERT_EQ(impulse.count, separate.Constraint(static_cast<int>(i)).pointCount);
        twoPoint += impulse.count == 2 ? 1 : 0;
        for (int j = 0; j < impulse.count; ++j)
        {
            EXPECT_EQ(impulse.normalImpulses[j], expected[i].normalImpulses[j]);
            EXPECT_EQ(impulse.tangentImpulses[j], expected[i].tangentImpulses[j]);
        }
    }
    EXPECT_GT(twoPoint, 0);
}

// The position pass packs its groups into the room of the velocity pass's blocks. The impulses of
// the velocity blocks must reach the manifolds whether StoreImpulses comes before the position pass
// or after it, and a velocity iteration after a position pass must go on from them as if nothing
// had come between (the velocity iterations do not read the positions).
TEST(ContactSolverPosition, PositionPassTakesTheVelocityBlocksRoom)
{
    enum Sequence
    {
        e_storeFirst,    // velocity, store, position, velocity, store
        e_positionFirst, // velocity, position, store, velocity, store
        e_noStore,       // velocity, position, velocity, store
        e_noPosition     // velocity, velocity, store
    };
    struct Outcome
    {
        std::vector<ktVelocity> velocities;
        std::vector<ktPosition> positions;
        std::vector<float> impulses; // normal and tangent of each contact's point
    };
    auto run = [](Sequence sequence)
    {
        // Eight balls sunk 0.06 into the ground, falling and sliding: eight contacts on one
        // static body, so two groups of four lanes in each pass.
        StillWorld t;
        std::vector<ktBody*> bodies{t.ground};
        for (int i = 0; i < 8; ++i)
        {
            ktBody* ball = t.AddBall(ktVec2(2.0f * i - 7.0f, 0.44f));
            ball->SetLinearVelocity(ktVec2(0.3f * i - 1.0f, -2.0f - 0.1f * i));
            bodies.push_back(ball);
        }
        t.Collide();
        SolverHarness h(t.world, bodies, MakeStep(false));
        EXPECT_EQ(h.contacts.size(), 8u);
        h.solver->InitializeVelocityConstraints();
        for (int i = 0; i < 4; ++i)
        {
            h.solver->SolveVelocityConstraints();
        }
        if (sequence == e_storeFirst)
        {
            h.solver->StoreImpulses();
        }
        if (sequence != e_noPosition)
        {
            h.solver->SolvePositionConstraints();
        }
        if (sequence == e_positionFirst)
        {
            h.solver->StoreImpulses();
        }
        h.solver->SolveVelocityConstraints();
        h.solver->StoreImpulses();

        Outcome outcome{h.velocities, h.positions, {}};
        for (ktContact* c : h.contacts)
        {
            outcome.impulses.push_back(c->GetManifold()->points[0].normalImpulse);
            outcome.impulses.push_back(c->GetManifold()->points[0].tangentImpulse);
        }
        return outcome;
    };

    Outcome reference = run(e_noPosition);
    for (float impulse : reference.impulses)
    {
        EXPECT_NE(impulse, 0.0f); // every lane pushes and rubs
    }
    Outcome storeFirst = run(e_storeFirst);
    EXPECT_NE(storeFirst.positions[1].c.y, reference.positions[1].c.y); // the pass corrected
    for (Sequence sequence : {e_storeFirst, e_positionFirst, e_noStore})
    {
        SCOPED_TRACE(testing::Message() << "sequence " << sequence);
        Outcome o = run(sequence);
        ASSERT_EQ(o.velocities.size(), reference.velocities.size());
        EXPECT_EQ(0, std::memcmp(o.velocities.data(), reference.velocities.data(),
                                 o.velocities.size() * sizeof(ktVelocity)));
        EXPECT_EQ(0, std::memcmp(o.impulses.data(), reference.impulses.data(),
                                 o.impulses.size() * sizeof(float)));
        EXPECT_EQ(0, std::memcmp(o.positions.data(), storeFirst.positions.data(),
                                 o.positions.size() * sizeof(ktPosition)));
    }
}

// ----------------------------------------------------------------------------------- world steps

// At rest, the ground must cancel gravity each step: the normal impulses of a box's two corners
// sum to m g dt, split evenly, and the box neither sinks nor rocks.
TEST(ContactSolverWorld, RestingBoxImpulsesBalanceGravity)
{
    ContactTestWorld t;
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.25f), 1.0f, 0.25f); // 2 x 0.5 at density 1: mass 1
    box->SetSleepingAllowed(false);
    t.Step(120);
    float y120 = box->GetPosition().y;

    t.listener.events.clear();
    t.Step();
    ASSERT_EQ(t.listener.Count(RecordingListener::e_postSolve), 1);
    const ktContactImpulse& impulse = t.listener.events.back().impulse;
    ASSERT_EQ(impulse.count, 2);
    float mgdt = box->GetMass() * 10.0f * kTestDt;
    EXPECT_NEAR(box->GetMass(), 1.0f, 1e-6f);
    EXPECT_GE(impulse.normalImpulses[0], 0.0f);
    EXPECT_GE(impulse.normalImpulses[1], 0.0f);
    EXPECT_NEAR(impulse.normalImpulses[0] + impulse.normalImpulses[1], mgdt, 1e-3f * mgdt);
    EXPECT_NEAR(impulse.normalImpulses[0], impulse.normalImpulses[1], 1e-2f * mgdt);

    t.Step(120);
    EXPECT_NEAR(box->GetPosition().y, y120, 1e-4f);
    EXPECT_NEAR(box->GetAngle(), 0.0f, 1e-4f);
    EXPECT_NEAR(box->GetAngularVelocity(), 0.0f, 1e-4f);
    EXPECT_NEAR(box->GetLinearVelocity().y, 0.0f, 1e-4f);
}

// Kinetic friction decelerates a sliding box by mu g, and no step's friction impulse exceeds
// mu times its normal impulse.
TEST(ContactSolverWorld, SlidingBoxDeceleratesByMuG)
{
    ContactTestWorld t;
    t.groundFixture->SetFriction(0.5f);
    ktBody* box = t.AddBox(ktVec2(-5.0f, 0.5f), 0.5f, 0.5f, 0.5f);
    box->SetLinearVelocity(ktVec2(5.0f, 0.0f));
    t.Step(10);
    float v0 = box->GetLinearVelocity().x;

    t.listener.events.clear();
    const int steps = 30;
    t.Step(steps);
    EXPECT_NEAR(v0 - box->GetLinearVelocity().x, 0.5f * 10.0f * kTestDt * steps, 0.02f);
    for (const RecordingListener::Event& e : t.listener.events)
    {
        if (e.kind != RecordingListener::e_postSolve)
        {
            continue;
        }
        for (int j = 0; j < e.impulse.count; ++j)
        {
            EXPECT_LE(std::fabs(e.impulse.tangentImpulses[j]),
                      0.5f * e.impulse.normalImpulses[j] + 1e-6f);
        }
    }
}

// A tangent speed set in PreSolve makes the ground a conveyor belt: friction drags the box up to
// the belt's speed and then holds it there.
TEST(ContactSolverWorld, TangentSpeedDrivesABoxLikeAConveyor)
{
    ContactTestWorld t;
    t.groundFixture->SetFriction(0.8f);
    ktBody* box = t.AddBox(ktVec2(0.0f, 0.5f), 0.5f, 0.5f, 0.8f);
    box->SetSleepingAllowed(false);
    t.listener.onPreSolve = [](ktContact* c) { c->SetTangentSpeed(2.0f); };
    t.Step(120);
    EXPECT_NEAR(box->GetLinearVelocity().x, 2.0f, 1e-3f);
    EXPECT_NEAR(box->GetLinearVelocity().y, 0.0f, 1e-3f);
}

} // namespace
