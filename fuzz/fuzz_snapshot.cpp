// The snapshot loader on arbitrary bytes.
//
// Input: a snapshot. When the input holds a whole header its size and checksum are recomputed
// over the rest, so that mutations reach the checks behind the checksum instead of stopping at
// it (the checksum's own refusal is covered by the unit tests).
//
// Properties (user data carried as the integers themselves): Load either refuses with a message,
// leaving the world empty, or accepts; an accepted snapshot saves back to the same bytes, rolls the
// loaded world back to itself (again saving the same bytes), and the world steps without tripping
// any of the engine's checks (the fuzz build keeps them live) or the sanitizers.

#include "FuzzCommon.h"

#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "joints/ktJoint.h"
#include "snapshot/ktSnapshot.h"
#include "snapshot/ktSnapshotUserData.h"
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

/// User data carried as the saved integers themselves (the engine never reads user data), so
/// that every accepted byte must save back unchanged.
class Identity : public ktSnapshotUserData
{
public:
    uint64_t EncodeBody(const ktBody* b) override { return Value(b->GetUserData()); }
    uint64_t EncodeFixture(const ktFixture* f) override { return Value(f->GetUserData()); }
    uint64_t EncodeJoint(const ktJoint* j) override { return Value(j->GetUserData()); }
    void* DecodeBody(uint64_t v, const ktBody*) override { return Pointer(v); }
    void* DecodeFixture(uint64_t v, const ktFixture*) override { return Pointer(v); }
    void* DecodeJoint(uint64_t v, const ktJoint*) override { return Pointer(v); }

private:
    static uint64_t Value(void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }
    static void* Pointer(uint64_t v) { return reinterpret_cast<void*>(static_cast<uintptr_t>(v)); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    Reseal(&bytes);

    ktWorld world(ktVec2(0.0f, -10.0f));
    std::string error;
    Identity identity;
    if (!ktSnapshot::Load(&world, bytes.data(), bytes.size(), &identity, &error))
    {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(world.GetBodyCount() == 0 && world.GetJointCount() == 0);
        FUZZ_CHECK(world.GetContactCount() == 0 && world.GetProxyCount() == 0);
        return 0;
    }

    std::vector<uint8_t> saved;
    FUZZ_CHECK(ktSnapshot::Save(&world, &saved, &identity));
    FUZZ_CHECK(saved == bytes);

    for (int i = 0; i < 3; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    FUZZ_CHECK(ktSnapshot::Rollback(&world, bytes.data(), bytes.size(), &identity, &error));
    saved.clear();
    FUZZ_CHECK(ktSnapshot::Save(&world, &saved, &identity));
    FUZZ_CHECK(saved == bytes);
    world.Step(1.0f / 60.0f, 8, 3);
    return 0;
}
