/*
 * Reduces the motion state of a world to one 64-bit number. Each body's six floats are laid out as
 * 24 bytes and fed to the hash, whose result seeds the next body, so the order of the body list
 * matters too.
 */
#include "StateHash.h"

#include "dynamics/ktBody.h"
#include "dynamics/ktWorld.h"

#include <cstring>

namespace
{

constexpr uint64_t kFnvPrime = 0x100000001b3ull;
constexpr int kFloatsPerBody = 6;

void PutLittleEndian(float value, unsigned char* out)
{
    uint32_t bits;
    // Copying the bits avoids the undefined behaviour of reading a float through an integer
    // pointer.
    std::memcpy(&bits, &value, sizeof bits);
    for (int k = 0; k < 4; ++k)
    {
        // Lowest byte first: 1.0f is 0x3f800000 and gives 00 00 80 3f.
        out[k] = static_cast<unsigned char>(bits >> (8 * k));
    }
}

} // namespace

uint64_t Fnv1a64(const void* data, size_t size, uint64_t hash)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
    {
        hash ^= bytes[i];
        // The unsigned product wraps modulo 2^64, as FNV requires.
        hash *= kFnvPrime;
    }
    return hash;
}

uint64_t HashWorldState(const ktWorld& world)
{
    uint64_t hash = kFnvOffsetBasis;
    for (const ktBody* b = world.GetBodyList(); b != nullptr; b = b->GetNext())
    {
        const ktVec2& p = b->GetPosition();
        const ktVec2& v = b->GetLinearVelocity();
        const float values[kFloatsPerBody] = {p.x, p.y, b->GetAngle(),
                                              v.x, v.y, b->GetAngularVelocity()};
        unsigned char bytes[4 * kFloatsPerBody];
        for (int i = 0; i < kFloatsPerBody; ++i)
        {
            PutLittleEndian(values[i], bytes + 4 * i);
        }
        hash = Fnv1a64(bytes, sizeof bytes, hash);
    }
    return hash;
}
