#include "foundation/ktStackAllocator.h"

#include "foundation/ktSettings.h"

ktStackAllocator::ktStackAllocator()
{
    m_index = 0;
    m_allocation = 0;
    m_maxAllocation = 0;
    m_entryCount = 0;
}

ktStackAllocator::~ktStackAllocator()
{
    ktAssert(m_entryCount == 0, "every stack allocation is freed before its allocator");
}

void* ktStackAllocator::Allocate(int size)
{
    ktAssert(m_entryCount < kt_maxStackEntries, "at most 32 stack allocations are outstanding");
    ktStackEntry* entry = m_entries + m_entryCount;
    entry->size = size;
    if (m_index + size > kt_stackSize)
    {
        entry->data = static_cast<char*>(ktAlloc(size));
        entry->usedMalloc = true;
    }
    else
    {
        entry->data = m_data + m_index;
        entry->usedMalloc = false;
        m_index += size;
    }

    m_allocation += size;
    if (m_allocation > m_maxAllocation)
    {
        m_maxAllocation = m_allocation;
    }
    ++m_entryCount;

    return entry->data;
}

void ktStackAllocator::Free(void* p)
{
    ktAssert(m_entryCount > 0 && p == m_entries[m_entryCount - 1].data,
             "stack allocations are freed in reverse order of allocation");
    ktStackEntry* entry = m_entries + m_entryCount - 1;
    if (entry->usedMalloc)
    {
        ktFree(p);
    }
    else
    {
        m_index -= entry->size;
    }
    m_allocation -= entry->size;
    --m_entryCount;
}
