#include "ktStackAllocator.h"

#include "ktSettings.h"

namespace
{
// Every block starts at the alignment a heap block from ktAlloc has, so that a block holds any
// type whatever was allocated before it, and whatever a heap fallback could hold, an arena block
// holds too.
constexpr int kt_blockAlignment = 16;

int ktAlignBlock(int offset)
{
    return (offset + kt_blockAlignment - 1) & ~(kt_blockAlignment - 1);
}
} // namespace

ktStackAllocator::ktStackAllocator()
{
    m_index = 0;
    m_allocation = 0;
    m_maxAllocation = 0;
    m_spill = nullptr;
    m_spillCapacity = 0;
    m_spillIndex = 0;
    m_spillTooSmall = false;
    m_maxArenaAllocation = 0;
    for (ktKeptBlock& kept : m_kept)
    {
        kept = {nullptr, 0};
    }
    m_keptCount = 0;
    m_keptBytes = 0;
}

ktStackAllocator::~ktStackAllocator()
{
    ktAssert(m_entries.GetCount() == 0, "every stack allocation is freed before its allocator");
    if (m_spill)
    {
        ktFree(m_spill);
    }
    for (ktKeptBlock& kept : m_kept)
    {
        if (kept.data)
        {
            ktFree(kept.data);
        }
    }
}

void ktStackAllocator::GrowSpill()
{
    // The spill arena never holds more than is outstanding outside kept blocks, so that peak
    // always suffices; an eighth more keeps a slowly growing world from resizing it step after
    // step without reserving much that a steady world never touches. Each outstanding block may
    // lose up to an alignment to padding.
    if (m_spill)
    {
        ktFree(m_spill);
    }
    m_spillCapacity = m_maxArenaAllocation + m_maxArenaAllocation / 8 +
                      m_entries.GetCapacity() * kt_blockAlignment;
    m_spill = static_cast<char*>(ktAlloc(m_spillCapacity));
    m_spillTooSmall = false;
}

void* ktStackAllocator::Allocate(int size)
{
    if (m_entries.GetCount() == 0 && m_spillTooSmall)
    {
        GrowSpill();
    }

    ktStackEntry entry = {nullptr, size, false, false, false};
    if (ktAlignBlock(m_index) + size <= kt_stackSize)
    {
        int start = ktAlignBlock(m_index);
        entry.data = m_data + start;
        m_index = start + size;
    }
    else if (ktAlignBlock(m_spillIndex) + size <= m_spillCapacity)
    {
        int start = ktAlignBlock(m_spillIndex);
        entry.data = m_spill + start;
        entry.usedSpill = true;
        m_spillIndex = start + size;
    }
    else
    {
        entry.data = static_cast<char*>(ktAlloc(size));
        entry.usedMalloc = true;
        m_spillTooSmall = true;
    }

    Count(entry);
    return entry.data;
}

void* ktStackAllocator::AllocateKept(int size)
{
    if (m_keptCount == kt_maxKeptBlocks)
    {
        return Allocate(size);
    }
    ktKeptBlock* kept = m_kept + m_keptCount;
    if (kept->capacity < size)
    {
        // Contents need not survive. Twice the request: a kept block is written only as far as
        // its user needs, so the reserve costs no resident memory, while every block given up
        // may leave the pages written to it resident in the heap (one below the heap's mapping
        // threshold is not returned to the system): doubling keeps those to at most the size of
        // the last block, where growing by an eighth, as a growing world came back for more
        // step after step, left several times that.
        if (kept->data)
        {
            ktFree(kept->data);
        }
        kept->capacity = 2 * size;
        kept->data = static_cast<char*>(ktAlloc(kept->capacity));
    }
    ++m_keptCount;
    m_keptBytes += size;

    Count({kept->data, size, false, false, true});
    return kept->data;
}

void ktStackAllocator::Count(const ktStackEntry& entry)
{
    m_allocation += entry.size;
    if (m_allocation > m_maxAllocation)
    {
        m_maxAllocation = m_allocation;
    }
    if (m_allocation - m_keptBytes > m_maxArenaAllocation)
    {
        m_maxArenaAllocation = m_allocation - m_keptBytes;
    }
    m_entries.Push(entry);
}

void ktStackAllocator::Free(void* p)
{
    ktStackEntry entry = m_entries.Pop();
    ktAssert(p == entry.data, "stack allocations are freed in reverse order of allocation");
    if (entry.usedKept)
    {
        --m_keptCount;
        m_keptBytes -= entry.size;
    }
    else if (entry.usedMalloc)
    {
        ktFree(p);
    }
    else if (entry.usedSpill)
    {
        // Back to the block's aligned start; the next block starts there again.
        m_spillIndex = static_cast<int>(entry.data - m_spill);
    }
    else
    {
        m_index = static_cast<int>(entry.data - m_data);
    }
    m_allocation -= entry.size;
}
