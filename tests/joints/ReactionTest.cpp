// Reaction forces: a body hanging at rest from the ground through any kind of joint is held up by
// exactly its weight, and a cantilever weld also by the torque of that weight about the anchor.
// Without warm starting a joint forgets its impulses when a step begins.
#include "JointTestWorld.h"

#include "dynamics/ktTimeStep.h"
#include "foundation/ktBlockAllocator.h"
#include "joints/ktDistanceJoint.h"
#include "joints/ktFrictionJoint.h"
#include "joints/ktGearJoint.h"
#include "joints/ktMouseJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktPulleyJoint.h"
#include "joints/ktRevoluteJoint.h"
#include "joints/ktRopeJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Reaction = JointTestWorld;

const ktVec2 kPivot(0.0f, 10.0f);
const float kMass = 3.0f;

struct HangCase
{
    const char* name;
    ktVec2 offset;       // body centre relative to the pivot, at rest
    float settleSeconds; // soft joints need to sag into equilibrium first
    float torque;        // expected reaction torque
    std::function<ktJoint*(ktWorld&, ktBody* ground, ktBody* body)> create;
};

ktJoint* Make(ktWorld& world, const ktJointDef& def)
{
    return world.CreateJoint(&def);
}

const HangCase kHangCases[] = {
    {"revolute", ktVec2(0.0f, -2.0f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktRevoluteJointDef d;
         d.Initialize(g, b, kPivot);
         return Make(w, d);
     }},
    {"prismatic", ktVec2(0.5f, 0.0f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktPrismaticJointDef d;
         d.Initialize(g, b, b->GetPosition(), ktVec2(0.0f, 1.0f));
         d.enableLimit = true; // resting on its lower limit
         d.lowerTranslation = 0.0f;
         d.upperTranslation = 1.0f;
         return Make(w, d);
     }},
    {"distance", ktVec2(0.0f, -1.5f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktDistanceJointDef d;
         d.Initialize(g, b, kPivot, b->GetPosition());
         return Make(w, d);
     }},
    {"rope", ktVec2(0.0f, -1.5f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktRopeJointDef d;
         d.bodyA = g;
         d.bodyB = b;
         d.localAnchorA = kPivot;
         d.localAnchorB.SetZero();
         d.maxLength = 1.5f;
         return Make(w, d);
     }},
    {"wheel", ktVec2(0.0f, -1.0f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktWheelJointDef d;
         d.Initialize(g, b, b->GetPosition(), ktVec2(1.0f, 0.0f)); // the weight is off-axis
         return Make(w, d);
     }},
    {"weld", ktVec2(0.0f, -1.0f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktWeldJointDef d;
         d.Initialize(g, b, kPivot);
         return Make(w, d);
     }},
    {"weld cantilever", ktVec2(1.2f, 0.0f), 1.0f, kMass* kTestGravity * 1.2f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktWeldJointDef d;
         d.Initialize(g, b, kPivot);
         return Make(w, d);
     }},
    {"friction", ktVec2(0.0f, 0.0f), 1.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktFrictionJointDef d;
         d.Initialize(g, b, b->GetPosition());
         d.maxForce = 2.0f * kMass * kTestGravity;
         d.maxTorque = 1.0f;
         return Make(w, d);
     }},
    {"mouse", ktVec2(0.0f, 0.0f), 4.0f, 0.0f,
     [](ktWorld& w, ktBody* g, ktBody* b)
     {
         ktMouseJointDef d;
         d.bodyA = g;
         d.bodyB = b;
         d.target = b->GetPosition();
         d.maxForce = 1000.0f * kMass;
         return Make(w, d);
     }},
};

} // namespace

TEST_F(Reaction, HangingBodyIsHeldByItsWeight)
{
    const float inv_dt = 1.0f / kTestStep;
    for (const HangCase& c : kHangCases)
    {
        SCOPED_TRACE(c.name);
        ktBody* body = CreateBody(kPivot + c.offset, kMass, 0.5f);
        ktJoint* joint = c.create(world, ground, body);
        Step(StepsFor(c.settleSeconds));

        ktVec2 force = joint->GetReactionForce(inv_dt);
        EXPECT_NEAR(force.x, 0.0f, 1e-3f * kMass * kTestGravity);
        EXPECT_NEAR(force.y, kMass * kTestGravity, 1e-3f * kMass * kTestGravity);
        EXPECT_NEAR(joint->GetReactionTorque(inv_dt), c.torque, 1e-3f * kMass * kTestGravity);
        EXPECT_LT(body->GetLinearVelocity().Length(), 1e-3f);
        world.DestroyBody(body);
    }
}

// Loaded joints hold impulses; a step without warm starting starts each of them from zero and
// leaves the velocities untouched until the iterations run.
TEST_F(Reaction, WithoutWarmStartingImpulsesStartFromZero)
{
    for (const HangCase& c : kHangCases)
    {
        SCOPED_TRACE(c.name);
        ktBody* body = CreateBody(kPivot + c.offset, kMass, 0.5f);
        ktJoint* joint = c.create(world, ground, body);
        Step(StepsFor(0.5f));
        ASSERT_GT(joint->GetReactionForce(1.0f).Length(), 0.0f);

        ground->m_islandIndex = 0;
        body->m_islandIndex = 1;
        ktPosition positions[2] = {{ground->GetWorldCenter(), ground->GetAngle()},
                                   {body->GetWorldCenter(), body->GetAngle()}};
        ktVelocity velocities[2] = {{ktVec2(0.0f, 0.0f), 0.0f}, {ktVec2(0.0f, -1.0f), 0.5f}};
        ktSolverData data;
        data.step.dt = kTestStep;
        data.step.inv_dt = 1.0f / kTestStep;
        data.step.dtRatio = 1.0f;
        data.step.velocityIterations = 8;
        data.step.positionIterations = 3;
        data.step.warmStarting = false;
        data.positions = positions;
        data.velocities = velocities;
        joint->InitVelocityConstraints(data);

        EXPECT_EQ(joint->GetReactionForce(1.0f), ktVec2(0.0f, 0.0f));
        EXPECT_EQ(joint->GetReactionTorque(1.0f), 0.0f);
        EXPECT_EQ(velocities[1].v, ktVec2(0.0f, -1.0f));
        // The mouse joint's fixed angular damping is the one change it makes on every step.
        EXPECT_EQ(velocities[1].w, std::string(c.name) == "mouse" ? 0.5f * 0.98f : 0.5f);
        world.DestroyBody(body);
    }
}

// Joint blocks are recycled without clearing; before its first solve a joint's reaction must not
// depend on what the block held. The blocks here are poisoned with NaN bit patterns first.
TEST_F(Reaction, IsZeroBeforeTheFirstSolveWhateverTheBlockHeld)
{
    ktBody* a = CreateBody(ktVec2(-2.0f, 5.0f), 1.0f, 0.5f);
    ktBody* b = CreateBody(ktVec2(2.0f, 5.0f), 1.0f, 0.5f);

    ktRevoluteJointDef hingeA, hingeB;
    hingeA.Initialize(ground, a, a->GetPosition());
    hingeB.Initialize(ground, b, b->GetPosition());
    ktJoint* revoluteA = world.CreateJoint(&hingeA);
    ktJoint* revoluteB = world.CreateJoint(&hingeB);

    ktDistanceJointDef distance;
    distance.Initialize(a, b, a->GetPosition(), b->GetPosition());
    ktRopeJointDef rope;
    rope.bodyA = a;
    rope.bodyB = b;
    rope.maxLength = 5.0f;
    ktPulleyJointDef pulley;
    pulley.Initialize(a, b, ktVec2(-2.0f, 10.0f), ktVec2(2.0f, 10.0f), a->GetPosition(),
                      b->GetPosition(), 1.0f);
    ktGearJointDef gear;
    gear.joint1 = revoluteA;
    gear.joint2 = revoluteB;
    gear.ratio = 2.0f;

    const ktJointDef* defs[] = {&distance, &rope, &pulley, &gear};
    for (const ktJointDef* def : defs)
    {
        ktBlockAllocator allocator;
        // A block of every size class up to 640 bytes, filled with NaN, then returned.
        std::vector<std::pair<void*, int>> blocks;
        for (int size = 16; size <= 640; size += 16)
        {
            void* p = allocator.Allocate(size);
            std::memset(p, 0xFF, size);
            blocks.emplace_back(p, size);
        }
        for (auto& [p, size] : blocks)
        {
            allocator.Free(p, size);
        }

        ktJoint* joint = ktJoint::Create(def, &allocator);
        ASSERT_NE(joint, nullptr);
        ktVec2 force = joint->GetReactionForce(60.0f);
        EXPECT_EQ(force.x, 0.0f) << def->type;
        EXPECT_EQ(force.y, 0.0f) << def->type;
        EXPECT_EQ(joint->GetReactionTorque(60.0f), 0.0f) << def->type;
        ktJoint::Destroy(joint, &allocator);
    }
}
