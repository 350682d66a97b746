// The byte stream a snapshot is written to: fixed-width little-endian fields, whatever the host's
// byte order, so that a snapshot written on one machine loads on any other.
#ifndef KT_SNAPSHOT_WRITER_H
#define KT_SNAPSHOT_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

/// Appends fields to a byte vector. The Field, Bits, Enum and Range members share their names
/// and arguments with ktSnapshotReader's, so that one description of an object's fields
/// (ktSnapshotFields) both writes and reads it.
/// The snapshot's checksum: eight interleaved 64-bit FNV-1a hashes of the bytes, hashed together.
uint64_t ktSnapshotChecksum(const uint8_t* data, size_t size);

class ktSnapshotWriter
{
public:
    /// Appends to `bytes`, which keeps what it held.
    explicit ktSnapshotWriter(std::vector<uint8_t>* bytes) : m_bytes(bytes), m_size(bytes->size())
    {
    }

    void U8(uint32_t v) { *Take(1) = static_cast<uint8_t>(v); }
    void U16(uint32_t v)
    {
        uint8_t* p = Take(2);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
    }
    void U32(uint32_t v)
    {
        uint8_t* p = Take(4);
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void I32(int v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);

    /// A count of the records that follow.
    void Count(int count) { I32(count); }

    /// Cuts the vector to what was written, then writes the size of what follows `offset + 16`
    /// over the 8 bytes at `offset` and its 64-bit FNV-1a hash over the next 8: the header's
    /// payload size and checksum. Nothing may be written after it.
    void Seal(size_t offset);

    size_t GetSize() const { return m_size; }

    // ------------------------------------------------------------------- the field protocol

    void Field(float& v) { F32(v); }
    void Field(bool& v) { U8(v ? 1u : 0u); }
    void Field(int& v) { I32(v); }
    void Field(uint16_t& v) { U16(v); }
    void Field(int16_t& v) { U16(static_cast<uint16_t>(v)); }
    void Field(uint32_t& v) { U32(v); }

    /// A flag word; the reader refuses bits outside `mask`.
    template <typename T> void Bits(T& v, uint32_t /*mask*/) { U32(static_cast<uint32_t>(v)); }
    /// An enumerator below `count`, in one byte.
    template <typename T> void Enum(T& v, int /*count*/) { U8(static_cast<uint32_t>(v)); }
    /// An integer in [lo, hi], in one byte.
    void Range(int& v, int /*lo*/, int /*hi*/) { U8(static_cast<uint32_t>(v)); }

    static constexpr bool k_reading = false;

private:
    /// Room for n more bytes: the vector grows by doubling and is cut to size by Seal, so that a
    /// field costs a store rather than a push_back's bookkeeping.
    uint8_t* Take(size_t n)
    {
        if (m_size + n > m_bytes->size())
        {
            m_bytes->resize(2 * (m_size + n) + 4096);
        }
        uint8_t* p = m_bytes->data() + m_size;
        m_size += n;
        return p;
    }

    std::vector<uint8_t>* m_bytes;
    size_t m_size;
};

#endif
