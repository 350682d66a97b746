// The visiting order of a Gauss-Seidel pass against the order of definition: a pass over
// non-commuting updates must give the same bits in both, for seeded random constraint graphs.
#include "dynamics/ktSolverOrder.h"
#include "foundation/ktStackAllocator.h"

#include <gtest/gtest.h>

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

} // namespace
