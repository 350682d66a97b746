// The benchmark worlds: stacked boxes, falling circles and hanging chains, each built from scratch
// by name with the solver settings every benchmark run uses.
#ifndef KT_BENCH_WORLDS_H
#define KT_BENCH_WORLDS_H

#include <memory>
#include <string>
#include <vector>

class ktWorld;

/// Every benchmark step is one 60 Hz frame.
constexpr float kBenchTimeStep = 1.0f / 60.0f;
constexpr int kBenchVelocityIterations = 8;
constexpr int kBenchPositionIterations = 3;

/// What a benchmark world is made of.
enum class BenchWorldKind
{
    Pyramids, ///< `count` pyramids of `rows` rows of boxes, side by side on one static edge
    Rain,     ///< 60 columns of circles (50 rows: 3,000) in a grid above an open box of three edges
    Chains    ///< 8 chains of 60 revolute-jointed links, pinned at one end and released horizontal
};

/// One benchmark world.
struct BenchWorldDesc
{
    std::string name; ///< unique; the row label
    BenchWorldKind kind;
    int count;        ///< pyramids side by side (Pyramids only)
    int rows;         ///< rows per pyramid (Pyramids), rows of circles (Rain; 0: 50)
    float rowGap;     ///< vertical gap between the rows at the start (Pyramids only)
    int defaultSteps; ///< steps of a timed run unless the caller chooses
    bool scalePoint;  ///< a point of the ms/step ~ bodies^b fit (pyramids at equal step counts)
};

/// Every world, in table order: pyramid, pyramids, rain, chains, pyramid100, scale x1, x4, x16.
const std::vector<BenchWorldDesc>& AllBenchWorlds();

/// The worlds kinetra-bench --memory measures: a pile of 48 resting 20-row pyramids (10,080
/// boxes) and a rain of 10,020 circles.
const std::vector<BenchWorldDesc>& MemoryBenchWorlds();

/// The worlds a selection name stands for: a world's own name, or "scale" for its three pyramid
/// counts. Empty when the name is unknown.
std::vector<BenchWorldDesc> FindBenchWorlds(const std::string& selection);

/// Builds the world: gravity (0, -10), friction 0.6 and restitution 0 on every fixture, warm
/// starting and continuous collision on, sub-stepping off. With `sleeping` false the world and
/// every body forbid sleep, so every step does the full work.
std::unique_ptr<ktWorld> BuildBenchWorld(const BenchWorldDesc& desc, bool sleeping);

/// One benchmark step: Step(kBenchTimeStep, velocityIterations, kBenchPositionIterations).
void StepBenchWorld(ktWorld* world, int velocityIterations = kBenchVelocityIterations);

#endif
