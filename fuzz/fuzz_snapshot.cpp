// The snapshot loader on arbitrary bytes.
//
// Input: a snapshot. When the input holds a whole header its size and checksum are recomputed
// over the rest, so that mutations reach the checks behind the checksum instead of stopping at
// it (the checksum's own refusal is covered by the unit tests).
//
// Properties: Load either refuses with a message, leaving the world empty, or accepts; an
// accepted snapshot saves back to the same bytes, rolls the loaded world back to itself (again
// saving the same bytes), and the world steps without tripping any of the engine's checks (the
// fuzz build keeps them live) or the sanitizers.

#include "FuzzCommon.h"

#include "dynamics/ktWorld.h"
#include "snapshot/ktSnapshot.h"
#include "snapshot/ktSnapshotWriter.h"

#include <string>
#include <vector>

namespace
{

void Reseal(std::vector<uint8_t>* bytes)
{
    if (bytes->size() < ktSnapshot::e_headerSize)
    {
        return;
    }
    uint64_t size = bytes->size() - ktSnapshot::e_headerSize;
    uint64_t hash = ktSnapshotChecksum(bytes->data() + ktSnapshot::e_headerSize, size);
    for (int i = 0; i < 8; ++i)
    {
        (*bytes)[8 + i] = static_cast<uint8_t>(size >> (8 * i));
        (*bytes)[16 + i] = static_cast<uint8_t>(hash >> (8 * i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    Reseal(&bytes);

    ktWorld world(ktVec2(0.0f, -10.0f));
    std::string error;
    if (!ktSnapshot::Load(&world, bytes.data(), bytes.size(), nullptr, &error))
    {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(world.GetBodyCount() == 0 && world.GetJointCount() == 0);
        FUZZ_CHECK(world.GetContactCount() == 0 && world.GetProxyCount() == 0);
        return 0;
    }

    std::vector<uint8_t> saved;
    FUZZ_CHECK(ktSnapshot::Save(&world, &saved));
    FUZZ_CHECK(saved == bytes);

    for (int i = 0; i < 3; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    FUZZ_CHECK(ktSnapshot::Rollback(&world, bytes.data(), bytes.size(), nullptr, &error));
    saved.clear();
    FUZZ_CHECK(ktSnapshot::Save(&world, &saved));
    FUZZ_CHECK(saved == bytes);
    world.Step(1.0f / 60.0f, 8, 3);
    return 0;
}
