// The byte stream a snapshot is read from. Every read is bounds-checked and every value checked
// against what the engine can take; the first failure is kept as a message and turns every later
// read into a zero, so that a caller may read a whole record and test once.
#ifndef KT_SNAPSHOT_READER_H
#define KT_SNAPSHOT_READER_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

/// Reads the little-endian fields ktSnapshotWriter wrote. See ktSnapshotWriter for the field
/// protocol the two share.
class ktSnapshotReader
{
public:
    ktSnapshotReader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_offset(0) {}

    bool Ok() const { return m_error.empty(); }
    const std::string& GetError() const { return m_error; }

    /// Records the first failure, with the section being read and the byte offset.
    void Fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    /// Names what is being read, for the messages (a string literal or one that outlives the
    /// reads); the index is printed after it unless negative.
    void SetSection(const char* name, int index)
    {
        m_section = name;
        m_sectionIndex = index;
    }

    size_t GetOffset() const
    {
        return m_offset;
    }
    size_t GetRemaining() const
    {
        return m_size - m_offset;
    }

    uint32_t U8()
    {
        const uint8_t* p = Take(1);
        return p ? p[0] : 0u;
    }
    uint32_t U16()
    {
        const uint8_t* p = Take(2);
        return p ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : 0u;
    }
    uint32_t U32()
    {
        const uint8_t* p = Take(4);
        if (p == nullptr)
        {
            return 0u;
        }
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
               (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    uint64_t U64()
    {
        uint64_t low = U32();
        uint64_t high = U32();
        return low | (high << 32);
    }
    int I32()
    {
        return static_cast<int>(U32());
    }
    float F32()
    {
        uint32_t bits = U32();
        float v;
        memcpy(&v, &bits, sizeof v);
        return v;
    }

    /// A record count: refused when negative or when that many records of at least
    /// `minBytes` each cannot fit in what is left, so that no count can make a reader allocate
    /// or loop more than the input's size allows.
    int Count(size_t minBytes, const char* what);

    // ------------------------------------------------------------------- the field protocol

    /// Refuses infinities and NaNs.
    void Field(float& v)
    {
        v = F32();
        if (!std::isfinite(v))
        {
            Fail("a non-finite number");
            v = 0.0f;
        }
    }
    /// Refuses bytes other than 0 and 1.
    void Field(bool& v);
    void Field(int& v)
    {
        v = I32();
    }
    void Field(uint16_t& v)
    {
        v = static_cast<uint16_t>(U16());
    }
    void Field(int16_t& v)
    {
        v = static_cast<int16_t>(static_cast<uint16_t>(U16()));
    }
    void Field(uint32_t& v)
    {
        v = U32();
    }

    template <typename T> void Bits(T& v, uint32_t mask)
    {
        uint32_t bits = U32();
        if ((bits & ~mask) != 0)
        {
            Fail("unknown flag bits 0x%x", bits & ~mask);
            bits = 0;
        }
        v = static_cast<T>(bits);
    }
    template <typename T> void Enum(T& v, int count)
    {
        uint32_t value = U8();
        if (value >= static_cast<uint32_t>(count))
        {
            Fail("value %u is not one of the %d kinds", value, count);
            value = 0;
        }
        v = static_cast<T>(value);
    }
    /// On failure v becomes lo.
    void Range(int& v, int lo, int hi);

    static constexpr bool k_reading = true;

private:
    /// The next `n` bytes, or null (and a failure) when fewer are left. A failure empties what
    /// is left, so one comparison covers both.
    const uint8_t* Take(size_t n)
    {
        if (m_size - m_offset < n)
        {
            Truncated(n);
            return nullptr;
        }
        const uint8_t* p = m_data + m_offset;
        m_offset += n;
        return p;
    }
    void Truncated(size_t n);

    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset;
    std::string m_error;
    const char* m_section = "header";
    int m_sectionIndex = -1;
};

#endif
