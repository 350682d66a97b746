// Time of impact against a finely sampled sweep, with the core distance at each sample computed
// by brute force in double precision.
#include "ConvexReference.h"

#include "collision/ktTimeOfImpact.h"

#include <climits>
#include <gtest/gtest.h>

using namespace convex_reference;

namespace
{
const float kTarget = kt_linearSlop; // target of two polygons with the default skins
const float kTolerance = 0.25f * kt_linearSlop;
// Float rounding of transforms and support points, on shapes of a few units.
const double kSlack = 1e-4;

ktSweep Sweep(ktVec2 c0, float a0, ktVec2 c, float a, ktVec2 localCenter = ktVec2(0, 0))
{
    ktSweep s;
    s.localCenter = localCenter;
    s.c0 = c0;
    s.c = c;
    s.a0 = a0;
    s.a = a;
    s.alpha0 = 0.0f;
    return s;
}

std::vector<ktVec2> Box(float hx, float hy)
{
    return {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
}

struct Pair
{
    std::vector<ktVec2> va, vb;
    float rA, rB;
    ktSweep sweepA, sweepB;

    ktTOIOutput Solve(float tMax = 1.0f) const
    {
        ktTOIInput input;
        input.proxyA = MakeProxy(va, rA);
        input.proxyB = MakeProxy(vb, rB);
        input.sweepA = sweepA;
        input.sweepB = sweepB;
        input.tMax = tMax;
        ktTOIOutput output;
        ktTimeOfImpact(&output, &input);
        return output;
    }

    // Core distance at time t, by brute force.
    double DistanceAt(float t) const
    {
        ktTransform xfA, xfB;
        sweepA.GetTransform(&xfA, t);
        sweepB.GetTransform(&xfB, t);
        return ConvexDistance(ToWorld(xfA, va), ToWorld(xfB, vb));
    }

    float Target() const { return std::max(kt_linearSlop, rA + rB - 3.0f * kt_linearSlop); }
};

// The smallest sampled distance on [0, t) and the first sample time at which it drops below
// `level` (or t when it never does).
struct Scan
{
    double minDistance;
    float firstBelow;
};

Scan ScanUntil(const Pair& pair, float t, double level, int samples = 2000)
{
    Scan scan = {1e300, t};
    for (int i = 0; i < samples; ++i)
    {
        float s = t * float(i) / float(samples);
        double d = pair.DistanceAt(s);
        scan.minDistance = std::min(scan.minDistance, d);
        if (d < level && scan.firstBelow == t)
        {
            scan.firstBelow = s;
        }
    }
    return scan;
}

// A small box that passes a thin wall completely within one step: both end poses are clear of it.
Pair FastBoxAndThinWall()
{
    return {Box(0.05f, 3.0f),
            Box(0.1f, 0.1f),
            kt_polygonRadius,
            kt_polygonRadius,
            Sweep({0, 0}, 0, {0, 0}, 0),
            Sweep({-5, 0.5f}, 0, {5, 0.8f}, 0.6f)};
}

} // namespace

TEST(TimeOfImpact, SeparatedOverlappedAndTouchingAtTheStart)
{
    std::vector<ktVec2> box = Box(0.5f, 0.5f);
    struct Case
    {
        const char* name;
        ktVec2 startB, endB;
        float tMax;
        ktTOIOutput::State state;
        float t;
    };
    const Case cases[] = {
        // Moving side by side, never closer than 1 unit.
        {"separated", {0, 2}, {5, 2}, 0.7f, ktTOIOutput::e_separated, 0.7f},
        {"overlapped", {0.5f, 0.2f}, {3, 0.2f}, 1.0f, ktTOIOutput::e_overlapped, 0.0f},
        // Cores 0.005 apart: already at the target.
        {"touching at 0", {1.005f, 0}, {5, 0}, 1.0f, ktTOIOutput::e_touching, 0.0f},
    };
    for (const Case& c : cases)
    {
        Pair pair = {box,
                     box,
                     kt_polygonRadius,
                     kt_polygonRadius,
                     Sweep({0, 0}, 0, {0, 0}, 0),
                     Sweep(c.startB, 0, c.endB, 0)};
        int calls = kt_toiCalls, iters = kt_toiIters;
        ktTOIOutput out = pair.Solve(c.tMax);
        EXPECT_EQ(out.state, c.state) << c.name;
        EXPECT_EQ(out.t, c.t) << c.name;
        EXPECT_EQ(kt_toiCalls, calls + 1);
        if (c.state != ktTOIOutput::e_separated)
        {
            EXPECT_EQ(kt_toiIters, iters) << c.name << ": no outer iteration is counted";
        }
    }
}

TEST(TimeOfImpact, StopsAtTheTargetSeparation)
{
    // Polygons with skins 0.01 each aim for 0.005 (the floor wins over 0.02 - 0.015); circles of
    // radius 1 (single-vertex proxies) aim for 2 - 0.015.
    std::vector<ktVec2> box = Box(0.5f, 0.5f), point = {{0, 0}};
    Pair boxes = {box,
                  box,
                  kt_polygonRadius,
                  kt_polygonRadius,
                  Sweep({0, 0}, 0, {0, 0}, 0),
                  Sweep({4, 0.3f}, 0.1f, {-2, 0.3f}, 0.1f)};
    Pair circles = {
        point, point, 1.0f, 1.0f, Sweep({0, 0}, 0, {1, 0}, 0), Sweep({6, 1}, 0, {0, 1}, 0)};
    EXPECT_FLOAT_EQ(boxes.Target(), 0.005f);
    EXPECT_FLOAT_EQ(circles.Target(), 1.985f);

    for (const Pair* pair : {&boxes, &circles})
    {
        ktTOIOutput out = pair->Solve();
        ASSERT_EQ(out.state, ktTOIOutput::e_touching);
        EXPECT_GT(out.t, 0.0f);
        EXPECT_LT(out.t, 1.0f);
        EXPECT_NEAR(pair->DistanceAt(out.t), pair->Target(), kTolerance + kSlack);
        EXPECT_GT(ScanUntil(*pair, out.t, 0.0).minDistance, pair->Target() - kTolerance - kSlack);
    }
}

TEST(TimeOfImpact, FastBoxThroughThinWall)
{
    Pair pair = FastBoxAndThinWall();
    ASSERT_GT(pair.DistanceAt(0.0f), 1.0);
    ASSERT_GT(pair.DistanceAt(1.0f), 1.0);

    ktTOIOutput out = pair.Solve();
    ASSERT_EQ(out.state, ktTOIOutput::e_touching);
    EXPECT_GT(out.t, 0.0f);
    EXPECT_LT(out.t, 0.5f);
    EXPECT_NEAR(pair.DistanceAt(out.t), kTarget, kTolerance + kSlack);
}

// The statistics only grow; a long-running process must not overflow them (an int overflow is
// undefined: the sanitizer build stops there). They stop at INT_MAX.
TEST(TimeOfImpact, CountersStopAtTheLargestInt)
{
    Pair pair = FastBoxAndThinWall();
    int* counters[] = {&kt_toiCalls, &kt_toiIters, &kt_toiRootIters, &kt_gjkCalls, &kt_gjkIters};
    const int n = 5;
    int saved[n], reached[n];
    for (int i = 0; i < n; ++i)
    {
        saved[i] = *counters[i];
        *counters[i] = 0;
    }
    ASSERT_EQ(pair.Solve().state, ktTOIOutput::e_touching);
    for (int i = 0; i < n; ++i)
    {
        ASSERT_GE(*counters[i], 1) << "counter " << i << " grows";
        *counters[i] = INT_MAX;
    }
    pair.Solve();
    for (int i = 0; i < n; ++i)
    {
        reached[i] = *counters[i];
        *counters[i] = saved[i];
    }
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ(reached[i], INT_MAX) << "counter " << i;
    }
}

TEST(TimeOfImpact, AnglesAreReducedByWholeTurns)
{
    std::vector<ktVec2> plank = Box(2.0f, 0.1f), box = Box(0.5f, 0.5f);
    const float twoPi = 6.2831855f;
    Pair turned = {plank,
                   box,
                   kt_polygonRadius,
                   kt_polygonRadius,
                   Sweep({0, 0}, 7.0f, {0, 0}, 7.5f),
                   Sweep({4, 0}, 0, {0, 0}, 0)};
    Pair reduced = turned;
    reduced.sweepA = Sweep({0, 0}, 7.0f - twoPi, {0, 0}, 7.5f - twoPi);

    ktTOIOutput a = turned.Solve(), b = reduced.Solve();
    EXPECT_EQ(a.state, ktTOIOutput::e_touching);
    EXPECT_EQ(a.state, b.state);
    EXPECT_EQ(a.t, b.t);
}

// Random polygons with skins of up to 0.2, B flying past or into A from a start clear of it.
// Conservative advancement is exact for translation; with rotation it relies on the rotation per
// step staying moderate (a thin shape spinning a radian while it crosses another can pass it
// unseen), so the rotating regime stays within a step's usual motion.
TEST(TimeOfImpact, RandomSweepsMissNoEarlierTouch)
{
    struct Regime
    {
        const char* name;
        float travel; // largest distance B covers
        float turnA;  // largest rotation of A
        float turnB;  // largest rotation of B
    };
    const Regime regimes[] = {{"translation", 14.0f, 0.0f, 0.0f}, {"rotation", 4.0f, 0.25f, 0.5f}};
    for (const Regime& regime : regimes)
    {
        RandomConvex random(4711u);
        int touching = 0, separated = 0;
        const int trials = 200;
        for (int trial = 0; trial < trials; ++trial)
        {
            Pair pair;
            pair.va = random.Polygon(0.3f, 2.0f);
            pair.vb = random.Polygon(0.1f, 1.0f);
            pair.rA = random.Uniform(0.0f, 0.2f);
            pair.rB = random.Uniform(0.0f, 0.2f);
            ktVec2 localCenter(random.Uniform(-0.3f, 0.3f), random.Uniform(-0.3f, 0.3f));
            float a0 = random.Uniform(-3, 3);
            ktVec2 drift(random.Uniform(-0.2f, 0.2f), random.Uniform(-0.2f, 0.2f));
            pair.sweepA = Sweep({0, 0}, a0, drift, a0 + random.Uniform(-regime.turnA, regime.turnA),
                                localCenter);

            float heading = random.Uniform(-3.1415f, 3.1415f);
            ktVec2 dir(std::cos(heading), std::sin(heading)), side(-dir.y, dir.x);
            ktVec2 start = 3.0f * dir + random.Uniform(-2, 2) * side;
            ktVec2 end =
                start - random.Uniform(0.5f, regime.travel) * dir + random.Uniform(-1, 1) * side;
            float b0 = random.Uniform(-3, 3);
            pair.sweepB = Sweep(start, b0, end, b0 + random.Uniform(-regime.turnB, regime.turnB));

            float target = pair.Target();
            if (pair.DistanceAt(0.0f) < target + 0.1)
            {
                continue; // starts in contact
            }

            ktTOIOutput out = pair.Solve();
            ASSERT_TRUE(out.state == ktTOIOutput::e_touching ||
                        out.state == ktTOIOutput::e_separated)
                << regime.name << " trial " << trial << " state " << out.state;

            // No sample before the reported time (the whole interval when separated) comes closer
            // than the target.
            Scan scan = ScanUntil(pair, out.t, target - kTolerance - kSlack, 400);
            EXPECT_EQ(scan.firstBelow, out.t) << regime.name << " trial " << trial;

            if (out.state == ktTOIOutput::e_touching)
            {
                ++touching;
                EXPECT_NEAR(pair.DistanceAt(out.t), target, kTolerance + kSlack)
                    << regime.name << " trial " << trial;
            }
            else
            {
                ++separated;
                EXPECT_EQ(out.t, 1.0f);
            }
        }
        EXPECT_GT(touching, trials / 4) << regime.name;
        EXPECT_GT(separated, trials / 4) << regime.name;
    }
}

TEST(TimeOfImpact, LoopsStayBoundedOnHardInput)
{
    // A long plank spinning tens of turns in one step about an off-centre point, against a box:
    // some of these exhaust the outer loop.
    std::vector<ktVec2> plank = Box(4.0f, 0.05f), box = Box(0.3f, 0.3f);
    RandomConvex random(1u);
    long allocs = ktAllocCount;
    int failed = 0;
    for (int trial = 0; trial < 3000; ++trial)
    {
        Pair pair = {plank, box, kt_polygonRadius, kt_polygonRadius, {}, {}};
        pair.sweepA = Sweep({0, 0}, 0, {random.Uniform(-1, 1), random.Uniform(-1, 1)},
                            random.Uniform(-200, 200), {random.Uniform(-3, 3), 0});
        pair.sweepB =
            Sweep({random.Uniform(-5, 5), random.Uniform(0.5f, 5)}, 0,
                  {random.Uniform(-5, 5), random.Uniform(-5, 5)}, random.Uniform(-200, 200));
        ktTOIOutput out = pair.Solve();
        ASSERT_NE(out.state, ktTOIOutput::e_unknown);
        ASSERT_GE(out.t, 0.0f);
        ASSERT_LE(out.t, 1.0f);
        if (out.state == ktTOIOutput::e_failed)
        {
            // The reported time is the last one known to be safe.
            ++failed;
            EXPECT_GT(pair.DistanceAt(out.t), kTarget - kTolerance - kSlack);
        }
    }
    EXPECT_EQ(ktAllocCount, allocs);
    EXPECT_GT(failed, 0);
    EXPECT_EQ(kt_toiMaxIters, 20) << "the outer loop should have reached its cap";
    EXPECT_LE(kt_toiMaxRootIters, 50);
    EXPECT_LE(kt_gjkMaxIters, 20);
}
