// Sections: the world table - common settings - pyramids - rain - chains - building and stepping.
#include "BenchWorlds.h"

#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "joints/ktRevoluteJoint.h"

#include <algorithm>

namespace
{

// ------------------------------------------------------------------------------- the world table

const char kScalePrefix[] = "scale x";

// The 20-row pyramids start with their rows this far apart and drop into contact.
constexpr float kDropGap = 0.25f;

std::vector<BenchWorldDesc> MakeWorldTable()
{
    using K = BenchWorldKind;
    std::vector<BenchWorldDesc> worlds = {
        {"pyramid", K::Pyramids, 1, 20, kDropGap, 600, false},
        {"pyramids", K::Pyramids, 20, 20, kDropGap, 300, true},
        {"rain", K::Rain, 0, 0, 0.0f, 600, false},
        {"chains", K::Chains, 0, 0, 0.0f, 600, false},
        // Dropped like the others, the upper rows of so tall a pyramid land at over 20 m/s and
        // the stack collapses; resting rows make it a standing stack to measure.
        {"pyramid100", K::Pyramids, 1, 100, 0.0f, 300, false},
    };
    for (int count : {1, 4, 16})
    {
        worlds.push_back(
            {kScalePrefix + std::to_string(count), K::Pyramids, count, 20, kDropGap, 300, true});
    }
    return worlds;
}

// ------------------------------------------------------------------------------ common settings

// Every fixture carries the same friction, so any pair mixes to exactly this value.
constexpr float kFriction = 0.6f;

struct Builder
{
    ktWorld* world;
    bool sleeping;
    ktBody* ground;

    ktBody* AddDynamic(const ktVec2& position)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = position;
        bd.allowSleep = sleeping;
        return world->CreateBody(&bd);
    }

    static void AddFixture(ktBody* body, const ktShape& shape, float density, int groupIndex = 0)
    {
        ktFixtureDef fd;
        fd.shape = &shape;
        fd.density = density;
        fd.friction = kFriction;
        fd.restitution = 0.0f;
        fd.filter.groupIndex = static_cast<int16_t>(groupIndex);
        body->CreateFixture(&fd);
    }

    void AddGroundEdge(const ktVec2& a, const ktVec2& b)
    {
        ktEdgeShape edge;
        edge.Set(a, b);
        AddFixture(ground, edge, 0.0f);
    }
};

// ------------------------------------------------------------------------------------- pyramids

constexpr float kPyramidSpacing = 25.0f; // between neighbouring pyramids' origins
constexpr int kReferenceRows = 20;       // the layout the ground's extent is measured from

// Row i starts at (-7 + 0.5625 i, 0.5 + gap + (1 + gap) i) and holds rows - i boxes of half-size
// 0.5, 1.125 apart; with a gap the whole pyramid first drops into contact. Bodies are created
// pyramid by pyramid, row by row.
void AddPyramids(Builder& b, int count, int rows, float gap)
{
    // The ground reaches as far past the last pyramid's base as it does in the 20-row layout.
    const float right = (count - 1) * kPyramidSpacing + 40.0f + 1.125f * (rows - kReferenceRows);
    b.AddGroundEdge(ktVec2(-40.0f, 0.0f), ktVec2(right, 0.0f));
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int k = 0; k < count; ++k)
    {
        const float ox = k * kPyramidSpacing;
        for (int i = 0; i < rows; ++i)
        {
            const float x0 = -7.0f + 0.5625f * i + ox;
            const float y = 0.5f + gap + (1.0f + gap) * i;
            for (int j = 0; j < rows - i; ++j)
            {
                Builder::AddFixture(b.AddDynamic(ktVec2(x0 + 1.125f * j, y)), box, 5.0f);
            }
        }
    }
}

// ----------------------------------------------------------------------------------------- rain

// An open box 40 wide and at least 50 high; 60 columns by `rowCount` rows of circles of radius
// 0.25, 0.6 apart, odd rows shifted by half a pitch so that the circles do not land exactly on top
// of one another. The walls reach past the top row.
void AddRain(Builder& b, int rowCount)
{
    const int columns = 60;
    const float pitch = 0.6f;
    const float w = 20.0f, h = std::max(50.0f, 2.0f + pitch * rowCount);
    b.AddGroundEdge(ktVec2(-w, 0.0f), ktVec2(w, 0.0f));
    b.AddGroundEdge(ktVec2(-w, 0.0f), ktVec2(-w, h));
    b.AddGroundEdge(ktVec2(w, 0.0f), ktVec2(w, h));
    ktCircleShape circle;
    circle.m_radius = 0.25f;
    for (int r = 0; r < rowCount; ++r)
    {
        const float shift = (r & 1) ? 0.5f * pitch : 0.0f;
        for (int c = 0; c < columns; ++c)
        {
            const ktVec2 p(-17.7f + pitch * c + shift, 1.0f + pitch * r);
            Builder::AddFixture(b.AddDynamic(p), circle, 1.0f);
        }
    }
}

// --------------------------------------------------------------------------------------- chains

// Links of half-size (0.5, 0.125), density 20, one revolute joint at each link's left end, the
// first pinned to the static body at height 80. The chains hang 130 apart, more than the 120 a
// 60-link chain sweeps, so they never meet; the links of all chains share one negative group, so
// the world measures joints and the broad-phase, not contact.
void AddChains(Builder& b)
{
    const int chains = 8, links = 60;
    const float anchorY = 80.0f;
    ktPolygonShape link;
    link.SetAsBox(0.5f, 0.125f);
    for (int k = 0; k < chains; ++k)
    {
        const float x0 = 130.0f * k;
        ktBody* prev = b.ground;
        for (int i = 0; i < links; ++i)
        {
            ktBody* body = b.AddDynamic(ktVec2(x0 + 0.5f + i, anchorY));
            Builder::AddFixture(body, link, 20.0f, -1);
            ktRevoluteJointDef jd;
            jd.Initialize(prev, body, ktVec2(x0 + i, anchorY));
            b.world->CreateJoint(&jd);
            prev = body;
        }
    }
}

} // namespace

// ------------------------------------------------------------------------ building and stepping

const std::vector<BenchWorldDesc>& AllBenchWorlds()
{
    static const std::vector<BenchWorldDesc> worlds = MakeWorldTable();
    return worlds;
}

const std::vector<BenchWorldDesc>& MemoryBenchWorlds()
{
    using K = BenchWorldKind;
    static const std::vector<BenchWorldDesc> worlds = {
        {"pile", K::Pyramids, 48, 20, 0.0f, 600, false},
        {"rain 10k", K::Rain, 0, 167, 0.0f, 600, false},
    };
    return worlds;
}

std::vector<BenchWorldDesc> FindBenchWorlds(const std::string& selection)
{
    std::vector<BenchWorldDesc> found;
    const bool scale = selection == "scale";
    for (const BenchWorldDesc& desc : AllBenchWorlds())
    {
        if (desc.name == selection || (scale && desc.name.rfind(kScalePrefix, 0) == 0))
        {
            found.push_back(desc);
        }
    }
    return found;
}

std::unique_ptr<ktWorld> BuildBenchWorld(const BenchWorldDesc& desc, bool sleeping)
{
    auto world = std::make_unique<ktWorld>(ktVec2(0.0f, -10.0f));
    world->SetAllowSleeping(sleeping);
    world->SetWarmStarting(true);
    world->SetContinuousPhysics(true);
    world->SetSubStepping(false);
    ktBodyDef groundDef;
    Builder b{world.get(), sleeping, world->CreateBody(&groundDef)};
    switch (desc.kind)
    {
    case BenchWorldKind::Pyramids:
        AddPyramids(b, desc.count, desc.rows, desc.rowGap);
        break;
    case BenchWorldKind::Rain:
        AddRain(b, desc.rows > 0 ? desc.rows : 50);
        break;
    case BenchWorldKind::Chains:
        AddChains(b);
        break;
    }
    return world;
}

void StepBenchWorld(ktWorld* world, int velocityIterations)
{
    world->Step(kBenchTimeStep, velocityIterations, kBenchPositionIterations);
}
