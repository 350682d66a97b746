#ifndef KT_STACK_ALLOCATOR_H
#define KT_STACK_ALLOCATOR_H

#include "ktGrowableStack.h"

constexpr int kt_stackSize = 100 * 1024;
/// Outstanding allocations the entry table holds inline; more move it to the heap once.
constexpr int kt_maxStackEntries = 32;
constexpr int kt_maxKeptBlocks = 8;

/// One outstanding allocation of a ktStackAllocator.
struct ktStackEntry
{
    char* data;      ///< start of the block, 16-byte aligned
    int size;        ///< requested size (bytes)
    bool usedMalloc; ///< from ktAlloc, because neither arena could hold it
    bool usedSpill;  ///< from the spill arena (below)
    bool usedKept;   ///< a kept block (see AllocateKept)
};

/// A heap block that stays at one address from one use to the next (see AllocateKept).
struct ktKeptBlock
{
    char* data;   ///< from ktAlloc, or null before the first use
    int capacity; ///< bytes
};

/// A last-in-first-out arena for the per-step temporaries of the world step. The arena lives inside
/// the allocator (and so inside the world), so a step whose temporaries fit costs no heap traffic.
/// A request the arena cannot hold goes to a second, heap-held arena, the spill arena, and only
/// when that is too small as well to ktAlloc; the next time nothing is outstanding, the spill
/// arena is replaced by one that holds the peak seen so far. A world whose steps outgrow 100 KiB
/// therefore reaches a steady state without heap traffic too. Contract: each Free receives the most
/// recent outstanding pointer. Up to kt_maxStackEntries allocations outstanding are booked inline;
/// beyond that the bookkeeping doubles onto the heap once and keeps that table, so a caller with
/// more outstanding arrays stays correct and, from its second step on, allocation-free too. Sizes
/// are not rounded to any multiple: every block starts 16-byte aligned, so arrays of any type may
/// follow each other.
class ktStackAllocator
{
public:
    ktStackAllocator();
    ~ktStackAllocator();

    ktStackAllocator(const ktStackAllocator&) = delete;
    ktStackAllocator& operator=(const ktStackAllocator&) = delete;

    /// A 16-byte aligned block of size bytes, uninitialised. Freed with Free, last in first out.
    void* Allocate(int size);
    /// Frees p, which must be the most recent outstanding block.
    void Free(void* p);

    /// Allocate for `count` objects of type T, uninitialised; goes back with Free like any block.
    template <typename T> T* AllocateArray(int count)
    {
        return static_cast<T*>(Allocate(count * static_cast<int>(sizeof(T))));
    }

    /// A 16-byte aligned block of size bytes, uninitialised, freed with Free like any other, for
    /// an array whose bound is far above what is usually written to it. The k-th kept block
    /// outstanding is always the same heap block (grown only when a request exceeds it), so a
    /// caller that allocates its kept arrays in the same order every step writes each at the same
    /// address: the pages of a bound never written never become resident. An arena block, whose
    /// offset shifts with everything allocated before it, would over a run touch every page of
    /// the bound. With kt_maxKeptBlocks outstanding, a further request is an ordinary one.
    void* AllocateKept(int size);
    /// A kept block for `count` objects of type T, uninitialised (see AllocateKept).
    template <typename T> T* AllocateKeptArray(int count)
    {
        return static_cast<T*>(AllocateKept(count * static_cast<int>(sizeof(T))));
    }

    /// Peak of the outstanding bytes, heap fallbacks and kept blocks included.
    int GetMaxAllocation() const { return m_maxAllocation; }

private:
    /// Replaces the spill arena by one that holds the peak; only while nothing is outstanding.
    void GrowSpill();
    /// Books an allocation of size bytes, made in `entry`, as the most recent outstanding one.
    void Count(const ktStackEntry& entry);

    alignas(16) char m_data[kt_stackSize];
    int m_index;

    int m_allocation;
    int m_maxAllocation;
    int m_maxArenaAllocation; ///< peak of the outstanding bytes outside kept blocks

    ktGrowableStack<ktStackEntry, kt_maxStackEntries> m_entries;

    // The spill arena, used last-in-first-out like the inline one, with each block aligned like a
    // heap block; kept until the destructor.
    char* m_spill;
    int m_spillCapacity;
    int m_spillIndex;
    bool m_spillTooSmall; ///< a request fell back to ktAlloc since the spill arena was sized

    ktKeptBlock m_kept[kt_maxKeptBlocks];
    int m_keptCount; ///< kept blocks outstanding
    int m_keptBytes; ///< bytes of them, which the spill arena need not hold
};

#endif
