/*
 * Assigns each added constraint a level, so that constraints on one level share no tracked body
 * slot, then lists the constraint indices level by level. Each Add reads and updates a per-slot
 * state word, so the order of the calls decides the levels. Two policies exist: the island order
 * places a constraint just after the latest one on either slot, while the colour order reuses a
 * bounded set of levels. Write comes after the last Add and changes none of this state; Restart
 * begins a new set.
 */
#include "ktSolverOrder.h"

#include "../foundation/ktMath.h"
#include "../foundation/ktStackAllocator.h"

ktSolverOrder::ktSolverOrder(int slotCount, int capacity, ktStackAllocator* allocator,
                             ktConstraintOrder kind)
{
    m_allocator = allocator;
    m_kind = kind;
    m_slotState = allocator->AllocateArray<uint64_t>(slotCount);
    m_level = allocator->AllocateArray<int>(capacity);
    Restart(slotCount);
}

// Works on the caller's arrays and clears just its own slot range, so orders with disjoint ranges
// can share one slotState. Restart(0) then resets the counters without touching other slots.
ktSolverOrder::ktSolverOrder(uint64_t* slotState, int slotBegin, int slotEnd, int* levels,
                             ktConstraintOrder kind)
{
    m_allocator = nullptr;
    m_kind = kind;
    m_slotState = slotState;
    m_level = levels;
    for (int i = slotBegin; i < slotEnd; ++i)
    {
        m_slotState[i] = 0;
    }
    Restart(0);
}

void ktSolverOrder::Restart(int slotCount)
{
    for (int i = 0; i < slotCount; ++i)
    {
        m_slotState[i] = 0;
    }
    m_count = 0;
    m_floor = 0;
    m_levelCount = 0;
    m_overflow = 0;
}

ktSolverOrder::~ktSolverOrder()
{
    if (m_allocator != nullptr)
    {
        // Freed in reverse order of allocation, as a stack allocator needs.
        m_allocator->Free(m_level);
        m_allocator->Free(m_slotState);
    }
}

void ktSolverOrder::Add(int slotA, int slotB)
{
    int level = m_kind == kt_colourOrder ? AddColour(slotA, slotB) : AddIsland(slotA, slotB);
    m_level[m_count++] = level;
    m_levelCount = ktMax(m_levelCount, level);
}

int ktSolverOrder::AddIsland(int slotA, int slotB)
{
    // A negative slot is neither read nor marked, so it orders nothing. With floor 0 and slots
    // last at levels 2 and 0, the constraint gets level 3 and both slots then hold 3.
    uint64_t latest = static_cast<uint64_t>(m_floor);
    if (slotA >= 0)
    {
        latest = ktMax(latest, m_slotState[slotA]);
    }
    if (slotB >= 0)
    {
        latest = ktMax(latest, m_slotState[slotB]);
    }
    int level = 1 + static_cast<int>(latest);
    if (slotA >= 0)
    {
        m_slotState[slotA] = static_cast<uint64_t>(level);
    }
    if (slotB >= 0)
    {
        m_slotState[slotB] = static_cast<uint64_t>(level);
    }
    return level;
}

int ktSolverOrder::AddColour(int slotA, int slotB)
{
    // Per slot: the colours taken in the low half, the level of its latest constraint in the high.
    const uint64_t colourBits = (uint64_t(1) << kt_maxColours) - 1;
    uint64_t taken = 0;
    uint64_t latest = static_cast<uint64_t>(m_floor);
    if (slotA >= 0)
    {
        taken |= m_slotState[slotA] & colourBits;
        latest = ktMax(latest, m_slotState[slotA] >> 32);
    }
    if (slotB >= 0)
    {
        taken |= m_slotState[slotB] & colourBits;
        latest = ktMax(latest, m_slotState[slotB] >> 32);
    }
    // The level the island order would give, or the first one after it whose colour is free.
    for (uint64_t level = latest + 1; level <= latest + kt_maxColours; ++level)
    {
        int colour = static_cast<int>((level - 1) % kt_maxColours);
        uint64_t bit = uint64_t(1) << colour;
        if (taken & bit)
        {
            continue;
        }
        if (slotA >= 0)
        {
            m_slotState[slotA] = (m_slotState[slotA] & colourBits) | bit | (level << 32);
        }
        if (slotB >= 0)
        {
            m_slotState[slotB] = (m_slotState[slotB] & colourBits) | bit | (level << 32);
        }
        return colour + 1;
    }
    // Past the colours, one constraint to a level, in definition order.
    return kt_maxColours + 1 + m_overflow++;
}

void ktSolverOrder::AddBarrier()
{
    ktAssert(m_kind == kt_islandOrder, "a barrier keeps definition order, which colours do not");
    // The barrier takes a level and an index of its own: after level 4 it gets 5, and later
    // constraints start at 6.
    m_floor = m_levelCount + 1;
    m_levelCount = m_floor;
    m_level[m_count++] = m_floor;
}

void ktSolverOrder::Write(int* order, int* levels) const
{
    int* start = m_allocator->AllocateArray<int>(m_levelCount + 1);
    Write(order, levels, start);
    m_allocator->Free(start);
}

void ktSolverOrder::Write(int* order, int* levels, int* start) const
{
    // A stable counting sort by level: first the start of each level, then the placement.
    for (int l = 0; l <= m_levelCount; ++l)
    {
        start[l] = 0;
    }
    for (int i = 0; i < m_count; ++i)
    {
        ++start[m_level[i] - 1];
    }
    int sum = 0;
    for (int l = 0; l <= m_levelCount; ++l)
    {
        int n = start[l];
        start[l] = sum;
        sum += n;
    }
    for (int i = 0; i < m_count; ++i)
    {
        // Levels 1, 2, 1 give starts 0 and 2, hence order 0, 2, 1.
        int k = start[m_level[i] - 1]++;
        order[k] = i;
        if (levels != nullptr)
        {
            levels[k] = m_level[i];
        }
    }
}
