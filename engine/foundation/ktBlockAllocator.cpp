#include "ktBlockAllocator.h"

#include "ktSettings.h"

#include <cstring>

// A free block's first word links it to the next free block of its class.
struct ktBlock
{
    ktBlock* next;
};

namespace
{
// The block size of every class: the fine multiples of the granule, then the coarse ones. A
// granule of 8 keeps every block aligned for pointers, the engine's widest field.
struct ktBlockClasses
{
    constexpr ktBlockClasses() : sizeOf(), classOf()
    {
        constexpr int coarse[] = {320, 384, 448, 512, 640};
        constexpr int fine = kt_fineBlockSize / kt_blockGranule;
        static_assert(fine + sizeof(coarse) / sizeof(coarse[0]) == kt_blockSizes,
                      "every class has a size");
        for (int j = 0; j < fine; ++j)
        {
            sizeOf[j] = kt_blockGranule * (j + 1);
        }
        for (int j = fine; j < kt_blockSizes; ++j)
        {
            sizeOf[j] = coarse[j - fine];
        }
        // Entry n is the smallest class whose blocks hold n bytes.
        int j = 0;
        for (int n = 1; n <= kt_maxBlockSize; ++n)
        {
            if (n > sizeOf[j])
            {
                ++j;
            }
            classOf[n] = static_cast<unsigned char>(j);
        }
    }
    int sizeOf[kt_blockSizes];
    unsigned char classOf[kt_maxBlockSize + 1];
};

// Built by the compiler, so that worlds created on several threads at once never race to build it.
constexpr ktBlockClasses kt_blockClasses;
} // namespace

ktBlockAllocator::ktBlockAllocator()
{
    m_chunkSpace = kt_chunkArrayIncrement;
    m_chunkCount = 0;
    m_chunks = static_cast<ktChunk*>(ktAlloc(m_chunkSpace * static_cast<int>(sizeof(ktChunk))));
    memset(m_chunks, 0, m_chunkSpace * sizeof(ktChunk));
    memset(m_freeLists, 0, sizeof(m_freeLists));
}

ktBlockAllocator::~ktBlockAllocator()
{
    for (int i = 0; i < m_chunkCount; ++i)
    {
        ktFree(m_chunks[i].blocks);
    }
    ktFree(m_chunks);
}

void* ktBlockAllocator::Allocate(int size)
{
    ktAssert(size >= 0, "block sizes are not negative");
    if (size == 0)
    {
        return nullptr;
    }
    if (size > kt_maxBlockSize)
    {
        return ktAlloc(size);
    }

    int index = kt_blockClasses.classOf[size];
    if (m_freeLists[index])
    {
        ktBlock* block = m_freeLists[index];
        m_freeLists[index] = block->next;
        return block;
    }

    if (m_chunkCount == m_chunkSpace)
    {
        ktChunk* oldChunks = m_chunks;
        m_chunkSpace += kt_chunkArrayIncrement;
        m_chunks = static_cast<ktChunk*>(ktAlloc(m_chunkSpace * static_cast<int>(sizeof(ktChunk))));
        memcpy(m_chunks, oldChunks, m_chunkCount * sizeof(ktChunk));
        memset(m_chunks + m_chunkCount, 0, kt_chunkArrayIncrement * sizeof(ktChunk));
        ktFree(oldChunks);
    }

    ktChunk* chunk = m_chunks + m_chunkCount;
    chunk->blocks = static_cast<ktBlock*>(ktAlloc(kt_chunkSize));
    int blockSize = kt_blockClasses.sizeOf[index];
    chunk->blockSize = blockSize;
    // Blocks are linked in address order; a tail shorter than one block is never handed out.
    int blockCount = kt_chunkSize / blockSize;
    char* base = reinterpret_cast<char*>(chunk->blocks);
    for (int i = 0; i < blockCount - 1; ++i)
    {
        ktBlock* block = reinterpret_cast<ktBlock*>(base + blockSize * i);
        block->next = reinterpret_cast<ktBlock*>(base + blockSize * (i + 1));
    }
    reinterpret_cast<ktBlock*>(base + blockSize * (blockCount - 1))->next = nullptr;

    m_freeLists[index] = chunk->blocks->next;
    ++m_chunkCount;
    return chunk->blocks;
}

void ktBlockAllocator::Free(void* p, int size)
{
    ktAssert(size >= 0, "block sizes are not negative");
    if (size == 0)
    {
        return;
    }
    if (size > kt_maxBlockSize)
    {
        ktFree(p);
        return;
    }

    int index = kt_blockClasses.classOf[size];
    ktBlock* block = static_cast<ktBlock*>(p);
    block->next = m_freeLists[index];
    m_freeLists[index] = block;
}

void ktBlockAllocator::Clear()
{
    for (int i = 0; i < m_chunkCount; ++i)
    {
        ktFree(m_chunks[i].blocks);
    }
    m_chunkCount = 0;
    memset(m_chunks, 0, m_chunkSpace * sizeof(ktChunk));
    memset(m_freeLists, 0, sizeof(m_freeLists));
}
