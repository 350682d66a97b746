// The visiting order of a Gauss-Seidel pass against the order of definition: in the island order a
// pass over non-commuting updates must give the same bits in both, for seeded random constraint
// graphs; in the colour order the levels must be independent (any order within a level gives the
// same bits, which lets lanes and threads take a level apart) and few.
#include "dynamics/ktSolverOrder.h"
#include "foundation/ktStackAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace
{

struct Constraint
{
    int slotA;
    int slotB;
    bool barrier; ///< touches every slot
    float gain;
};

// A non-linear update whose result depends on the order it meets the slots' values in: any
// reordering of two constraints on a shared slot changes the bits.
void Apply(const Constraint& c, std::vector<float>* slots)
{
    std::vector<float>& x = *slots;
    if (c.barrier)
    {
        for (float& v : x)
        {
            v = v * c.gain + 0.1f;
        }
        return;
    }
    float a = x[c.slotA];
    float b = x[c.slotB];
    float impulse = c.gain * (b - a) + 0.01f * a * b;
    x[c.slotA] = a + impulse;
    x[c.slotB] = b - 0.5f * impulse;
}

TEST(SolverOrder, KeepsTheBitsOfTheDefinitionOrderOnRandomGraphs)
{
    std::mt19937 rng(20261222u);
    for (int trial = 0; trial < 200; ++trial)
    {
        const int slotCount = 1 + static_cast<int>(rng() % 40);
        const int count = static_cast<int>(rng() % 200);
        std::vector<Constraint> constraints;
        for (int i = 0; i < count; ++i)
        {
            Constraint c;
            c.slotA = static_cast<int>(rng() % slotCount);
            c.slotB = static_cast<int>(rng() % slotCount); // may equal slotA
            c.barrier = rng() % 50 == 0;
            c.gain = 0.1f + 0.8f * static_cast<float>(rng() % 1000) / 1000.0f;
            constraints.push_back(c);
        }

        ktStackAllocator allocator;
        std::vector<int> order(count + 1, -1);
        {
            ktSolverOrder builder(slotCount, count, &allocator);
            for (const Constraint& c : constraints)
            {
                if (c.barrier)
                {
                    builder.AddBarrier();
                }
                else
                {
                    builder.Add(c.slotA, c.slotB);
                }
            }
            builder.Write(order.data());
        }
        ASSERT_EQ(order[count], -1) << "wrote past the constraints";

        std::vector<int> seen(count, 0);
        for (int i = 0; i < count; ++i)
        {
            ASSERT_GE(order[i], 0);
            ASSERT_LT(order[i], count);
            ++seen[order[i]];
        }
        EXPECT_EQ(std::vector<int>(count, 1), seen) << "not a permutation";

        std::vector<float> inOrder(slotCount), reordered(slotCount);
        for (int s = 0; s < slotCount; ++s)
        {
            inOrder[s] = reordered[s] = 1.0f + 0.37f * static_cast<float>(s);
        }
        for (int sweep = 0; sweep < 3; ++sweep)
        {
            for (int i = 0; i < count; ++i)
            {
                Apply(constraints[i], &inOrder);
            }
            for (int i = 0; i < count; ++i)
            {
                Apply(constraints[order[i]], &reordered);
            }
        }
        EXPECT_EQ(0, std::memcmp(inOrder.data(), reordered.data(), slotCount * sizeof(float)))
            << "trial " << trial;
    }
}

// Independent neighbours are the point of the order: on disjoint chains the levels interleave.
TEST(SolverOrder, InterleavesIndependentChains)
{
    ktStackAllocator allocator;
    const int chains = 3, links = 4;
    std::vector<int> order(chains * links);
    {
        ktSolverOrder builder(chains * (links + 1), chains * links, &allocator);
        for (int c = 0; c < chains; ++c)
        {
            for (int l = 0; l < links; ++l)
            {
                int base = c * (links + 1);
                builder.Add(base + l, base + l + 1);
            }
        }
        builder.Write(order.data());
    }
    std::vector<int> expected;
    for (int l = 0; l < links; ++l)
    {
        for (int c = 0; c < chains; ++c)
        {
            expected.push_back(c * links + l);
        }
    }
    EXPECT_EQ(expected, order);
}

// A random graph on slots [0, slotCount), with slot -1 now and then for a body that does not move.
std::vector<Constraint> RandomGraph(std::mt19937* rng, int slotCount, int count)
{
    std::vector<Constraint> constraints;
    for (int i = 0; i < count; ++i)
    {
        Constraint c;
        c.slotA = (*rng)() % 8 == 0 ? -1 : static_cast<int>((*rng)() % slotCount);
        c.slotB = static_cast<int>((*rng)() % slotCount);
        c.barrier = false;
        c.gain = 0.1f + 0.8f * static_cast<float>((*rng)() % 1000) / 1000.0f;
        constraints.push_back(c);
    }
    return constraints;
}

// Apply with slot -1 standing for a fixed body: it reads as 1 and is never written.
void ApplyWithFixed(const Constraint& c, std::vector<float>* slots)
{
    std::vector<float>& x = *slots;
    float a = c.slotA < 0 ? 1.0f : x[c.slotA];
    float b = x[c.slotB];
    float impulse = c.gain * (b - a) + 0.01f * a * b;
    if (c.slotA >= 0)
    {
        x[c.slotA] = a + impulse;
    }
    x[c.slotB] = b - 0.5f * impulse;
}

struct ColourOrder
{
    std::vector<int> order;
    std::vector<int> levels;
    int levelCount;
};

ColourOrder MakeColourOrder(const std::vector<Constraint>& constraints, int slotCount)
{
    const int count = static_cast<int>(constraints.size());
    ktStackAllocator allocator;
    ColourOrder result{std::vector<int>(count), std::vector<int>(count), 0};
    ktSolverOrder builder(slotCount, count, &allocator, kt_colourOrder);
    for (const Constraint& c : constraints)
    {
        builder.Add(c.slotA, c.slotB);
    }
    builder.Write(result.order.data(), result.levels.data());
    result.levelCount = builder.GetLevelCount();
    return result;
}

TEST(SolverOrder, ColourLevelsAreIndependentOnRandomGraphs)
{
    std::mt19937 rng(20261225u);
    for (int trial = 0; trial < 200; ++trial)
    {
        const int slotCount = 2 + static_cast<int>(rng() % 60);
        const int count = static_cast<int>(rng() % 300);
        const std::vector<Constraint> constraints = RandomGraph(&rng, slotCount, count);
        const ColourOrder colour = MakeColourOrder(constraints, slotCount);

        std::vector<int> seen(count, 0);
        for (int k = 0; k < count; ++k)
        {
            ++seen[colour.order[k]];
            if (k > 0)
            {
                ASSERT_GE(colour.levels[k], colour.levels[k - 1]) << "levels grow along the order";
            }
        }
        ASSERT_EQ(std::vector<int>(count, 1), seen) << "not a permutation";

        // Within a level no moving slot twice; -1 may repeat.
        for (int k = 0; k < count;)
        {
            std::vector<int> used(slotCount, 0);
            int level = colour.levels[k];
            for (; k < count && colour.levels[k] == level; ++k)
            {
                const Constraint& c = constraints[colour.order[k]];
                if (c.slotA >= 0)
                {
                    ASSERT_EQ(0, used[c.slotA]++) << "trial " << trial << " level " << level;
                }
                if (c.slotB != c.slotA)
                {
                    ASSERT_EQ(0, used[c.slotB]++) << "trial " << trial << " level " << level;
                }
            }
        }

        // Each level visited backwards gives the bits of visiting it forwards.
        std::vector<int> reversed = colour.order;
        for (int k = 0; k < count;)
        {
            int end = k;
            while (end < count && colour.levels[end] == colour.levels[k])
            {
                ++end;
            }
            std::reverse(reversed.begin() + k, reversed.begin() + end);
            k = end;
        }
        std::vector<float> forward(slotCount), backward(slotCount);
        for (int s = 0; s < slotCount; ++s)
        {
            forward[s] = backward[s] = 1.0f + 0.37f * static_cast<float>(s);
        }
        for (int sweep = 0; sweep < 3; ++sweep)
        {
            for (int k = 0; k < count; ++k)
            {
                ApplyWithFixed(constraints[colour.order[k]], &forward);
                ApplyWithFixed(constraints[reversed[k]], &backward);
            }
        }
        EXPECT_EQ(0, std::memcmp(forward.data(), backward.data(), slotCount * sizeof(float)))
            << "trial " << trial;
    }
}

// The point of the colours: a chain, whose island order is as deep as it is long, folds onto the
// colours, link l in colour l modulo their number, so each link still meets its two constraints
// in definition order but at a wrap; constraints sharing only a fixed body take one level; a body
// in more constraints than there are colours sends the rest, in definition order, one to a level
// after all colours.
TEST(SolverOrder, ColoursAreFewAndOverflowInDefinitionOrder)
{
    std::vector<Constraint> chain;
    for (int l = 0; l < 100; ++l)
    {
        chain.push_back({l, l + 1, false, 0.5f});
    }
    const ColourOrder folded = MakeColourOrder(chain, 101);
    EXPECT_EQ(kt_maxColours, folded.levelCount);
    for (int k = 0; k < 100; ++k)
    {
        EXPECT_EQ(folded.order[k] % kt_maxColours + 1, folded.levels[k]) << "entry " << k;
    }

    std::vector<Constraint> onGround;
    for (int l = 0; l < 50; ++l)
    {
        onGround.push_back({-1, l, false, 0.5f});
    }
    EXPECT_EQ(1, MakeColourOrder(onGround, 50).levelCount);

    const int extra = 6;
    std::vector<Constraint> star;
    for (int l = 0; l < kt_maxColours + extra; ++l)
    {
        star.push_back({0, l + 1, false, 0.5f});
    }
    const ColourOrder order = MakeColourOrder(star, kt_maxColours + extra + 1);
    EXPECT_EQ(kt_maxColours + extra, order.levelCount);
    for (int k = 0; k < kt_maxColours + extra; ++k)
    {
        EXPECT_EQ(k, order.order[k]);
        EXPECT_EQ(k + 1, order.levels[k]);
    }
}

} // namespace
