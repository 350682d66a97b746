// A change of the time step: warm starting carries each impulse into the next step scaled by the
// ratio of the steps (an impulse is a force times the step), so that what rests keeps resting
// through the change instead of sinking at a longer step or being thrown at a shorter one.
#include "WorldTestUtil.h"

#include "joints/ktRevoluteJoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kttest;

namespace
{

constexpr float kGravity = 10.0f;
constexpr int kColumnHeight = 8;

// A column of unit boxes (mass 1) on the ground, at rest and never asleep.
struct Column
{
    Column() : world(ktVec2(0.0f, -kGravity))
    {
        world.SetAllowSleeping(false);
        CreateGroundEdge(&world);
        for (int i = 0; i < kColumnHeight; ++i)
        {
            boxes.push_back(
                CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f + float(i)), 0.5f, 0.5f));
        }
    }

    /// The worst error, over the column's contacts, of the normal impulse of the last step
    /// against the weight that rests on the contact times the step, relative to one box's
    /// weight times the step. Boxes are counted from the top down to the contact's upper body.
    float WorstImpulseError(float dt) const
    {
        float worst = 0.0f;
        int contacts = 0;
        for (const ktContact* c = world.GetContactList(); c; c = c->GetNext())
        {
            if (!c->IsTouching())
            {
                continue;
            }
            const ktBody* a = c->GetFixtureA()->GetBody();
            const ktBody* b = c->GetFixtureB()->GetBody();
            const ktBody* upper = a->GetPosition().y > b->GetPosition().y ? a : b;
            float carried = 0.0f;
            for (const ktBody* box : boxes)
            {
                carried += box->GetPosition().y >= upper->GetPosition().y - 0.25f ? 1.0f : 0.0f;
            }
            float impulse = 0.0f;
            const ktManifold* m = c->GetManifold();
            for (int i = 0; i < m->pointCount; ++i)
            {
                impulse += m->points[i].normalImpulse;
            }
            const float boxWeight = kGravity * dt; // mass 1
            worst = std::fmax(worst, std::fabs(impulse - carried * boxWeight) / boxWeight);
            ++contacts;
        }
        return contacts == kColumnHeight ? worst : 1e9f;
    }

    ktWorld world;
    std::vector<ktBody*> boxes;
};

} // namespace

// Settled at 60 Hz, the column is stepped at 30 Hz and then at 120 Hz. Eight velocity iterations
// cannot carry a load change down eight boxes within one step: only impulses carried over at the
// step's ratio keep every contact's impulse at the weight it holds times the new step, from the
// first step at the new rate. Nor does the column move.
TEST(TimeStepChange, RestingColumnKeepsCarryingItsWeightThroughTheChange)
{
    Column column;
    StepWorld(&column.world, 180);
    ASSERT_LT(column.WorstImpulseError(kDt), 0.01f) << "the column has not settled at 60 Hz";
    std::vector<float> heights;
    for (const ktBody* box : column.boxes)
    {
        heights.push_back(box->GetPosition().y);
    }

    for (float hz : {30.0f, 120.0f, 60.0f})
    {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        for (int i = 0; i < 10; ++i)
        {
            StepWorld(&column.world, 1, 1.0f / hz);
            ASSERT_LT(column.WorstImpulseError(1.0f / hz), 0.02f) << "step " << i;
        }
        for (int i = 0; i < kColumnHeight; ++i)
        {
            EXPECT_NEAR(column.boxes[i]->GetPosition().y, heights[i], kt_linearSlop) << "box " << i;
            EXPECT_NEAR(column.boxes[i]->GetLinearVelocity().y, 0.0f, 1e-2f) << "box " << i;
        }
    }
}

// The joints carry their impulses the same way: a chain of eight links hangs at rest from the
// ground, and every hinge's reaction force stays the weight of the links below it through the
// changes of rate.
TEST(TimeStepChange, HangingChainKeepsItsHingeForcesThroughTheChange)
{
    ktWorld world(ktVec2(0.0f, -kGravity));
    world.SetAllowSleeping(false);
    ktBodyDef gd;
    ktBody* ground = world.CreateBody(&gd);
    std::vector<ktRevoluteJoint*> hinges;
    ktBody* above = ground;
    for (int i = 0; i < kColumnHeight; ++i)
    {
        // Links of mass 1 hung 1 apart, each by its top end; fixtureless, so no contacts.
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(0.0f, -0.5f - float(i));
        ktBody* link = world.CreateBody(&bd);
        ktMassData md;
        md.mass = 1.0f;
        md.center.SetZero();
        md.I = 1.0f / 12.0f;
        link->SetMassData(&md);
        ktRevoluteJointDef rd;
        rd.Initialize(above, link, ktVec2(0.0f, -float(i)));
        hinges.push_back(static_cast<ktRevoluteJoint*>(world.CreateJoint(&rd)));
        above = link;
    }
    auto worstError = [&](float dt)
    {
        float worst = 0.0f;
        for (int i = 0; i < kColumnHeight; ++i)
        {
            const float below = float(kColumnHeight - i) * kGravity; // newtons
            const ktVec2 force = hinges[i]->GetReactionForce(1.0f / dt);
            worst = std::fmax(worst, (force - ktVec2(0.0f, below)).Length() / kGravity);
        }
        return worst;
    };
    StepWorld(&world, 180);
    ASSERT_LT(worstError(kDt), 0.01f) << "the chain has not settled at 60 Hz";
    for (float hz : {30.0f, 120.0f, 60.0f})
    {
        SCOPED_TRACE(std::to_string(int(hz)) + " Hz");
        for (int i = 0; i < 10; ++i)
        {
            StepWorld(&world, 1, 1.0f / hz);
            ASSERT_LT(worstError(1.0f / hz), 0.02f) << "step " << i;
        }
    }
}
