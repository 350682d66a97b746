// Dynamic tree: fixed cases, structural invariants checked by an independent walk, and queries and
// ray casts over thousands of random moving boxes against brute force.
#include "collision/ktDynamicTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <vector>

// Read-only access to the pool for the structural checks.
struct ktDynamicTreeInspector
{
    static int Root(const ktDynamicTree& t) { return t.m_root; }
    static const ktTreeNode& Node(const ktDynamicTree& t, int i) { return t.m_nodes[i]; }
    static int Capacity(const ktDynamicTree& t) { return t.m_nodeCapacity; }
    static int NodeCount(const ktDynamicTree& t) { return t.m_nodeCount; }
    static int FreeList(const ktDynamicTree& t) { return t.m_freeList; }
    static int HighWater(const ktDynamicTree& t) { return t.m_nodeHighWater; }
};
using Inspector = ktDynamicTreeInspector;

namespace
{
ktAABB Box(float x0, float y0, float x1, float y1)
{
    ktAABB b;
    b.lowerBound.Set(x0, y0);
    b.upperBound.Set(x1, y1);
    return b;
}

// Equal bounds; a NaN bound equals a NaN bound, so that unions of NaN boxes can be checked too.
bool SameBound(float a, float b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool SameBox(const ktAABB& a, const ktAABB& b)
{
    return SameBound(a.lowerBound.x, b.lowerBound.x) && SameBound(a.lowerBound.y, b.lowerBound.y) &&
           SameBound(a.upperBound.x, b.upperBound.x) && SameBound(a.upperBound.y, b.upperBound.y);
}

void ExpectBoxNear(const ktAABB& actual, const ktAABB& expected)
{
    EXPECT_NEAR(actual.lowerBound.x, expected.lowerBound.x, 1e-6f);
    EXPECT_NEAR(actual.lowerBound.y, expected.lowerBound.y, 1e-6f);
    EXPECT_NEAR(actual.upperBound.x, expected.upperBound.x, 1e-6f);
    EXPECT_NEAR(actual.upperBound.y, expected.upperBound.y, 1e-6f);
}

bool Overlap(const ktAABB& a, const ktAABB& b)
{
    return a.lowerBound.x <= b.upperBound.x && b.lowerBound.x <= a.upperBound.x &&
           a.lowerBound.y <= b.upperBound.y && b.lowerBound.y <= a.upperBound.y;
}

// What an independent walk from the root finds.
struct Walk
{
    std::set<int> leaves;
    int height = 0;
    int maxBalance = 0;
    double perimeterSum = 0.0;
};

// Checks parent links, exact union boxes and heights below `index`; returns the subtree height.
int WalkNode(const ktDynamicTree& tree, int index, int parent, Walk* walk)
{
    const ktTreeNode& node = Inspector::Node(tree, index);
    EXPECT_EQ(node.parent, parent);
    walk->perimeterSum += node.aabb.GetPerimeter();
    if (node.child1 == kt_nullNode)
    {
        EXPECT_EQ(node.child2, kt_nullNode);
        EXPECT_EQ(node.height, 0);
        walk->leaves.insert(index);
        return 0;
    }

    EXPECT_EQ(node.userData, nullptr);
    int h1 = WalkNode(tree, node.child1, index, walk);
    int h2 = WalkNode(tree, node.child2, index, walk);
    int height = 1 + std::max(h1, h2);
    EXPECT_EQ(node.height, height);
    if (height > 1)
    {
        walk->maxBalance = std::max(walk->maxBalance, std::abs(h2 - h1));
    }

    ktAABB u;
    u.Combine(Inspector::Node(tree, node.child1).aabb, Inspector::Node(tree, node.child2).aabb);
    EXPECT_TRUE(SameBox(u, node.aabb)) << "node " << index;
    return height;
}

// Full structural check; the live proxies must be exactly the leaves.
void CheckTree(const ktDynamicTree& tree, const std::set<int>& live)
{
    Walk walk;
    int root = Inspector::Root(tree);
    if (root != kt_nullNode)
    {
        walk.height = WalkNode(tree, root, kt_nullNode, &walk);
    }
    EXPECT_EQ(walk.leaves, live);

    // Nodes from the high-water mark on were never handed out: the free list's tail, in index
    // order, and unwritten. Every node below it that is not in the tree was freed and is linked.
    const int highWater = Inspector::HighWater(tree);
    ASSERT_LE(highWater, Inspector::Capacity(tree));
    int freeCount = 0;
    int tail = highWater;
    for (int i = Inspector::FreeList(tree);
         i != kt_nullNode && freeCount <= Inspector::Capacity(tree); ++freeCount)
    {
        if (i < highWater)
        {
            EXPECT_EQ(Inspector::Node(tree, i).height, -1);
            i = Inspector::Node(tree, i).next;
            continue;
        }
        EXPECT_EQ(i, tail) << "the tail is handed out in index order";
        ++tail;
        i = tail < Inspector::Capacity(tree) ? tail : kt_nullNode;
    }
    EXPECT_EQ(tail, Inspector::Capacity(tree)) << "the free list ends with the pool";
    int inTree = live.empty() ? 0 : 2 * static_cast<int>(live.size()) - 1;
    EXPECT_EQ(Inspector::NodeCount(tree), inTree);
    EXPECT_EQ(freeCount + inTree, Inspector::Capacity(tree));

    EXPECT_EQ(tree.GetHeight(), walk.height);
    EXPECT_EQ(tree.GetMaxBalance(), walk.maxBalance);
    if (root == kt_nullNode)
    {
        EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
        return;
    }
    EXPECT_EQ(tree.ComputeHeight(), walk.height);
    double expectedRatio = walk.perimeterSum / Inspector::Node(tree, root).aabb.GetPerimeter();
    EXPECT_NEAR(tree.GetAreaRatio(), expectedRatio, 1e-4 * expectedRatio);
}

struct CollectQuery
{
    bool QueryCallback(int proxyId)
    {
        ids.push_back(proxyId);
        return keepGoing;
    }
    std::vector<int> ids;
    bool keepGoing = true;
};

// Does the segment p1 -> p1 + f (p2 - p1), f in [0, maxFraction], clearly cross the box? (Liang-
// Barsky clipping in double precision; a start inside the box counts, grazing contacts do not.)
bool SegmentMeetsBox(const ktVec2& p1, const ktVec2& p2, float maxFraction, const ktAABB& box)
{
    double t0 = 0.0, t1 = maxFraction;
    for (int axis = 0; axis < 2; ++axis)
    {
        double p = p1[axis], d = double(p2[axis]) - p1[axis];
        double lo = box.lowerBound[axis], hi = box.upperBound[axis];
        if (d == 0.0)
        {
            if (p < lo || p > hi)
            {
                return false;
            }
            continue;
        }
        double a = (lo - p) / d, b = (hi - p) / d;
        if (a > b)
        {
            std::swap(a, b);
        }
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
    }
    return t0 < t1 - 1e-4;
}

// A world of random boxes that drift, with their proxies in a tree.
struct MovingBoxes
{
    explicit MovingBoxes(unsigned seed) : rng(seed) {}

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

    ktAABB RandomBox(float extent)
    {
        float x = Uniform(-extent, extent), y = Uniform(-extent, extent);
        float w = Uniform(0.1f, 2.0f), h = Uniform(0.1f, 2.0f);
        return Box(x, y, x + w, y + h);
    }

    void Create(float extent)
    {
        ktAABB box = RandomBox(extent);
        int id = tree.CreateProxy(box, &boxes);
        if (id >= static_cast<int>(boxes.size()))
        {
            boxes.resize(id + 1);
        }
        boxes[id] = box;
        live.push_back(id);
    }

    int PickSlot() { return std::uniform_int_distribution<int>(0, int(live.size()) - 1)(rng); }
    int PickLive() { return live[PickSlot()]; }

    void DestroyAt(int slot)
    {
        tree.DestroyProxy(live[slot]);
        live[slot] = live.back();
        live.pop_back();
    }

    std::set<int> LiveSet() const { return std::set<int>(live.begin(), live.end()); }

    void Move(int id, float step)
    {
        ktVec2 d(Uniform(-step, step), Uniform(-step, step));
        ktAABB box = boxes[id];
        box.lowerBound += d;
        box.upperBound += d;
        tree.MoveProxy(id, box, d);
        boxes[id] = box;
    }

    std::mt19937 rng;
    ktDynamicTree tree;
    std::vector<ktAABB> boxes; // exact boxes by proxy id
    std::vector<int> live;
};

// A query's reports: each leaf once, and exactly the live leaves other than `self` (kt_nullNode for
// none) whose fat boxes overlap `box`, by brute force.
void ExpectOverlapsOnce(const MovingBoxes& world, const std::vector<int>& reported,
                        const ktAABB& box, int self)
{
    std::set<int> got(reported.begin(), reported.end());
    ASSERT_EQ(got.size(), reported.size()) << "a leaf was reported twice";

    std::set<int> expected;
    for (int id : world.live)
    {
        if (id != self && Overlap(world.tree.GetFatAABB(id), box))
        {
            expected.insert(id);
        }
    }
    ASSERT_EQ(got, expected);
}
} // namespace

TEST(DynamicTree, EmptyAndSingleProxyMetrics)
{
    ktDynamicTree tree;
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_EQ(tree.GetAreaRatio(), 0.0f);
    EXPECT_EQ(tree.GetMaxBalance(), 0);

    int userValue = 7;
    int id = tree.CreateProxy(Box(0, 0, 1, 1), &userValue);
    EXPECT_EQ(tree.GetHeight(), 0);
    EXPECT_FLOAT_EQ(tree.GetAreaRatio(), 1.0f);
    EXPECT_EQ(tree.GetUserData(id), &userValue);
    const float m = kt_aabbExtension;
    ExpectBoxNear(tree.GetFatAABB(id), Box(-m, -m, 1 + m, 1 + m));

    tree.DestroyProxy(id);
    EXPECT_EQ(tree.GetHeight(), 0);
    CheckTree(tree, {});
}

TEST(DynamicTree, MoveKeepsOrStretchesTheFatBox)
{
    // The margin m on every side, and k times the displacement along the motion.
    const float m = kt_aabbExtension, k = kt_aabbMultiplier;
    ktDynamicTree tree;
    int id = tree.CreateProxy(Box(0, 0, 1, 1), nullptr);

    const float half = 0.5f * m; // inside the margin: the fat box stays
    EXPECT_FALSE(tree.MoveProxy(id, Box(half, 0, 1 + half, 1), ktVec2(half, 0)));
    ExpectBoxNear(tree.GetFatAABB(id), Box(-m, -m, 1 + m, 1 + m));

    EXPECT_TRUE(tree.MoveProxy(id, Box(0.5f, 0, 1.5f, 1), ktVec2(0.5f, 0)));
    ExpectBoxNear(tree.GetFatAABB(id), Box(0.5f - m, -m, 1.5f + m + k * 0.5f, 1 + m));

    // Motion to the lower left stretches the lower bounds.
    EXPECT_TRUE(tree.MoveProxy(id, Box(-1, -2, 0, -1), ktVec2(-1.5f, -1)));
    ExpectBoxNear(tree.GetFatAABB(id), Box(-1 - m - k * 1.5f, -2 - m - k, m, -1 + m));
}

TEST(DynamicTree, NinthProxyGrowsThePoolAndKeepsIds)
{
    ktDynamicTree tree;
    EXPECT_EQ(Inspector::Capacity(tree), 16);

    int values[9];
    std::vector<int> ids;
    for (int i = 0; i < 9; ++i)
    {
        values[i] = i;
        ids.push_back(tree.CreateProxy(Box(3.0f * i, 0, 3.0f * i + 1, 1), values + i));
        EXPECT_EQ(Inspector::Capacity(tree), i < 8 ? 16 : 32) << "after proxy " << i;
    }
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(tree.GetUserData(ids[i]), values + i);
        const float m = kt_aabbExtension;
        ExpectBoxNear(tree.GetFatAABB(ids[i]), Box(3.0f * i - m, -m, 3.0f * i + 1 + m, 1 + m));
    }
    CheckTree(tree, std::set<int>(ids.begin(), ids.end()));
}

TEST(DynamicTree, CallbacksCanStopTheTraversal)
{
    ktDynamicTree tree;
    for (int i = 0; i < 50; ++i)
    {
        tree.CreateProxy(Box(float(i), 0, i + 0.5f, 1), nullptr);
    }

    CollectQuery stopAtOnce;
    stopAtOnce.keepGoing = false;
    tree.Query(&stopAtOnce, Box(-100, -100, 100, 100));
    EXPECT_EQ(stopAtOnce.ids.size(), 1u);

    struct StopRay
    {
        float RayCastCallback(const ktRayCastInput&, int)
        {
            ++calls;
            return 0.0f;
        }
        int calls = 0;
    } stopRay;
    ktRayCastInput input = {ktVec2(-5, 0.5f), ktVec2(60, 0.5f), 1.0f};
    tree.RayCast(&stopRay, input);
    EXPECT_EQ(stopRay.calls, 1);

    // Boxes sharing only an edge with the query box are reported: the fat box of proxy 0 ends at
    // 0.5 + m, 1 + m.
    const float m = kt_aabbExtension;
    CollectQuery touching;
    tree.Query(&touching, Box(0.5f + m, 1 + m, 0.7f, 2.0f));
    EXPECT_EQ(touching.ids.size(), 1u);

    // A proxy overlapping all others: a leaf query stopped at its first report reports one.
    int wide = tree.CreateProxy(Box(-1, -1, 60, 2), nullptr);
    CollectQuery stopLeaf;
    stopLeaf.keepGoing = false;
    tree.QueryLeaf(&stopLeaf, wide);
    EXPECT_EQ(stopLeaf.ids.size(), 1u);
}

TEST(DynamicTree, RandomMovingBoxesMatchBruteForce)
{
    MovingBoxes world(12345u);
    const float extent = 60.0f;
    for (int i = 0; i < 2000; ++i)
    {
        world.Create(extent);
    }

    for (int round = 0; round < 8; ++round)
    {
        for (int k = 0; k < 1500; ++k)
        {
            world.Move(world.PickLive(), 0.8f);
        }
        for (int k = 0; k < 60; ++k)
        {
            world.DestroyAt(world.PickSlot());
            world.Create(extent);
        }
        CheckTree(world.tree, world.LiveSet());

        for (int id : world.live)
        {
            ASSERT_TRUE(world.tree.GetFatAABB(id).Contains(world.boxes[id])) << id;
        }

        // Box queries report exactly the live proxies whose fat boxes overlap.
        for (int q = 0; q < 20; ++q)
        {
            ktAABB query = world.RandomBox(extent);
            query.upperBound += ktVec2(world.Uniform(0, 10), world.Uniform(0, 10));
            CollectQuery collect;
            world.tree.Query(&collect, query);
            ASSERT_NO_FATAL_FAILURE(ExpectOverlapsOnce(world, collect.ids, query, kt_nullNode));
        }

        // Ray casts: without clipping every fat box on the segment is offered; with clipping to
        // the exact boxes the nearest hit is the brute-force nearest hit.
        for (int r = 0; r < 20; ++r)
        {
            ktRayCastInput input;
            input.p1.Set(world.Uniform(-extent, extent), world.Uniform(-extent, extent));
            input.p2.Set(world.Uniform(-extent, extent), world.Uniform(-extent, extent));
            input.maxFraction = world.Uniform(0.3f, 1.0f);

            struct Offered
            {
                float RayCastCallback(const ktRayCastInput& in, int id)
                {
                    EXPECT_EQ(in.maxFraction, maxFraction);
                    ids.insert(id);
                    return -1.0f;
                }
                std::set<int> ids;
                float maxFraction;
            } offered;
            offered.maxFraction = input.maxFraction;
            world.tree.RayCast(&offered, input);
            for (int id : world.live)
            {
                if (SegmentMeetsBox(input.p1, input.p2, input.maxFraction,
                                    world.tree.GetFatAABB(id)))
                {
                    ASSERT_TRUE(offered.ids.count(id))
                        << "fat box " << id << " on the ray was skipped";
                }
            }

            struct Closest
            {
                float RayCastCallback(const ktRayCastInput& in, int id)
                {
                    ktRayCastOutput out;
                    if ((*boxes)[id].RayCast(&out, in))
                    {
                        best = out.fraction;
                        return out.fraction;
                    }
                    return in.maxFraction;
                }
                const std::vector<ktAABB>* boxes;
                float best = 2.0f;
            } closest;
            closest.boxes = &world.boxes;
            world.tree.RayCast(&closest, input);

            float expected = 2.0f;
            for (int id : world.live)
            {
                ktRayCastOutput out;
                if (world.boxes[id].RayCast(&out, input))
                {
                    expected = std::min(expected, out.fraction);
                }
            }
            ASSERT_EQ(closest.best, expected);
        }
    }
}

TEST(DynamicTree, LeafQueriesReportEveryOtherOverlappingLeafOnce)
{
    // A lone leaf is the root: it has no other leaf to report.
    ktDynamicTree single;
    int only = single.CreateProxy(Box(0, 0, 1, 1), nullptr);
    CollectQuery none;
    single.QueryLeaf(&none, only);
    EXPECT_TRUE(none.ids.empty());

    // Crowded boxes (many overlaps per leaf, as along a chain) and sparse ones, moved so that
    // leaves sit where moves put them, not where a fresh insertion would; touching fat boxes
    // count, as in Query.
    for (float extent : {6.0f, 60.0f})
    {
        SCOPED_TRACE(extent);
        MovingBoxes world(4242u);
        for (int i = 0; i < 600; ++i)
        {
            world.Create(extent);
        }
        // Proxy b's fat box starts exactly where a's ends.
        int a = world.live[0];
        const float edge = world.tree.GetFatAABB(a).upperBound.x;
        float start = edge + kt_aabbExtension;
        for (int k = 0; k < 8 && start - kt_aabbExtension != edge; ++k)
        {
            start = std::nextafter(start, start - kt_aabbExtension < edge ? 1e9f : -1e9f);
        }
        ASSERT_EQ(start - kt_aabbExtension, edge);
        ktAABB touching =
            Box(start, world.boxes[a].lowerBound.y, start + 1.0f, world.boxes[a].upperBound.y);
        int b = world.tree.CreateProxy(touching, nullptr);
        world.boxes.resize(std::max<size_t>(world.boxes.size(), b + 1));
        world.boxes[b] = touching;
        world.live.push_back(b);

        for (int round = 0; round < 4; ++round)
        {
            for (int k = 0; k < 600; ++k)
            {
                int id = world.PickLive();
                if (id != a && id != b)
                {
                    world.Move(id, 0.05f * extent);
                }
            }
            CheckTree(world.tree, world.LiveSet());
            for (int id : world.live)
            {
                SCOPED_TRACE(id);
                CollectQuery collect;
                world.tree.QueryLeaf(&collect, id);
                ASSERT_NO_FATAL_FAILURE(
                    ExpectOverlapsOnce(world, collect.ids, world.tree.GetFatAABB(id), id));
                if (id == a)
                {
                    ASSERT_NE(std::find(collect.ids.begin(), collect.ids.end(), b),
                              collect.ids.end());
                }
            }
        }
    }
}

TEST(DynamicTree, RebuildBottomUpKeepsTheProxies)
{
    MovingBoxes world(4242u);
    for (int i = 0; i < 300; ++i)
    {
        world.Create(30.0f);
    }
    for (int k = 0; k < 600; ++k)
    {
        world.Move(world.PickLive(), 1.0f);
    }

    std::vector<ktAABB> fatBefore;
    for (int id : world.live)
    {
        fatBefore.push_back(world.tree.GetFatAABB(id));
    }
    float ratioBefore = world.tree.GetAreaRatio();

    world.tree.RebuildBottomUp();
    CheckTree(world.tree, world.LiveSet());
    for (size_t i = 0; i < world.live.size(); ++i)
    {
        EXPECT_TRUE(SameBox(world.tree.GetFatAABB(world.live[i]), fatBefore[i]));
        EXPECT_EQ(world.tree.GetUserData(world.live[i]), &world.boxes);
    }
    // Greedy pairing by the smallest union gives a tighter hierarchy than incremental insertion.
    EXPECT_LT(world.tree.GetAreaRatio(), ratioBefore);

    // Queries still find the same proxies.
    CollectQuery collect;
    world.tree.Query(&collect, Box(-10, -10, 10, 10));
    std::set<int> expected;
    for (int id : world.live)
    {
        if (Overlap(world.tree.GetFatAABB(id), Box(-10, -10, 10, 10)))
        {
            expected.insert(id);
        }
    }
    EXPECT_EQ(std::set<int>(collect.ids.begin(), collect.ids.end()), expected);
}

// The greedy rebuild must join some pair in every round, also when no union has a finite perimeter
// to compare: boxes near the float range overflow to +inf, and a NaN box compares false with all.
TEST(DynamicTree, RebuildBottomUpJoinsBoxesWithoutAFinitePerimeter)
{
    const float huge = 1e38f, nan = std::nanf("");
    struct Case
    {
        const char* name;
        ktAABB boxes[4];
        bool nan; // debug builds' own validation compares boxes, which a NaN never passes
    };
    const Case cases[] = {
        {"every union overflows",
         {Box(-huge, -huge, huge, huge), Box(-huge, 0, huge, huge), Box(0, -huge, huge, 1),
          Box(-huge, -1, 1, huge)},
         false},
        {"finite pairs first, then only overflowing unions",
         {Box(0, 0, 1, 1), Box(-huge, -huge, -huge / 2, -huge / 2), Box(2, 2, 3, 3),
          Box(huge / 2, huge / 2, huge, huge)},
         false},
        {"NaN boxes",
         {Box(nan, nan, nan, nan), Box(0, 0, 1, 1), Box(nan, 0, 1, nan), Box(nan, nan, nan, nan)},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
#ifndef NDEBUG
        if (c.nan)
        {
            continue;
        }
#endif
        ktDynamicTree tree;
        std::set<int> ids;
        for (const ktAABB& box : c.boxes)
        {
            ids.insert(tree.CreateProxy(box, nullptr));
        }
        tree.RebuildBottomUp();

        // Every proxy is a leaf of one binary tree with consistent links and heights.
        Walk walk;
        int root = Inspector::Root(tree);
        ASSERT_NE(root, kt_nullNode);
        walk.height = WalkNode(tree, root, kt_nullNode, &walk);
        EXPECT_EQ(walk.leaves, ids);
        EXPECT_EQ(Inspector::NodeCount(tree), 2 * int(ids.size()) - 1);
        EXPECT_EQ(tree.ComputeHeight(), walk.height);
        EXPECT_EQ(tree.GetHeight(), walk.height);
    }
}

// Moves of every size against brute force and against a tree built from scratch: short moves keep
// a leaf in place or re-insert it below the root, long ones go through the root, and none of them
// may leave a wrong box or height, or let the tree grow taller or looser than a fresh one.
TEST(DynamicTree, MovesOfEverySizeKeepTheTreeExactAndAsGoodAsAFreshOne)
{
    for (float step : {0.01f, 0.05f, 0.3f, 2.0f, 40.0f})
    {
        SCOPED_TRACE(step);
        MovingBoxes world(99u);
        const float extent = 50.0f;
        for (int i = 0; i < 1000; ++i)
        {
            world.Create(extent);
        }
        for (int round = 0; round < 6; ++round)
        {
            // Swept strings of neighbours, like the links of a swinging chain, then scattered
            // single moves.
            for (int k = 0; k < 400; ++k)
            {
                world.Move(world.live[k % world.live.size()], step);
            }
            for (int k = 0; k < 400; ++k)
            {
                world.Move(world.PickLive(), step);
            }
            CheckTree(world.tree, world.LiveSet());

            CollectQuery collect;
            ktAABB query = world.RandomBox(extent);
            query.upperBound += ktVec2(8.0f, 8.0f);
            world.tree.Query(&collect, query);
            std::set<int> expected;
            for (int id : world.live)
            {
                ASSERT_TRUE(world.tree.GetFatAABB(id).Contains(world.boxes[id])) << id;
                if (Overlap(world.tree.GetFatAABB(id), query))
                {
                    expected.insert(id);
                }
            }
            ASSERT_EQ(std::set<int>(collect.ids.begin(), collect.ids.end()), expected);
        }

        // The same fat boxes inserted into an empty tree (shrunk by the margin it adds back).
        ktDynamicTree fresh;
        const ktVec2 margin(kt_aabbExtension, kt_aabbExtension);
        for (int id : world.live)
        {
            ktAABB fat = world.tree.GetFatAABB(id);
            fat.lowerBound += margin;
            fat.upperBound -= margin;
            fresh.CreateProxy(fat, nullptr);
        }
        EXPECT_LE(world.tree.GetHeight(), fresh.GetHeight() + 2);
        EXPECT_LE(world.tree.GetAreaRatio(), 1.25f * fresh.GetAreaRatio());
    }
}

TEST(DynamicTree, TenThousandBoxesStayShallow)
{
    MovingBoxes world(777u);
    const int n = 10000;
    for (int i = 0; i < n; ++i)
    {
        world.Create(200.0f);
    }
    CheckTree(world.tree, world.LiveSet());

    double log2n = std::log2(double(n));
    EXPECT_GE(world.tree.GetHeight(), int(std::ceil(log2n)));
    EXPECT_LE(world.tree.GetHeight(), int(1.5 * log2n));
    EXPECT_LE(world.tree.GetMaxBalance(), 2);
    // Nodes that stay local have perimeters shrinking by about 1/sqrt(2) per level, which sums to
    // a ratio of order sqrt(n) (about 3.4 sqrt(n) for a perfect split); a degenerate tree whose
    // nodes all span the world reaches order n.
    EXPECT_GT(world.tree.GetAreaRatio(), 1.0f);
    EXPECT_LT(world.tree.GetAreaRatio(), 6.0f * std::sqrt(float(n)));

    // Sorted insertion is the worst case for an unbalanced tree; rotations keep it logarithmic.
    ktDynamicTree sorted;
    for (int i = 0; i < 4096; ++i)
    {
        sorted.CreateProxy(Box(float(i), 0, i + 0.5f, 0.5f), nullptr);
    }
    EXPECT_LE(sorted.GetHeight(), int(1.5 * 12));
    EXPECT_LE(sorted.GetMaxBalance(), 2);
}

TEST(DynamicTree, SteadyStateQueriesAndMovesUseNoHeap)
{
    MovingBoxes world(99u);
    for (int i = 0; i < 1000; ++i)
    {
        world.Create(40.0f);
    }

    long before = ktAllocCount;
    for (int k = 0; k < 2000; ++k)
    {
        world.Move(world.PickLive(), 0.5f);
        CollectQuery collect;
        world.tree.Query(&collect, world.tree.GetFatAABB(world.PickLive()));
    }
    EXPECT_EQ(ktAllocCount, before);
    CheckTree(world.tree, world.LiveSet());
}
