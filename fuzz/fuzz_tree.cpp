// Sequences of dynamic-tree operations checked against a brute-force shadow.
// Sections: shadow - operations - invariants - entry point.
//
// Input: a sequence of operation bytes, each followed by its arguments: create, destroy, move
// (small and large displacements), query (complete or stopped early), ray cast and bottom-up
// rebuild. The shadow keeps every live proxy's user data and expected fat box.
// After every operation: the tree's own validation (assertions are live in the fuzz build), the
// stored height against the recomputed one, the area ratio, every fat box and user pointer against
// the shadow; queries report exactly the overlapping fat boxes, ray casts offer every box the
// segment crosses, and a move re-inserts exactly when the fat box no longer contains the new box.

#include "FuzzCommon.h"

#include "collision/ktDynamicTree.h"

#include <algorithm>
#include <vector>

using namespace fuzz;

namespace
{

// Enough proxies to grow the node pool from 16 to 128 slots, few enough that the full validation
// after every operation (and the cubic bottom-up rebuild) stay cheap.
constexpr int kMaxProxies = 64;

// ------------------------------------------------------------------------------ shadow

struct ShadowProxy
{
    int id;
    ktAABB fat;
    void* userData;
};

ktAABB DecodeBox(ByteReader& in)
{
    ktVec2 c = in.Vec(-50.0f, 50.0f);
    ktVec2 h = in.Vec(0.01f, 5.0f);
    ktAABB box;
    box.lowerBound = c - h;
    box.upperBound = c + h;
    return box;
}

ktAABB Fatten(const ktAABB& box)
{
    ktVec2 r(kt_aabbExtension, kt_aabbExtension);
    ktAABB fat;
    fat.lowerBound = box.lowerBound - r;
    fat.upperBound = box.upperBound + r;
    return fat;
}

bool SameBox(const ktAABB& a, const ktAABB& b)
{
    const float tol = 1e-5f * 100.0f;
    return (a.lowerBound - b.lowerBound).Length() <= tol &&
           (a.upperBound - b.upperBound).Length() <= tol;
}

// ------------------------------------------------------------------------------ operations

struct Collector
{
    std::vector<int> ids;
    size_t stopAfter = 0; // 0: never stop

    bool QueryCallback(int proxyId)
    {
        ids.push_back(proxyId);
        return stopAfter == 0 || ids.size() < stopAfter;
    }

    float RayCastCallback(const ktRayCastInput&, int proxyId)
    {
        ids.push_back(proxyId);
        return -1.0f;
    }
};

bool Contains(const std::vector<int>& v, int id)
{
    return std::find(v.begin(), v.end(), id) != v.end();
}

void Create(ktDynamicTree& tree, std::vector<ShadowProxy>& live, ByteReader& in, uintptr_t tag)
{
    ktAABB box = DecodeBox(in);
    if (live.size() >= static_cast<size_t>(kMaxProxies))
    {
        return;
    }
    void* userData = reinterpret_cast<void*>(tag);
    int id = tree.CreateProxy(box, userData);
    for (const ShadowProxy& p : live)
    {
        FUZZ_CHECK(p.id != id);
    }
    live.push_back(ShadowProxy{id, Fatten(box), userData});
}

void Move(ktDynamicTree& tree, ShadowProxy& p, ByteReader& in)
{
    ktVec2 d = in.Bool() ? in.Vec(-0.2f, 0.2f) : in.Vec(-8.0f, 8.0f);
    ktVec2 c = p.fat.GetCenter() + d;
    ktVec2 h = in.Bool() ? p.fat.GetExtents() - ktVec2(kt_aabbExtension, kt_aabbExtension)
                         : in.Vec(0.01f, 5.0f);
    h = ktMax(h, ktVec2(0.01f, 0.01f));
    ktAABB box;
    box.lowerBound = c - h;
    box.upperBound = c + h;
    bool contained = p.fat.Contains(box);
    bool moved = tree.MoveProxy(p.id, box, d);
    FUZZ_CHECK(moved == !contained);
    if (!moved)
    {
        return;
    }
    // Fattened, then stretched ahead along twice the displacement.
    ktAABB fat = Fatten(box);
    ktVec2 e = kt_aabbMultiplier * d;
    (e.x < 0.0f ? fat.lowerBound.x : fat.upperBound.x) += e.x;
    (e.y < 0.0f ? fat.lowerBound.y : fat.upperBound.y) += e.y;
    FUZZ_CHECK(SameBox(tree.GetFatAABB(p.id), fat));
    p.fat = tree.GetFatAABB(p.id);
}

void Query(const ktDynamicTree& tree, const std::vector<ShadowProxy>& live, ByteReader& in)
{
    ktAABB box = DecodeBox(in);
    Collector all;
    tree.Query(&all, box);
    size_t expected = 0;
    for (const ShadowProxy& p : live)
    {
        bool overlaps = ktTestOverlap(p.fat, box);
        expected += overlaps ? 1 : 0;
        FUZZ_CHECK(Contains(all.ids, p.id) == overlaps);
    }
    FUZZ_CHECK(all.ids.size() == expected);

    // A callback that returns false ends the query at once.
    Collector stopped;
    stopped.stopAfter = 1 + static_cast<size_t>(in.Index(4));
    tree.Query(&stopped, box);
    FUZZ_CHECK(stopped.ids.size() == std::min(expected, stopped.stopAfter));
}

void Cast(const ktDynamicTree& tree, const std::vector<ShadowProxy>& live, ByteReader& in)
{
    ktRayCastInput input;
    input.p1 = in.Vec(-60.0f, 60.0f);
    input.p2 = input.p1 + in.Vec(-80.0f, 80.0f);
    input.maxFraction = in.Range(0.05f, 1.0f);
    if ((input.p2 - input.p1).Length() < 0.01f)
    {
        return;
    }
    Collector seen;
    tree.RayCast(&seen, input);
    Ray ray;
    ray.p1 = ToD(input.p1);
    ray.d = Sub(ToD(input.p2), ray.p1);
    ray.maxFraction = input.maxFraction;
    ray.tolD = 1e-3;
    for (const ShadowProxy& p : live)
    {
        DVec2 lower{p.fat.lowerBound.x + ray.tolD, p.fat.lowerBound.y + ray.tolD};
        DVec2 upper{p.fat.upperBound.x - ray.tolD, p.fat.upperBound.y - ray.tolD};
        if (SegmentBoxEntry(ray, lower, upper) >= 0.0)
        {
            FUZZ_CHECK(Contains(seen.ids, p.id));
        }
    }
}

// ------------------------------------------------------------------------------ invariants

void CheckTree(const ktDynamicTree& tree, const std::vector<ShadowProxy>& live)
{
    tree.Validate();
    if (live.empty())
    {
        FUZZ_CHECK(tree.GetHeight() == 0 && tree.GetAreaRatio() == 0.0f);
        return;
    }
    int height = tree.GetHeight();
    FUZZ_CHECK(height == tree.ComputeHeight());
    FUZZ_CHECK(height <= static_cast<int>(live.size()) - 1);
    FUZZ_CHECK(tree.GetMaxBalance() >= 0);
    float ratio = tree.GetAreaRatio();
    FUZZ_CHECK(Finite(ratio) && ratio >= 1.0f - 1e-5f);
    for (const ShadowProxy& p : live)
    {
        FUZZ_CHECK(tree.GetUserData(p.id) == p.userData);
        FUZZ_CHECK(SameBox(tree.GetFatAABB(p.id), p.fat));
    }
}

} // namespace

// ------------------------------------------------------------------------------ entry point

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    ktDynamicTree tree;
    std::vector<ShadowProxy> live;
    uintptr_t tag = 1;
    while (!in.Empty())
    {
        int op = in.Index(10);
        if (op <= 2 || live.empty())
        {
            Create(tree, live, in, tag++);
        }
        else if (op == 3)
        {
            int i = in.Index(static_cast<int>(live.size()));
            tree.DestroyProxy(live[i].id);
            live.erase(live.begin() + i);
        }
        else if (op <= 5)
        {
            Move(tree, live[in.Index(static_cast<int>(live.size()))], in);
        }
        else if (op == 6)
        {
            Query(tree, live, in);
        }
        else if (op == 7)
        {
            Cast(tree, live, in);
        }
        else if (op == 8)
        {
            tree.RebuildBottomUp();
        }
        else
        {
            // Bulk creation: many proxies grow the node pool several times.
            int n = 1 + in.Index(32);
            for (int i = 0; i < n; ++i)
            {
                Create(tree, live, in, tag++);
            }
        }
        CheckTree(tree, live);
    }
    return 0;
}
