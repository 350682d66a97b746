#ifndef KT_BLOCK_ALLOCATOR_H
#define KT_BLOCK_ALLOCATOR_H

constexpr int kt_chunkSize = 16 * 1024;
constexpr int kt_maxBlockSize = 640;
/// Up to kt_fineBlockSize bytes the classes are every multiple of kt_blockGranule, so that the
/// records a world holds by the ten thousand (contacts, bodies, fixtures, shapes) waste less than
/// a granule each; above it they are coarse, for the few large joints and polygons.
constexpr int kt_blockGranule = 8;
constexpr int kt_fineBlockSize = 256;
constexpr int kt_blockSizes = kt_fineBlockSize / kt_blockGranule + 5;
constexpr int kt_chunkArrayIncrement = 128;

struct ktBlock;

/// One 16 KiB run of equal blocks; a chunk belongs to one size class for its whole life.
struct ktChunk
{
    int blockSize;   ///< the size class's block size (bytes)
    ktBlock* blocks; ///< the chunk's 16 KiB of memory, from ktAlloc
};

/// A small-object pool with kt_blockSizes size classes, from which the world allocates its bodies,
/// fixtures, shapes, contacts and joints. Requests above 640 bytes go to ktAlloc. The caller passes
/// the size again when freeing. Memory returns to the heap only through Clear or the destructor, so
/// steady creation and destruction of objects costs no heap traffic. One allocator serves one
/// thread at a time; allocators on different threads share only constant tables.
class ktBlockAllocator
{
public:
    ktBlockAllocator();
    ~ktBlockAllocator();

    ktBlockAllocator(const ktBlockAllocator&) = delete;
    ktBlockAllocator& operator=(const ktBlockAllocator&) = delete;

    /// A block of at least size bytes, not zeroed; null for size 0.
    void* Allocate(int size);

    /// Returns a block; size must be the size given to Allocate.
    void Free(void* p, int size);

    /// Frees every chunk and empties the free lists; the chunk array keeps its grown size.
    void Clear();

private:
    ktChunk* m_chunks;
    int m_chunkCount;
    int m_chunkSpace;

    ktBlock* m_freeLists[kt_blockSizes];
};

#endif
