// World-step benchmarks with sleeping off, so that every step does the full work: one 20-row
// pyramid (210 boxes), twenty of them side by side, and 3,000 circles in a box. Each iteration
// is one step; the counters give the average per-phase profile in milliseconds and the heap
// allocations per step.
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "foundation/ktSettings.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{

// One 60 Hz frame per step. The warm-up counts below read as time through it: 120 steps are 2 s of
// simulation, 240 steps are 4 s.
constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<ktWorld> MakeWorld()
{
    auto world = std::make_unique<ktWorld>(ktVec2(0.0f, -10.0f));
    world->SetAllowSleeping(false);
    return world;
}

void AddEdge(ktBody* body, const ktVec2& a, const ktVec2& b)
{
    ktEdgeShape edge;
    edge.Set(a, b);
    body->CreateFixture(&edge, 0.0f);
}

// A pyramid of 0.5 half-size boxes whose bottom row is `rows` boxes wide, starting at x0.
void AddPyramid(ktWorld* world, int rows, float x0)
{
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    // The bottom row's centres sit at 0.75, so the boxes start 0.25 above the ground. Each row
    // climbs 1.25 for boxes 1.0 high, which leaves the same 0.25 gap between rows, and shifts by
    // 0.5625, half of the 1.125 pitch, to centre each box over the joint between two below.
    ktVec2 x(x0, 0.75f);
    const ktVec2 deltaX(0.5625f, 1.25f);
    const ktVec2 deltaY(1.125f, 0.0f);
    for (int i = 0; i < rows; ++i)
    {
        // x holds the start of the current row and y walks along it. Row i gets rows - i boxes, so
        // 20 rows make 20 + 19 + ... + 1 = 210.
        ktVec2 y = x;
        for (int j = i; j < rows; ++j)
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position = y;
            world->CreateBody(&bd)->CreateFixture(&box, 5.0f);
            y += deltaY;
        }
        x += deltaX;
    }
}

std::unique_ptr<ktWorld> PyramidScene(int count)
{
    auto world = MakeWorld();
    ktBodyDef bd;
    ktBody* ground = world->CreateBody(&bd);
    const float spacing = 25.0f;
    // The ground has to reach past the last pyramid. With 20 pyramids it ends at 500, while the
    // last bottom row starts at 19 * 25 - 7 = 468 and its last box is centred at 468 + 19 * 1.125
    // = 489.375.
    AddEdge(ground, ktVec2(-20.0f, 0.0f), ktVec2(count * spacing, 0.0f));
    for (int i = 0; i < count; ++i)
    {
        AddPyramid(world.get(), 20, i * spacing - 7.0f);
    }
    return world;
}

std::unique_ptr<ktWorld> CircleScene()
{
    auto world = MakeWorld();
    ktBodyDef bd;
    ktBody* container = world->CreateBody(&bd);
    const float w = 20.0f, h = 80.0f;
    AddEdge(container, ktVec2(-w, 0.0f), ktVec2(w, 0.0f));
    AddEdge(container, ktVec2(-w, 0.0f), ktVec2(-w, h));
    AddEdge(container, ktVec2(w, 0.0f), ktVec2(w, h));

    ktCircleShape circle;
    circle.m_radius = 0.25f;
    const int columns = 60;
    for (int i = 0; i < 3000; ++i)
    {
        ktBodyDef cd;
        cd.type = kt_dynamicBody;
        // A loose lattice, every other row shifted, so the circles fall and pile up.
        float x = -w + 1.0f + 0.6f * (i % columns) + 0.3f * ((i / columns) % 2);
        // Integer division gives the row and the remainder the column: i = 61 is row 1, column 1,
        // at (-18.1, 1.6). The 0.6 pitch exceeds the 0.5 diameter, so no circles overlap at the
        // start, and the 50th row at 30.4 stays well below the wall tops at 80.
        float y = 1.0f + 0.6f * (i / columns);
        cd.position.Set(x, y);
        world->CreateBody(&cd)->CreateFixture(&circle, 1.0f);
    }
    return world;
}

// Steps the world untimed for warmUp steps, then once per benchmark iteration, summing the profile
// after each step and dividing by the iteration count at the end. The world is not reset between
// iterations, so the averages cover a continuous stretch of simulation whose length depends on how
// many iterations the library chooses.
void RunSteps(benchmark::State& state, ktWorld* world, int warmUp)
{
    for (int i = 0; i < warmUp; ++i)
    {
        world->Step(kDt, 8, 3);
    }

    ktProfile sum = ktProfile();
    // Read after the warm-up, so that allocations made while the scene settles stay out of the
    // per-step figure.
    long allocs = ktAllocCount;
    for (auto _ : state)
    {
        world->Step(kDt, 8, 3);
        const ktProfile& p = world->GetProfile();
        sum.step += p.step;
        sum.collide += p.collide;
        sum.solve += p.solve;
        sum.solveInit += p.solveInit;
        sum.solveVelocity += p.solveVelocity;
        sum.solvePosition += p.solvePosition;
        sum.broadphase += p.broadphase;
        sum.solveTOI += p.solveTOI;
    }
    allocs = ktAllocCount - allocs;

    // A double divisor keeps fractions: 3 allocations over 2 steps report 1.5, where integer
    // division would give 1.
    const double n = static_cast<double>(state.iterations());
    state.counters["step_ms"] = sum.step / n;
    state.counters["collide_ms"] = sum.collide / n;
    state.counters["solve_ms"] = sum.solve / n;
    state.counters["init_ms"] = sum.solveInit / n;
    state.counters["velocity_ms"] = sum.solveVelocity / n;
    state.counters["position_ms"] = sum.solvePosition / n;
    state.counters["broadphase_ms"] = sum.broadphase / n;
    state.counters["toi_ms"] = sum.solveTOI / n;
    state.counters["allocs_per_step"] = allocs / n;
    // Bodies and contacts are the values after the last step, not averages like the counters
    // above.
    state.counters["bodies"] = world->GetBodyCount();
    state.counters["contacts"] = world->GetContactCount();
}

void BM_WorldStepPyramid(benchmark::State& state)
{
    auto world = PyramidScene(1);
    RunSteps(state, world.get(), 120);
}
BENCHMARK(BM_WorldStepPyramid)->Unit(benchmark::kMillisecond);

void BM_WorldStepTwentyPyramids(benchmark::State& state)
{
    auto world = PyramidScene(20);
    RunSteps(state, world.get(), 120);
}
BENCHMARK(BM_WorldStepTwentyPyramids)->Unit(benchmark::kMillisecond);

void BM_WorldStepCircles(benchmark::State& state)
{
    auto world = CircleScene();
    // Twice the pyramids' warm-up, because the circles fall further: free fall from the top row at
    // 30.4 to the floor takes about 2.5 s, or some 150 steps.
    RunSteps(state, world.get(), 240);
}
BENCHMARK(BM_WorldStepCircles)->Unit(benchmark::kMillisecond);

} // namespace
