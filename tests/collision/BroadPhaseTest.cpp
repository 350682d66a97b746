// Broad-phase: the pair-reporting rules, and random moves against an all-pairs reference.
#include "collision/ktBroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{
ktAABB Box(float x0, float y0, float x1, float y1)
{
    ktAABB b;
    b.lowerBound.Set(x0, y0);
    b.upperBound.Set(x1, y1);
    return b;
}

using IdPair = std::pair<int, int>;

// Proxies whose user data is their own record, so that reported pointers map back to ids.
struct Harness
{
    struct Proxy
    {
        int id;
    };

    int Create(const ktAABB& box)
    {
        records.push_back(new Proxy);
        int id = bp.CreateProxy(box, records.back());
        records.back()->id = id;
        return id;
    }

    void AddPair(void* userDataA, void* userDataB)
    {
        reported.emplace_back(static_cast<Proxy*>(userDataA)->id,
                              static_cast<Proxy*>(userDataB)->id);
    }

    std::vector<IdPair> Update()
    {
        reported.clear();
        bp.UpdatePairs(this);
        return reported;
    }

    ~Harness()
    {
        for (Proxy* p : records)
        {
            delete p;
        }
    }

    ktBroadPhase bp;
    std::vector<Proxy*> records;
    std::vector<IdPair> reported;
};

// Each pair once, lower id first, ascending order.
void ExpectStrictlyAscending(const std::vector<IdPair>& pairs)
{
    for (size_t i = 0; i < pairs.size(); ++i)
    {
        EXPECT_LT(pairs[i].first, pairs[i].second);
        if (i > 0)
        {
            EXPECT_LT(pairs[i - 1], pairs[i]) << "pair " << i;
        }
    }
}
} // namespace

TEST(BroadPhase, NewOverlapIsReportedOnceWithTheLowerIdFirst)
{
    Harness h;
    int a = h.Create(Box(0, 0, 1, 1));
    int b = h.Create(Box(0.5f, 0.5f, 2, 2));
    EXPECT_EQ(h.bp.GetProxyCount(), 2);
    EXPECT_TRUE(h.bp.TestOverlap(a, b));

    EXPECT_EQ(h.Update(), (std::vector<IdPair>{{a, b}}));
    EXPECT_TRUE(h.Update().empty()) << "nothing moved";

    // A move inside the fat box is not buffered.
    h.bp.MoveProxy(a, Box(0.02f, 0, 1.02f, 1), ktVec2(0.02f, 0));
    EXPECT_TRUE(h.Update().empty());

    // Touching a resting proxy reports its current overlaps again.
    h.bp.TouchProxy(b);
    EXPECT_EQ(h.Update(), (std::vector<IdPair>{{a, b}}));
}

TEST(BroadPhase, DestroyedProxiesLeaveNoTrace)
{
    Harness h;
    int keep = h.Create(Box(0, 0, 1, 1));
    h.Update();

    int gone = h.Create(Box(0, 0, 1, 1));
    h.bp.DestroyProxy(gone);
    EXPECT_TRUE(h.Update().empty());

    int moved = h.Create(Box(10, 10, 11, 11));
    h.bp.MoveProxy(moved, Box(0.5f, 0.5f, 1.5f, 1.5f), ktVec2(-9.5f, -9.5f));
    h.bp.DestroyProxy(moved);
    EXPECT_TRUE(h.Update().empty());
    EXPECT_EQ(h.bp.GetProxyCount(), 1);
    EXPECT_EQ(h.bp.GetUserData(keep), h.records[0]);
}

TEST(BroadPhase, TouchingFatBoxesOverlap)
{
    Harness h;
    // b's fat box begins exactly where a's ends: its box starts one margin further, nudged by an
    // ulp or two until the tree's own subtraction lands on a's end.
    int a = h.Create(Box(0, 0, 1, 1));
    const float end = h.bp.GetFatAABB(a).upperBound.x;
    float start = end + kt_aabbExtension;
    while (start - kt_aabbExtension > end)
    {
        start = std::nextafter(start, 0.0f);
    }
    while (start - kt_aabbExtension < end)
    {
        start = std::nextafter(start, 10.0f);
    }
    int b = h.Create(Box(start, 0, start + 1, 1));
    ASSERT_EQ(h.bp.GetFatAABB(b).lowerBound.x, end);
    int c = h.Create(Box(1.5f, 5, 2.5f, 6));
    EXPECT_EQ(h.Update(), (std::vector<IdPair>{{a, b}}));
    EXPECT_FALSE(h.bp.TestOverlap(a, c));
}

TEST(BroadPhase, ManyMovesAndPairsGrowTheBuffers)
{
    // 40 proxies stacked on one spot: 780 pairs, far beyond both initial capacities.
    Harness h;
    const int n = 40;
    for (int i = 0; i < n; ++i)
    {
        h.Create(Box(0, 0, 1, 1));
    }
    std::vector<IdPair> pairs = h.Update();
    EXPECT_EQ(pairs.size(), size_t(n * (n - 1) / 2));
    ExpectStrictlyAscending(pairs);
    EXPECT_GE(h.bp.GetTreeHeight(), 6); // at least ceil(log2(40))
    EXPECT_LE(h.bp.GetTreeBalance(), h.bp.GetTreeHeight());
    EXPECT_GE(h.bp.GetTreeQuality(), 1.0f);
}

TEST(BroadPhase, RandomMovesMatchAllPairs)
{
    std::mt19937 rng(2024u);
    auto uniform = [&rng](float lo, float hi)
    { return std::uniform_real_distribution<float>(lo, hi)(rng); };

    Harness h;
    const int n = 400;
    const float extent = 30.0f;
    std::vector<ktAABB> boxes; // by proxy id
    std::vector<int> ids;
    for (int i = 0; i < n; ++i)
    {
        float x = uniform(-extent, extent), y = uniform(-extent, extent);
        ktAABB box = Box(x, y, x + uniform(0.2f, 2), y + uniform(0.2f, 2));
        ids.push_back(h.Create(box));
        boxes.resize(std::max<size_t>(boxes.size(), ids.back() + 1));
        boxes[ids.back()] = box;
    }
    std::set<int> moved(ids.begin(), ids.end());

    for (int round = 0; round < 12; ++round)
    {
        // Reference: every overlapping pair of fat boxes with at least one buffered proxy.
        std::vector<IdPair> expected;
        for (int a : ids)
        {
            for (int b : ids)
            {
                if (a < b && (moved.count(a) || moved.count(b)) &&
                    ktTestOverlap(h.bp.GetFatAABB(a), h.bp.GetFatAABB(b)))
                {
                    expected.emplace_back(a, b);
                }
            }
        }
        std::sort(expected.begin(), expected.end());
        std::vector<IdPair> got = h.Update();
        ExpectStrictlyAscending(got);
        ASSERT_EQ(got, expected) << "round " << round;

        // Move a random half; a proxy is buffered exactly when its fat box had to change.
        moved.clear();
        for (int k = 0; k < n / 2; ++k)
        {
            int id = ids[std::uniform_int_distribution<int>(0, n - 1)(rng)];
            ktVec2 d(uniform(-0.6f, 0.6f), uniform(-0.6f, 0.6f));
            boxes[id].lowerBound += d;
            boxes[id].upperBound += d;
            ktAABB before = h.bp.GetFatAABB(id);
            h.bp.MoveProxy(id, boxes[id], d);
            const ktAABB& after = h.bp.GetFatAABB(id);
            if (!(before.lowerBound == after.lowerBound && before.upperBound == after.upperBound))
            {
                moved.insert(id);
            }
            ASSERT_TRUE(after.Contains(boxes[id]));
        }
        for (int k = 0; k < 5; ++k)
        {
            int id = ids[std::uniform_int_distribution<int>(0, n - 1)(rng)];
            h.bp.TouchProxy(id);
            moved.insert(id);
        }
    }
}
