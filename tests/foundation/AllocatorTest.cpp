#include "foundation/ktBlockAllocator.h"
#include "foundation/ktGrowableStack.h"
#include "foundation/ktSettings.h"
#include "foundation/ktStackAllocator.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace
{
std::ptrdiff_t Gap(void* a, void* b)
{
    return reinterpret_cast<char*>(b) - reinterpret_cast<char*>(a);
}
} // namespace

TEST(BlockAllocator, SizeClassesDecideTheBlockStride)
{
    // Consecutive blocks of a fresh chunk sit one block size apart: up to 256 bytes the request
    // rounded up to 8, above it the coarse classes.
    struct Case
    {
        int request;
        std::ptrdiff_t block;
    };
    const Case cases[] = {{1, 8},     {8, 8},     {9, 16},    {17, 24},   {72, 72},   {73, 80},
                          {184, 184}, {209, 216}, {256, 256}, {257, 320}, {513, 640}, {640, 640}};
    for (const Case& c : cases)
    {
        ktBlockAllocator allocator;
        void* a = allocator.Allocate(c.request);
        void* b = allocator.Allocate(c.request);
        EXPECT_EQ(Gap(a, b), c.block) << "request " << c.request;
    }

    // Every small request wastes less than the granule, and every block holds a pointer aligned.
    for (int request = 1; request <= kt_fineBlockSize; ++request)
    {
        ktBlockAllocator allocator;
        void* a = allocator.Allocate(request);
        void* b = allocator.Allocate(request);
        const std::ptrdiff_t stride = Gap(a, b);
        EXPECT_GE(stride, request);
        EXPECT_LT(stride - request, kt_blockGranule) << "request " << request;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(void*), 0u)
            << "request " << request;
    }
}

TEST(BlockAllocator, ZeroAndOversizedRequests)
{
    ktBlockAllocator allocator;
    EXPECT_EQ(allocator.Allocate(0), nullptr);
    allocator.Free(nullptr, 0);

    long before = ktAllocCount;
    void* big = allocator.Allocate(641); // straight from the heap
    EXPECT_EQ(ktAllocCount, before + 1);
    allocator.Free(big, 641);

    before = ktAllocCount;
    void* pooled = allocator.Allocate(640); // a new chunk, then pooled
    EXPECT_EQ(ktAllocCount, before + 1);
    void* next = allocator.Allocate(640);
    EXPECT_EQ(ktAllocCount, before + 1);
    allocator.Free(next, 640);
    allocator.Free(pooled, 640);
}

TEST(BlockAllocator, ChunkHoldsWholeBlocksAndReusesFreedOnesFirst)
{
    struct Case
    {
        int size;
        int perChunk;
    };
    for (const Case c : {Case{16, 1024}, Case{96, 170}, Case{216, 75}, Case{640, 25}})
    {
        ktBlockAllocator allocator;
        std::set<void*> blocks;
        long before = ktAllocCount;
        for (int i = 0; i < c.perChunk; ++i)
        {
            blocks.insert(allocator.Allocate(c.size));
        }
        EXPECT_EQ(ktAllocCount, before + 1) << "one chunk serves " << c.perChunk;
        EXPECT_EQ(static_cast<int>(blocks.size()), c.perChunk);

        // A freed block comes back before any new chunk is made.
        void* freed = *blocks.begin();
        allocator.Free(freed, c.size);
        EXPECT_EQ(allocator.Allocate(c.size), freed);
        EXPECT_EQ(ktAllocCount, before + 1);

        void* extra = allocator.Allocate(c.size); // the chunk is exhausted
        EXPECT_EQ(ktAllocCount, before + 2);
        EXPECT_EQ(blocks.count(extra), 0u);
    }
}

TEST(BlockAllocator, ChunkArrayGrowsKeepingBlocksValid)
{
    ktBlockAllocator allocator;
    // 129 chunks of 640-byte blocks; each block is written and checked after the growth.
    const int count = 129 * 25;
    std::vector<uint64_t*> blocks;
    for (int i = 0; i < count; ++i)
    {
        auto* p = static_cast<uint64_t*>(allocator.Allocate(640));
        p[10] = static_cast<uint64_t>(i);
        blocks.push_back(p);
    }
    for (int i = 0; i < count; ++i)
    {
        ASSERT_EQ(blocks[i][10], static_cast<uint64_t>(i));
    }
    std::set<uint64_t*> unique(blocks.begin(), blocks.end());
    EXPECT_EQ(static_cast<int>(unique.size()), count);

    // Clear returns every chunk; afterwards the allocator behaves like a new one.
    allocator.Clear();
    long before = ktAllocCount;
    void* a = allocator.Allocate(32);
    void* b = allocator.Allocate(32);
    EXPECT_EQ(ktAllocCount, before + 1); // a chunk, but no new chunk array
    EXPECT_EQ(Gap(a, b), 32);
}

TEST(StackAllocator, ArenaThenHeapFallbackInLifoOrder)
{
    auto stack = std::make_unique<ktStackAllocator>();
    long before = ktAllocCount;
    char* full = static_cast<char*>(stack->Allocate(kt_stackSize));
    EXPECT_EQ(ktAllocCount, before); // the arena holds exactly 100 KiB
    full[kt_stackSize - 1] = 1;

    char* spill = static_cast<char*>(stack->Allocate(8));
    EXPECT_EQ(ktAllocCount, before + 1);
    spill[7] = 2;
    EXPECT_EQ(stack->GetMaxAllocation(), kt_stackSize + 8);

    stack->Free(spill);
    stack->Free(full);

    // Both are gone: the arena starts at its beginning again.
    char* again = static_cast<char*>(stack->Allocate(16));
    EXPECT_EQ(again, full);
    char* second = static_cast<char*>(stack->Allocate(24));
    EXPECT_EQ(second, full + 16);
    stack->Free(second);
    stack->Free(again);
    EXPECT_EQ(stack->GetMaxAllocation(), kt_stackSize + 8);
}

TEST(StackAllocator, KeepsItsOverflowMemoryForTheNextRound)
{
    // One round is what a large world step does: more than the arena holds, freed in LIFO order.
    // 4100 is no multiple of 8, as an array of 12-byte records need not be.
    auto stack = std::make_unique<ktStackAllocator>();
    const int sizes[] = {kt_stackSize - 64, 4100, 32, 20000};
    auto round = [&stack, &sizes](std::vector<char*>* blocks)
    {
        for (int size : sizes)
        {
            char* p = static_cast<char*>(stack->Allocate(size));
            p[0] = 1;
            p[size - 1] = 2;
            blocks->push_back(p);
        }
        for (auto it = blocks->rbegin(); it != blocks->rend(); ++it)
        {
            stack->Free(*it);
        }
    };

    long before = ktAllocCount;
    std::vector<char*> first;
    round(&first);
    // The 32 bytes still fit the arena; the other two overflow to the heap.
    EXPECT_EQ(ktAllocCount, before + 2);
    EXPECT_EQ(first[2], first[0] + kt_stackSize - 64);

    // The next round first sizes the spill arena once, then takes nothing from the heap.
    std::vector<char*> second;
    round(&second);
    EXPECT_EQ(ktAllocCount, before + 3);
    std::vector<char*> third;
    round(&third);
    EXPECT_EQ(ktAllocCount, before + 3);
    EXPECT_EQ(third, second);
    EXPECT_EQ(second[0], first[0]);

    // Spill blocks do not overlap and are aligned as heap blocks are, whatever came before them.
    EXPECT_GE(second[3], second[1] + 4100);
    for (char* p : {second[1], second[3]})
    {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t), 0u);
    }

    EXPECT_EQ(stack->GetMaxAllocation(), kt_stackSize - 64 + 4100 + 32 + 20000);
}

TEST(StackAllocator, KeptBlocksStayWhereTheyWereWhateverCameBefore)
{
    // A step's kept arrays, each after arena blocks whose sizes change from step to step (the
    // last step's spill past the 100 KiB arena): the k-th kept block is the same memory every
    // time, and its reserve is the heap's only once.
    auto stack = std::make_unique<ktStackAllocator>();
    const int keptSizes[] = {50000, 3000};
    std::vector<char*> first;
    long before = ktAllocCount;
    const int leadSizes[] = {1000, 41000, 121000, 121000, 121000};
    for (int round = 0; round < 5; ++round)
    {
        const int leadSize = leadSizes[round];
        char* lead = static_cast<char*>(stack->Allocate(leadSize));
        char* a = static_cast<char*>(stack->AllocateKept(keptSizes[0]));
        char* middle = static_cast<char*>(stack->Allocate(100 + 7 * round));
        char* b = static_cast<char*>(stack->AllocateKept(keptSizes[1]));
        char* top = static_cast<char*>(stack->Allocate(64));
        for (char* p : {a, b})
        {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
        }
        // Nothing overlaps: each block is filled with its own byte and checked after all.
        const std::pair<char*, int> blocks[] = {{lead, leadSize},
                                                {a, keptSizes[0]},
                                                {middle, 100 + 7 * round},
                                                {b, keptSizes[1]},
                                                {top, 64}};
        for (int i = 0; i < 5; ++i)
        {
            std::memset(blocks[i].first, i + 1, blocks[i].second);
        }
        for (int i = 0; i < 5; ++i)
        {
            const char* p = blocks[i].first;
            const int size = blocks[i].second;
            EXPECT_TRUE(p[0] == i + 1 && p[size / 2] == i + 1 && p[size - 1] == i + 1) << i;
        }
        if (round == 0)
        {
            first = {a, b};
        }
        EXPECT_EQ(a, first[0]);
        EXPECT_EQ(b, first[1]);
        EXPECT_GE(stack->GetMaxAllocation(), leadSize + 50000 + 3000 + 64);
        stack->Free(top);
        stack->Free(b);
        stack->Free(middle);
        stack->Free(a);
        stack->Free(lead);
    }
    // The two kept blocks, round 2's overflow to the heap and round 3's spill arena: round 4
    // takes nothing.
    EXPECT_EQ(ktAllocCount, before + 2 + 2);

    // Within the reserve of twice the first request the block stays; beyond it the block is
    // replaced once.
    void* within = stack->AllocateKept(2 * keptSizes[0]);
    EXPECT_EQ(within, first[0]);
    stack->Free(within);
    EXPECT_EQ(ktAllocCount, before + 4);
    void* beyond = stack->AllocateKept(4 * keptSizes[0]);
    EXPECT_EQ(ktAllocCount, before + 5);
    std::memset(beyond, 7, 4 * keptSizes[0]);
    stack->Free(beyond);
    EXPECT_EQ(stack->AllocateKept(keptSizes[0]), beyond);
    stack->Free(beyond);
}

TEST(StackAllocator, KeptBlocksBeyondTheLimitAreOrdinaryBlocks)
{
    auto stack = std::make_unique<ktStackAllocator>();
    std::vector<char*> kept;
    for (int i = 0; i < kt_maxKeptBlocks; ++i)
    {
        kept.push_back(static_cast<char*>(stack->AllocateKept(32)));
    }
    long before = ktAllocCount;
    char* arena = static_cast<char*>(stack->Allocate(16));
    char* extra = static_cast<char*>(stack->AllocateKept(32));
    EXPECT_EQ(ktAllocCount, before); // from the arena, right after the block before it
    EXPECT_EQ(extra, arena + 16);
    stack->Free(extra);
    stack->Free(arena);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
    {
        stack->Free(*it);
    }
    EXPECT_EQ(std::set<char*>(kept.begin(), kept.end()).size(), kept.size());
}

TEST(StackAllocator, MoreOutstandingBlocksThanTheInlineTableHolds)
{
    // Three times the inline bookkeeping, a few of them kept, some spilling past the arena: every
    // block keeps its own bytes, the frees unwind in order, and a second round needs no heap.
    auto stack = std::make_unique<ktStackAllocator>();
    const int count = 3 * kt_maxStackEntries;
    const int size = kt_stackSize / (2 * kt_maxStackEntries) + 24;
    auto round = [&stack, count, size]()
    {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < count; ++i)
        {
            void* p = i % 10 == 3 ? stack->AllocateKept(size) : stack->Allocate(size);
            blocks.push_back(static_cast<unsigned char*>(p));
            memset(p, i, size);
        }
        for (int i = count - 1; i >= 0; --i)
        {
            const unsigned char* p = blocks[i];
            EXPECT_TRUE(p[0] == i && p[size / 2] == i && p[size - 1] == i) << "block " << i;
            stack->Free(blocks[i]);
        }
        return blocks;
    };

    std::vector<unsigned char*> first = round();
    long before = ktAllocCount;
    std::vector<unsigned char*> second = round();
    std::vector<unsigned char*> third = round();
    EXPECT_EQ(ktAllocCount, before + 1); // the spill arena, sized once to the peak
    EXPECT_EQ(third, second);
    EXPECT_EQ(stack->GetMaxAllocation(), count * size);
    EXPECT_EQ(std::set<unsigned char*>(first.begin(), first.end()).size(), first.size());
}

TEST(GrowableStack, SpillsToTheHeapWhenFullAndKeepsOrder)
{
    long before = ktAllocCount;
    {
        ktGrowableStack<int, 256> stack;
        for (int i = 0; i < 256; ++i)
        {
            stack.Push(i);
        }
        EXPECT_EQ(ktAllocCount, before);
        EXPECT_EQ(stack.GetCapacity(), 256);

        stack.Push(256);
        EXPECT_EQ(ktAllocCount, before + 1);
        EXPECT_EQ(stack.GetCapacity(), 512);
        EXPECT_EQ(stack.GetCount(), 257);

        for (int i = 256; i >= 0; --i)
        {
            ASSERT_EQ(stack.Pop(), i);
        }
        EXPECT_EQ(stack.GetCount(), 0);
    } // the destructor frees the heap storage (checked by the sanitizer build)
}
