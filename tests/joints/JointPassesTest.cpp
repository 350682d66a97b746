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

namespace
{

// Hinged chains hanging from one static body, solved as the island order lays them out: level by
// level, each level holding the next joint of every chain. The groups of a level then take the
// links the groups of the level before just moved, lane for lane (as body A of a chain built from
// its top, body B of one visited from its tail); `layout` varies what the hand-over must survive.
struct ChainLayout
{
    const char* name;
    int chains;
    bool fromTail;  // the visiting order runs each chain from its free end
    bool collide;   // body slots that share entries of the last-mover table
    bool interrupt; // a distance joint, solved alone, and a hinge across chains between levels
};

struct Chains
{
    explicit Chains(const ChainLayout& layout) : world(ktVec2(0.0f, -10.0f))
    {
        std::mt19937 rng(7u + layout.chains);
        auto uniform = [&rng](float lo, float hi)
        { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        const int links = 9;
        auto slotOf = [&layout](int i)
        {
            // Neighbours 2m and 2m + 1 land on table entry m when colliding.
            return layout.collide ? (i % 2 == 0 ? i / 2 : 256 + i / 2) : i;
        };
        auto addBody = [&](bool dynamic)
        {
            ktBodyDef bd;
            bd.type = dynamic ? kt_dynamicBody : kt_staticBody;
            bd.position.Set(uniform(-5.0f, 5.0f), uniform(-5.0f, 5.0f));
            bd.angle = uniform(-3.0f, 3.0f);
            ktBody* body = world.CreateBody(&bd);
            if (dynamic)
            {
                ktMassData md;
                md.mass = uniform(0.5f, 4.0f);
                md.center.Set(uniform(-0.3f, 0.3f), uniform(-0.3f, 0.3f));
                md.I = uniform(0.2f, 3.0f) + md.mass * ktDot(md.center, md.center);
                body->SetMassData(&md);
            }
            int slot = slotOf(static_cast<int>(bodies.size()));
            body->m_islandIndex = slot;
            bodies.push_back(body);
            if (slot >= static_cast<int>(positions.size()))
            {
                positions.resize(slot + 1);
                velocities.resize(slot + 1);
            }
            positions[slot] = {body->GetWorldCenter(), body->GetAngle()};
            velocities[slot] = {dynamic ? ktVec2(uniform(-3.0f, 3.0f), uniform(-3.0f, 3.0f))
                                        : ktVec2(0.0f, 0.0f),
                                dynamic ? uniform(-4.0f, 4.0f) : 0.0f};
            return body;
        };
        auto hinge = [&](ktBody* a, ktBody* b)
        {
            ktRevoluteJointDef def;
            def.Initialize(a, b, ktVec2(uniform(-5.0f, 5.0f), uniform(-5.0f, 5.0f)));
            joints.push_back(world.CreateJoint(&def));
            return static_cast<int>(joints.size()) - 1;
        };

        ktBody* ground = addBody(false);
        std::vector<std::vector<int>> chainJoints(layout.chains);
        for (int c = 0; c < layout.chains; ++c)
        {
            ktBody* prev = ground;
            for (int k = 0; k < links; ++k)
            {
                ktBody* link = addBody(true);
                chainJoints[c].push_back(hinge(prev, link));
                prev = link;
            }
        }
        for (int level = 0; level < links; ++level)
        {
            int k = layout.fromTail ? links - 1 - level : level;
            for (int c = 0; c < layout.chains; ++c)
            {
                order.push_back(chainJoints[c][k]);
            }
            if (layout.interrupt && level == links / 2)
            {
                // Moves two links the level just moved, from outside the lanes.
                ktBody* a = bodies[1 + k];
                ktBody* b = bodies[1 + links + k];
                ktDistanceJointDef def;
                def.Initialize(a, b, a->GetWorldCenter(), b->GetWorldCenter());
                joints.push_back(world.CreateJoint(&def));
                order.push_back(static_cast<int>(joints.size()) - 1);
            }
            if (layout.interrupt && level == links / 2 + 2)
            {
                // Moves two links the level just moved, from a group of its own.
                order.push_back(hinge(bodies[1 + k], bodies[1 + links + k]));
                for (int c = 2; c < 5; ++c)
                {
                    order.push_back(hinge(addBody(true), addBody(true)));
                }
            }
        }

        data.step.dt = 1.0f / 60.0f;
        data.step.inv_dt = 60.0f;
        data.step.dtRatio = 1.0f;
        data.step.velocityIterations = 8;
        data.step.positionIterations = 3;
        data.step.warmStarting = true;
        data.step.constraintOrder = kt_islandOrder;
    }

    void Init()
    {
        data.positions = positions.data();
        data.velocities = velocities.data();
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

} // namespace

TEST(JointPasses, ChainsHandTheirLinksFromGroupToGroupWithTheSameBits)
{
    const ChainLayout layouts[] = {
        {"8 chains", 8, false, false, false},       {"4 chains", 4, false, false, false},
        {"12 chains", 12, false, false, false},     {"from the tail", 8, true, false, false},
        {"colliding slots", 8, false, true, false}, {"interrupted", 8, false, false, true},
        {"all of it", 12, false, true, true},
    };
    for (const ChainLayout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        Chains scalar(layout);
        Chains pass(layout);
        const int count = static_cast<int>(pass.order.size());
        std::vector<int> plan(count);
        std::vector<ktRevoluteJointLanes> fours(count / 4);
        int handOvers = 0;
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
            ktJointVelocityPass joints(pass.joints.data(), pass.order.data(), count, plan.data(),
                                       fours.data());
            for (int f = 0; f < joints.GetFourCount(); ++f)
            {
                handOvers +=
                    (fours[f].velocity.from[0] != nullptr) + (fours[f].velocity.from[1] != nullptr);
            }
            for (int i = 0; i < pass.data.step.velocityIterations; ++i)
            {
                joints.Solve(pass.data);
            }
            joints.Finish();

            for (ktBody* body : scalar.bodies)
            {
                const int b = body->m_islandIndex;
                const ktVelocity& s = scalar.velocities[b];
                const ktVelocity& p = pass.velocities[b];
                ASSERT_EQ(Bits(s.v.x), Bits(p.v.x)) << "step " << step << " slot " << b;
                ASSERT_EQ(Bits(s.v.y), Bits(p.v.y)) << "step " << step << " slot " << b;
                ASSERT_EQ(Bits(s.w), Bits(p.w)) << "step " << step << " slot " << b;
            }
            for (size_t j = 0; j < scalar.joints.size(); ++j)
            {
                ktVec2 fs = scalar.joints[j]->GetReactionForce(60.0f);
                ktVec2 fp = pass.joints[j]->GetReactionForce(60.0f);
                ASSERT_EQ(Bits(fs.x), Bits(fp.x)) << "step " << step << " joint " << j;
                ASSERT_EQ(Bits(fs.y), Bits(fp.y)) << "step " << step << " joint " << j;
            }
        }
#if KT_REVOLUTE_JOINT_FOUR
        // Every level after the first hands over its links (less where something came between).
        EXPECT_GT(handOvers, 2 * (layout.chains / 4) * 5) << handOvers;
#endif
    }
}
