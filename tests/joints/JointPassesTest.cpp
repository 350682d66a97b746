// The joints' velocity pass against calling every joint in order: on seeded random joint sets
// (free hinges, hinges with a motor or an engaged limit, and other kinds, on two dozen bodies, one
// of them static, in a shuffled order) two identical copies are solved, one joint by joint and one
// through the pass, over two warm-started steps. Every velocity and every accumulated impulse
// must have the same bits, and the pass must really have put hinges into lanes.
#include "dynamics/ktBody.h"
#include "dynamics/ktWorld.h"
#include "joints/ktDistanceJoint.h"
#include "joints/ktJointPositionPass.h"
#include "joints/ktJointVelocityPass.h"
#include "joints/ktRevoluteJoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

constexpr int kBodies = 24;
constexpr int kJoints = 48;

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// One copy of a trial: its world, bodies in island-index order, joints, and the solver arrays.
struct Copy
{
    explicit Copy(uint32_t seed) : world(ktVec2(0.0f, 0.0f))
    {
        std::mt19937 rng(seed);
        auto uniform = [&rng](float lo, float hi)
        { return std::uniform_real_distribution<float>(lo, hi)(rng); };

        for (int i = 0; i < kBodies; ++i)
        {
            ktBodyDef bd;
            bd.type = i == 0 ? kt_staticBody : kt_dynamicBody;
            bd.position.Set(uniform(-5.0f, 5.0f), uniform(-5.0f, 5.0f));
            bd.angle = uniform(-3.0f, 3.0f);
            ktBody* body = world.CreateBody(&bd);
            if (i > 0)
            {
                ktMassData md;
                md.mass = uniform(0.5f, 4.0f);
                md.center.Set(uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f));
                md.I = uniform(0.2f, 3.0f) + md.mass * ktDot(md.center, md.center);
                body->SetMassData(&md);
            }
            body->m_islandIndex = i;
            bodies.push_back(body);
            positions.push_back({body->GetWorldCenter(), body->GetAngle()});
            velocities.push_back(
                {i == 0 ? ktVec2(0.0f, 0.0f) : ktVec2(uniform(-3.0f, 3.0f), uniform(-3.0f, 3.0f)),
                 i == 0 ? 0.0f : uniform(-4.0f, 4.0f)});
        }

        for (int j = 0; j < kJoints; ++j)
        {
            int a = static_cast<int>(rng() % kBodies);
            int b = static_cast<int>(rng() % (kBodies - 1));
            b += b >= a ? 1 : 0;
            ktVec2 anchor(uniform(-5.0f, 5.0f), uniform(-5.0f, 5.0f));
            int kind = static_cast<int>(rng() % 8);
            if (kind == 0)
            {
                ktDistanceJointDef def;
                def.Initialize(bodies[a], bodies[b], bodies[a]->GetWorldCenter(), anchor);
                joints.push_back(world.CreateJoint(&def));
                continue;
            }
            ktRevoluteJointDef def;
            def.Initialize(bodies[a], bodies[b], anchor);
            // A reference angle off the bodies' angles, so that a narrow limit is engaged.
            def.referenceAngle += uniform(-0.5f, 0.5f);
            def.enableMotor = kind == 1;
            def.motorSpeed = uniform(-2.0f, 2.0f);
            def.maxMotorTorque = uniform(0.0f, 20.0f);
            def.enableLimit = kind == 2;
            def.lowerAngle = -0.1f;
            def.upperAngle = 0.1f;
            joints.push_back(world.CreateJoint(&def));
        }

        order.resize(kJoints);
        for (int j = 0; j < kJoints; ++j)
        {
            order[j] = j;
        }
        std::shuffle(order.begin(), order.end(), rng);

        data.step.dt = 1.0f / 60.0f;
        data.step.inv_dt = 60.0f;
        data.step.dtRatio = 1.0f;
        data.step.velocityIterations = 8;
        data.step.positionIterations = 3;
        data.step.warmStarting = true;
        data.step.constraintOrder = kt_islandOrder;
        data.positions = positions.data();
        data.velocities = velocities.data();
    }

    void Init()
    {
        for (ktJoint* joint : joints)
        {
            joint->InitVelocityConstraints(data);
        }
    }

    ktWorld world;
    std::vector<ktBody*> bodies;
    std::vector<ktJoint*> joints;
    std::vector<int> order;
    std::vector<ktPosition> positions;
    std::vector<ktVelocity> velocities;
    ktSolverData data;
};

// Moves both copies by their velocities, then runs three position iterations on each, the joints
// spread over three islands of which a varying one counts as solved; the islands' verdicts must
// agree. Returns the pass's number of four-joint groups.
int PositionIterations(Copy* scalar, Copy* pass, uint32_t seed)
{
    for (Copy* copy : {scalar, pass})
    {
        for (int b = 1; b < kBodies; ++b)
        {
            copy->positions[b].c += copy->data.step.dt * copy->velocities[b].v;
            copy->positions[b].a += copy->data.step.dt * copy->velocities[b].w;
        }
    }
    std::vector<int> islands(kJoints);
    for (int j = 0; j < kJoints; ++j)
    {
        islands[j] = j % 3;
    }
    std::vector<int> plan(kJoints);
    std::vector<ktRevoluteJointLanes> fours(kJoints / 4);
    ktJointPositionPass joints(pass->joints.data(), pass->order.data(), kJoints, plan.data(),
                               fours.data());
    for (int i = 0; i < 3; ++i)
    {
        bool solved[3] = {false, false, false};
        solved[(seed + i) % 3] = i > 0;
        bool okayScalar[3] = {true, true, true};
        bool okayPass[3] = {true, true, true};
        for (int k : scalar->order)
        {
            if (!solved[islands[k]])
            {
                bool okay = scalar->joints[k]->SolvePositionConstraints(scalar->data);
                okayScalar[islands[k]] = okayScalar[islands[k]] && okay;
            }
        }
        joints.Solve(pass->data, islands.data(), solved, okayPass);
        for (int r = 0; r < 3; ++r)
        {
            EXPECT_EQ(okayScalar[r], okayPass[r]) << "seed " << seed << " island " << r;
        }
    }
    return joints.GetFourCount();
}

} // namespace

TEST(JointPasses, GiveTheBitsOfSolvingEveryJointInOrder)
{
    int lanes = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed)
    {
        Copy scalar(seed);
        Copy pass(seed);
        std::vector<int> plan(kJoints);
        std::vector<ktRevoluteJointLanes> fours(kJoints / 4);
        for (int step = 0; step < 2; ++step)
        {
            scalar.Init();
            for (int i = 0; i < scalar.data.step.velocityIterations; ++i)
            {
                for (int k : scalar.order)
                {
                    scalar.joints[k]->SolveVelocityConstraints(scalar.data);
                }
            }

            pass.Init();
            ktJointVelocityPass joints(pass.joints.data(), pass.order.data(), kJoints, plan.data(),
                                       fours.data());
            for (int i = 0; i < pass.data.step.velocityIterations; ++i)
            {
                joints.Solve(pass.data);
            }
            joints.Finish();
            lanes += 4 * joints.GetFourCount();

            for (int b = 0; b < kBodies; ++b)
            {
                const ktVelocity& s = scalar.velocities[b];
                const ktVelocity& p = pass.velocities[b];
                EXPECT_EQ(Bits(s.v.x), Bits(p.v.x)) << "seed " << seed << " body " << b;
                EXPECT_EQ(Bits(s.v.y), Bits(p.v.y)) << "seed " << seed << " body " << b;
                EXPECT_EQ(Bits(s.w), Bits(p.w)) << "seed " << seed << " body " << b;
            }
            lanes += 4 * PositionIterations(&scalar, &pass, seed + step);
            for (int b = 0; b < kBodies; ++b)
            {
                const ktPosition& s = scalar.positions[b];
                const ktPosition& p = pass.positions[b];
                EXPECT_EQ(Bits(s.c.x), Bits(p.c.x)) << "seed " << seed << " body " << b;
                EXPECT_EQ(Bits(s.c.y), Bits(p.c.y)) << "seed " << seed << " body " << b;
                EXPECT_EQ(Bits(s.a), Bits(p.a)) << "seed " << seed << " body " << b;
            }
            for (int j = 0; j < kJoints; ++j)
            {
                ktVec2 fs = scalar.joints[j]->GetReactionForce(60.0f);
                ktVec2 fp = pass.joints[j]->GetReactionForce(60.0f);
                EXPECT_EQ(Bits(fs.x), Bits(fp.x)) << "seed " << seed << " joint " << j;
                EXPECT_EQ(Bits(fs.y), Bits(fp.y)) << "seed " << seed << " joint " << j;
                EXPECT_EQ(Bits(scalar.joints[j]->GetReactionTorque(60.0f)),
                          Bits(pass.joints[j]->GetReactionTorque(60.0f)))
                    << "seed " << seed << " joint " << j;
            }
        }
    }
    // Two dozen bodies leave few runs of four hinges on eight different ones, but some.
#if KT_REVOLUTE_JOINT_FOUR
    EXPECT_GT(lanes, 0);
#endif
    std::printf("joints solved in lanes: %d of %d\n", lanes, 40 * 2 * 2 * kJoints);
}
