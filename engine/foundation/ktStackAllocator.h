#ifndef KT_STACK_ALLOCATOR_H
#define KT_STACK_ALLOCATOR_H

constexpr int kt_stackSize = 100 * 1024;
constexpr int kt_maxStackEntries = 32;

struct ktStackEntry
{
    char* data;
    int size;
    bool usedMalloc;
};

/// A last-in-first-out arena for the per-step temporaries of the world step. The arena lives inside
/// the allocator (and so inside the world), so a step whose temporaries fit costs no heap traffic;
/// a larger request falls back to ktAlloc and still works. Contract: at most 32 allocations are
/// outstanding, and each Free receives the most recent outstanding pointer. Sizes are not rounded
/// for alignment: callers request multiples of their element size.
class ktStackAllocator
{
public:
    ktStackAllocator();
    ~ktStackAllocator();

    ktStackAllocator(const ktStackAllocator&) = delete;
    ktStackAllocator& operator=(const ktStackAllocator&) = delete;

    void* Allocate(int size);
    void Free(void* p);

    /// Peak of the outstanding bytes, heap fallbacks included, for tuning the arena size.
    int GetMaxAllocation() const { return m_maxAllocation; }

private:
    char m_data[kt_stackSize];
    int m_index;

    int m_allocation;
    int m_maxAllocation;

    ktStackEntry m_entries[kt_maxStackEntries];
    int m_entryCount;
};

#endif
