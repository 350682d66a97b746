#include "ktSnapshotWriter.h"

#include <cstring>

namespace
{
constexpr uint64_t k_fnvBasis = 0xcbf29ce484222325ull;
constexpr uint64_t k_fnvPrime = 0x100000001b3ull;
} // namespace

// Eight FNV-1a lanes, byte i going to lane i mod 8, so that eight multiplications are in flight
// at once instead of one per byte; the lanes' values (little-endian) are hashed with FNV-1a.
uint64_t ktSnapshotChecksum(const uint8_t* data, size_t size)
{
    uint64_t lanes[8];
    for (uint64_t& lane : lanes)
    {
        lane = k_fnvBasis;
    }
    size_t i = 0;
    for (; i + 8 <= size; i += 8)
    {
        for (int k = 0; k < 8; ++k)
        {
            lanes[k] = (lanes[k] ^ data[i + k]) * k_fnvPrime;
        }
    }
    for (int k = 0; i < size; ++i, ++k)
    {
        lanes[k] = (lanes[k] ^ data[i]) * k_fnvPrime;
    }
    uint64_t hash = k_fnvBasis;
    for (uint64_t lane : lanes)
    {
        for (int b = 0; b < 8; ++b)
        {
            hash = (hash ^ ((lane >> (8 * b)) & 0xffu)) * k_fnvPrime;
        }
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
    m_bytes->resize(m_size);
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
