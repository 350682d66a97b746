#include "ktSnapshotWriter.h"

#include <cstring>

// 64-bit FNV-1a: simple, with no tables, and every byte changes the result.
uint64_t ktSnapshotChecksum(const uint8_t* data, size_t size)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= data[i];
        hash *= 0x100000001b3ull;
    }
    return hash;
}

void ktSnapshotWriter::F32(float v)
{
    uint32_t bits;
    memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ktSnapshotWriter::Seal(size_t offset)
{
    uint8_t* header = m_bytes->data() + offset;
    const size_t payload = offset + 16;
    uint64_t size = m_bytes->size() - payload;
    uint64_t checksum = ktSnapshotChecksum(m_bytes->data() + payload, static_cast<size_t>(size));
    for (int i = 0; i < 8; ++i)
    {
        header[i] = static_cast<uint8_t>(size >> (8 * i));
        header[8 + i] = static_cast<uint8_t>(checksum >> (8 * i));
    }
}
