// Sections: the pyramids - the rain - the chains - all figures.
#include "Quality.h"

#include "BenchWorlds.h"
#include "Stats.h"
#include "collision/shapes/ktCircleShape.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "joints/ktJoint.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kSettledStep = 120; // the pyramid has dropped into contact and settled by 2 s

// Replica 0 is the world as built; in replica r > 0 every dynamic body starts moved by up to
// kJitter along each axis, drawn from a generator seeded with r: the same scene with other
// round-off and contact timing, so that the replicas show how much of a figure is chance.
constexpr float kJitter = 1e-4f;

std::unique_ptr<ktWorld> Build(const char* name, bool sleeping, ktConstraintOrder order,
                               int replica)
{
    // front() needs a match, so `name` must be one that FindBenchWorlds knows.
    std::unique_ptr<ktWorld> world = BuildBenchWorld(FindBenchWorlds(name).front(), sleeping);
    world->SetConstraintOrder(order);
    if (replica == 0)
    {
        return world;
    }
    // The seed is the replica number alone, so a replica can be repeated, and two constraint
    // orders measured on the same replica start from the same offsets.
    std::mt19937 rng(static_cast<uint32_t>(replica));
    std::uniform_real_distribution<float> jitter(-kJitter, kJitter);
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        if (b->GetType() == kt_dynamicBody)
        {
            // Two statements fix which draw becomes x and which y; as arguments of one call their
            // order of evaluation would be up to the compiler.
            const float dx = jitter(rng);
            const float dy = jitter(rng);
            b->SetTransform(b->GetPosition() + ktVec2(dx, dy), b->GetAngle());
        }
    }
    return world;
}

// --------------------------------------------------------------------------------- the pyramids

// The box that starts highest.
ktBody* TopBody(ktWorld* world)
{
    ktBody* top = nullptr;
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        // The strict comparison keeps the first body met among equals. The callers dereference the
        // result, so the world must hold a dynamic body.
        if (b->GetType() == kt_dynamicBody &&
            (top == nullptr || b->GetPosition().y > top->GetPosition().y))
        {
            top = b;
        }
    }
    return top;
}

// Steps two separate builds of the same replica: one with sleeping off for the drift and the
// shift, then a fresh one with sleeping on, since the first has already moved on from its start.
void MeasurePyramid(ktConstraintOrder order, int replica, int steps, QualityFigures* f)
{
    std::unique_ptr<ktWorld> world = Build("pyramid", false, order, replica);
    ktBody* top = TopBody(world.get());
    std::vector<std::pair<ktBody*, float>> startX;
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        startX.push_back({b, b->GetPosition().x});
    }
    // This start height remains the reference when `steps` is below kSettledStep.
    float settled = top->GetPosition().y;
    // Counting from 1 makes i the number of steps done, so the reading at i == 120 is taken after
    // 120 steps of 1/60 s, at 2 s.
    for (int i = 1; i <= steps; ++i)
    {
        StepBenchWorld(world.get());
        if (i == kSettledStep)
        {
            settled = top->GetPosition().y;
        }
    }
    f->topDrift = std::fabs(top->GetPosition().y - settled);
    f->widestShift = 0.0;
    for (const auto& s : startX)
    {
        // The cast gives std::max two doubles. A static body contributes 0 and so can't raise the
        // maximum.
        f->widestShift =
            std::max(f->widestShift, double(std::fabs(s.first->GetPosition().x - s.second)));
    }

    std::unique_ptr<ktWorld> sleepy = Build("pyramid", true, order, replica);
    f->timeToSleep = kNaN;
    // The limit is 30 s of 1/60 s steps and doesn't depend on `steps`; if it runs out, the NaN set
    // above stays.
    for (int i = 1; i <= 1800; ++i)
    {
        StepBenchWorld(sleepy.get());
        bool allAsleep = true;
        for (ktBody* b = sleepy->GetBodyList(); b && allAsleep; b = b->GetNext())
        {
            // Bodies that aren't dynamic count as asleep, and the loop condition ends the scan at
            // the first dynamic body still awake.
            allAsleep = b->GetType() != kt_dynamicBody || b->IsAwake() == false;
        }
        if (allAsleep)
        {
            f->timeToSleep = i * double(kBenchTimeStep);
            break;
        }
    }
}

// Follows the box that was highest at the start, even if another ends up above it. The height is
// the final reading itself, not a difference, so a collapsed stack shows as a low value.
void MeasureTallPyramid(ktConstraintOrder order, int replica, int steps, QualityFigures* f)
{
    std::unique_ptr<ktWorld> world = Build("pyramid100", false, order, replica);
    ktBody* top = TopBody(world.get());
    const float x0 = top->GetPosition().x;
    for (int i = 0; i < steps; ++i)
    {
        StepBenchWorld(world.get());
    }
    f->tallTopHeight = top->GetPosition().y;
    f->tallTopShift = std::fabs(top->GetPosition().x - x0);
}

// ------------------------------------------------------------------------------------- the rain

// How far a circle reaches into the open box's floor or walls (the rain world's box: floor y = 0,
// walls x = -20 and 20).
float WallOverlap(const ktVec2& c, float r)
{
    // Each term is the radius less the centre's distance from one surface, negative while the
    // circle is clear of it. With r = 0.5 and the centre at (19.7, 3) the terms are -2.5, -39.2
    // and 0.2, so the right wall gives the result, 0.2.
    return std::max({r - c.y, r - (c.x + 20.0f), r - (20.0f - c.x)});
}

// Checks circles against the box by geometry and against each other through the contact list. The
// maximum starts at 0, so a world without overlap gives 0, not a negative clearance.
float DeepestOverlap(ktWorld* world)
{
    float deepest = 0.0f;
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        if (b->GetType() == kt_dynamicBody)
        {
            // Only the first fixture is read and the body's position is taken as the circle's
            // centre, so each dynamic body here must be one circle centred on its origin.
            deepest = std::max(
                deepest, WallOverlap(b->GetPosition(), b->GetFixtureList()->GetShape()->m_radius));
        }
    }
    for (ktContact* c = world->GetContactList(); c; c = c->GetNext())
    {
        const ktBody* a = c->GetFixtureA()->GetBody();
        const ktBody* b = c->GetFixtureB()->GetBody();
        // Contacts with the box are left out because the loop above has measured them, and the
        // distance between body positions says nothing about the depth in a wall.
        if (c->IsTouching() == false || a->GetType() != kt_dynamicBody ||
            b->GetType() != kt_dynamicBody)
        {
            continue;
        }
        float reach =
            c->GetFixtureA()->GetShape()->m_radius + c->GetFixtureB()->GetShape()->m_radius;
        // Two circles of radius 0.5 with centres 0.98 apart overlap by 1.0 - 0.98 = 0.02.
        deepest = std::max(deepest, reach - (a->GetPosition() - b->GetPosition()).Length());
    }
    return deepest;
}

void MeasureRain(ktConstraintOrder order, int replica, int steps, QualityFigures* f)
{
    std::unique_ptr<ktWorld> world = Build("rain", false, order, replica);
    float deepest = 0.0f;
    for (int i = 0; i < steps; ++i)
    {
        StepBenchWorld(world.get());
        // Taken after every step, since a deep overlap may be pushed out again before the run
        // ends.
        deepest = std::max(deepest, DeepestOverlap(world.get()));
    }
    f->rainDeepest = deepest;
}

// ----------------------------------------------------------------------------------- the chains

void MeasureChains(ktConstraintOrder order, int replica, int steps, QualityFigures* f)
{
    std::unique_ptr<ktWorld> world = Build("chains", false, order, replica);
    std::vector<double> widest;
    for (int i = 0; i < steps; ++i)
    {
        StepBenchWorld(world.get());
        float gap = 0.0f;
        for (ktJoint* j = world->GetJointList(); j; j = j->GetNext())
        {
            // The distance between the two anchors is the joint's error only for joints that hold
            // their anchors together.
            gap = std::max(gap, (j->GetAnchorA() - j->GetAnchorB()).Length());
        }
        widest.push_back(gap);
    }
    f->chainGapMedian = Median(widest);
    // Needs at least one step: for an empty list max_element returns the end iterator, which must
    // not be dereferenced.
    f->chainGapPeak = *std::max_element(widest.begin(), widest.end());
}

} // namespace

// ---------------------------------------------------------------------------------- all figures

QualityFigures MeasureQuality(ktConstraintOrder order, int replica, const QualityOptions& options)
{
    // All eight start as NaN, so without the tall pyramid its two figures stay marked as not
    // measured.
    QualityFigures f{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN};
    MeasurePyramid(order, replica, options.steps, &f);
    if (options.tallPyramid)
    {
        MeasureTallPyramid(order, replica, options.tallSteps, &f);
    }
    MeasureRain(order, replica, options.steps, &f);
    MeasureChains(order, replica, options.steps, &f);
    return f;
}
