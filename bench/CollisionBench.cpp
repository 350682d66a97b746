// Collision micro-benchmarks: the polygon manifold (boxes and octagons), GJK distance, time of
// impact, and the dynamic tree's insert, move and query at 1,000 and 10,000 proxies.
#include "collision/ktCollide.h"
#include "collision/ktDistance.h"
#include "collision/ktDynamicTree.h"
#include "collision/ktManifold.h"
#include "collision/ktTimeOfImpact.h"
#include "collision/shapes/ktPolygonShape.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
ktTransform At(float x, float y, float angle)
{
    ktTransform xf;
    xf.Set(ktVec2(x, y), angle);
    return xf;
}

ktPolygonShape Octagon(float radius)
{
    ktVec2 points[8];
    for (int i = 0; i < 8; ++i)
    {
        float a = 0.7853982f * i + 0.1f;
        points[i].Set(radius * std::cos(a), radius * std::sin(a));
    }
    ktPolygonShape polygon;
    polygon.Set(points, 8);
    return polygon;
}

// Random boxes of about unit size at a constant density: the world grows with the count.
std::vector<ktAABB> RandomBoxes(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    float extent = 2.0f * std::sqrt(float(count));
    std::uniform_real_distribution<float> position(-extent, extent), size(0.2f, 2.0f);
    std::vector<ktAABB> boxes(count);
    for (ktAABB& box : boxes)
    {
        box.lowerBound.Set(position(rng), position(rng));
        box.upperBound = box.lowerBound + ktVec2(size(rng), size(rng));
    }
    return boxes;
}

struct CountQuery
{
    bool QueryCallback(int)
    {
        ++hits;
        return true;
    }
    long hits = 0;
};
} // namespace

// Two rotated boxes resting on each other: a two-point manifold.
static void BM_CollidePolygons(benchmark::State& state)
{
    ktPolygonShape a, b;
    a.SetAsBox(2.0f, 0.5f);
    b.SetAsBox(0.5f, 0.5f);
    ktTransform xfA = At(0, 0, 0.05f), xfB = At(0.3f, 0.98f, 0.08f);
    ktManifold manifold;
    for (auto _ : state)
    {
        ktCollidePolygons(&manifold, &a, xfA, &b, xfB);
        benchmark::DoNotOptimize(manifold);
    }
    state.counters["points"] = manifold.pointCount;
}
BENCHMARK(BM_CollidePolygons);

// Two octagons face to face: the face searches cost the most with eight faces on either side.
static void BM_CollideOctagons(benchmark::State& state)
{
    ktPolygonShape a = Octagon(1.0f), b = Octagon(0.5f);
    ktTransform xfA = At(0, 0, 0.0f), xfB = At(0.2f, 1.35f, 0.3f);
    ktManifold manifold;
    for (auto _ : state)
    {
        ktCollidePolygons(&manifold, &a, xfA, &b, xfB);
        benchmark::DoNotOptimize(manifold);
    }
    state.counters["points"] = manifold.pointCount;
}
BENCHMARK(BM_CollideOctagons);

// Two separated octagons; Arg 0 = a fresh cache per call, Arg 1 = the previous call's cache.
static void BM_Distance(benchmark::State& state)
{
    ktPolygonShape a = Octagon(1.0f), b = Octagon(0.7f);
    ktDistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = At(0, 0, 0.3f);
    input.transformB = At(2.5f, 0.7f, -0.4f);
    input.useRadii = true;
    bool warm = state.range(0) != 0;
    ktSimplexCache cache;
    cache.count = 0;
    ktDistanceOutput output;
    for (auto _ : state)
    {
        if (!warm)
        {
            cache.count = 0;
        }
        ktDistance(&output, &cache, &input);
        benchmark::DoNotOptimize(output);
    }
    state.counters["iterations"] = output.iterations;
}
BENCHMARK(BM_Distance)->Arg(0)->Arg(1);

// A small box crossing a thin wall within one step while turning.
static void BM_TimeOfImpact(benchmark::State& state)
{
    ktPolygonShape wall, bullet;
    wall.SetAsBox(0.05f, 3.0f);
    bullet.SetAsBox(0.1f, 0.1f);
    ktTOIInput input;
    input.proxyA.Set(&wall, 0);
    input.proxyB.Set(&bullet, 0);
    input.sweepA.localCenter.SetZero();
    input.sweepA.c0.SetZero();
    input.sweepA.c.SetZero();
    input.sweepA.a0 = input.sweepA.a = input.sweepA.alpha0 = 0.0f;
    input.sweepB.localCenter.SetZero();
    input.sweepB.c0.Set(-5.0f, 0.5f);
    input.sweepB.c.Set(5.0f, 0.8f);
    input.sweepB.a0 = 0.0f;
    input.sweepB.a = 0.6f;
    input.sweepB.alpha0 = 0.0f;
    input.tMax = 1.0f;
    ktTOIOutput output;
    for (auto _ : state)
    {
        ktTimeOfImpact(&output, &input);
        benchmark::DoNotOptimize(output);
    }
    state.counters["t"] = output.t;
}
BENCHMARK(BM_TimeOfImpact);

// Building a tree of N proxies, reported per proxy.
static void BM_TreeInsert(benchmark::State& state)
{
    int count = int(state.range(0));
    std::vector<ktAABB> boxes = RandomBoxes(count, 1u);
    for (auto _ : state)
    {
        ktDynamicTree tree;
        for (const ktAABB& box : boxes)
        {
            tree.CreateProxy(box, nullptr);
        }
        benchmark::DoNotOptimize(tree.GetHeight());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TreeInsert)->Arg(1000)->Arg(10000);

// One proxy moved per iteration by up to half a unit; most moves leave the fat box and re-insert.
static void BM_TreeMove(benchmark::State& state)
{
    int count = int(state.range(0));
    std::vector<ktAABB> boxes = RandomBoxes(count, 2u);
    ktDynamicTree tree;
    std::vector<int> ids;
    for (const ktAABB& box : boxes)
    {
        ids.push_back(tree.CreateProxy(box, nullptr));
    }
    std::mt19937 rng(3u);
    std::uniform_real_distribution<float> step(-0.5f, 0.5f);
    std::vector<ktVec2> steps(4096);
    for (ktVec2& d : steps)
    {
        d.Set(step(rng), step(rng));
    }

    size_t i = 0;
    long reinserted = 0;
    for (auto _ : state)
    {
        size_t k = i % boxes.size();
        const ktVec2& d = steps[i % steps.size()];
        boxes[k].lowerBound += d;
        boxes[k].upperBound += d;
        reinserted += tree.MoveProxy(ids[k], boxes[k], d);
        ++i;
    }
    state.counters["reinserted"] = benchmark::Counter(double(reinserted) / double(i));
    state.counters["height"] = tree.GetHeight();
}
BENCHMARK(BM_TreeMove)->Arg(1000)->Arg(10000);

// One box query per iteration with a proxy's own fat box, as the broad-phase does.
static void BM_TreeQuery(benchmark::State& state)
{
    int count = int(state.range(0));
    std::vector<ktAABB> boxes = RandomBoxes(count, 4u);
    ktDynamicTree tree;
    std::vector<int> ids;
    for (const ktAABB& box : boxes)
    {
        ids.push_back(tree.CreateProxy(box, nullptr));
    }

    size_t i = 0;
    CountQuery query;
    for (auto _ : state)
    {
        tree.Query(&query, tree.GetFatAABB(ids[i % ids.size()]));
        ++i;
    }
    state.counters["hits"] = benchmark::Counter(double(query.hits) / double(i));
}
BENCHMARK(BM_TreeQuery)->Arg(1000)->Arg(10000);
