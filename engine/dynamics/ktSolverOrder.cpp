#include "ktSolverOrder.h"

#include "../foundation/ktMath.h"
#include "../foundation/ktStackAllocator.h"

ktSolverOrder::ktSolverOrder(int slotCount, int capacity, ktStackAllocator* allocator)
{
    m_allocator = allocator;
    m_slotLevel = allocator->AllocateArray<int>(slotCount);
    m_level = allocator->AllocateArray<int>(capacity);
    Restart(slotCount);
}

ktSolverOrder::~ktSolverOrder()
{
    m_allocator->Free(m_level);
    m_allocator->Free(m_slotLevel);
}

void ktSolverOrder::Restart(int slotCount)
{
    for (int i = 0; i < slotCount; ++i)
    {
        m_slotLevel[i] = 0;
    }
    m_count = 0;
    m_floor = 0;
    m_levelCount = 0;
}

void ktSolverOrder::Add(int slotA, int slotB)
{
    int level = 1 + ktMax(m_floor, ktMax(m_slotLevel[slotA], m_slotLevel[slotB]));
    m_slotLevel[slotA] = level;
    m_slotLevel[slotB] = level;
    m_level[m_count++] = level;
    m_levelCount = ktMax(m_levelCount, level);
}

void ktSolverOrder::AddBarrier()
{
    m_floor = m_levelCount + 1;
    m_levelCount = m_floor;
    m_level[m_count++] = m_floor;
}

void ktSolverOrder::Write(int* order, int* levels) const
{
    // A stable counting sort by level: first the start of each level, then the placement.
    int* start = m_allocator->AllocateArray<int>(m_levelCount + 1);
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
        int k = start[m_level[i] - 1]++;
        order[k] = i;
        if (levels != nullptr)
        {
            levels[k] = m_level[i];
        }
    }
    m_allocator->Free(start);
}
