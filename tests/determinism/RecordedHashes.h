// The state hashes that every build must reproduce: the scene set after 1,000 frames at 60 Hz as
// the testbed steps them, and the benchmark worlds after 1,000 steps. One table serves every check
// (the scene and benchmark tests, and determinism-hashes in the flag-varied and cross-compiled
// builds of scripts/test.sh), so that every build compares with the same values.
//
// When the simulation changes on purpose, re-record both tables in the commit that changes it:
// determinism-hashes prints every line as it belongs here.
#ifndef TESTS_DETERMINISM_RECORDED_HASHES_H
#define TESTS_DETERMINISM_RECORDED_HASHES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

/// A scene's registry title or a benchmark hash case's label, and its state hash.
struct RecordedHash
{
    const char* name;
    uint64_t hash;
};

/// Frames of the scene hashes.
constexpr int k_sceneHashFrames = 1000;

// scene state hashes after 1000 frames
inline constexpr RecordedHash k_sceneHashes[] = {
    {"Pyramid", 0x4124f606ff67c273ull},
    {"Tumbler", 0xd72eb87a71232e96ull},
    {"Car", 0x2e777b33eb67456full},
    {"Bridge", 0x1f3b472efc16c19cull},
    {"Dominos", 0x851b570054ed3996ull},
    {"Bullet Test", 0xca999a0a6f33867dull},
    {"Continuous Test", 0xa1ca67e9d6220d7bull},
    {"Web", 0xae7a330624c96db4ull},
    {"Zelvik's Walker", 0x738d7c3bbed42514ull},
};

// benchmark state hashes after 1000 steps
inline constexpr RecordedHash k_benchHashes[] = {
    {"pyramid", 0xb5691fe539551fb3ull},  {"pyramid sleeping", 0x31fe05eb3edc70a9ull},
    {"pyramids", 0x92693992eea48debull}, {"rain", 0x23091a016a5cc76bull},
    {"chains", 0x57b4b6a1ca4701afull},   {"scale x4", 0xeb41fa47a50426a7ull},
};

/// The table's entry with the name, or null.
template <size_t N>
const RecordedHash* FindRecordedHash(const RecordedHash (&table)[N], const char* name)
{
    for (const RecordedHash& entry : table)
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            return &entry;
        }
    }
    return nullptr;
}

#endif
