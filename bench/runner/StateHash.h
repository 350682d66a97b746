// A fingerprint of a world's dynamic state, for checking that a simulation is bit-for-bit
// reproducible.
#ifndef KT_STATE_HASH_H
#define KT_STATE_HASH_H

#include <cstddef>
#include <cstdint>

class ktWorld;

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ull;

/// 64-bit FNV-1a of the bytes, continuing from `hash`.
uint64_t Fnv1a64(const void* data, size_t size, uint64_t hash = kFnvOffsetBasis);

/// FNV-1a over every body's position x, y, angle, linear velocity x, y and angular velocity, in
/// body-list order, each float's bit pattern fed as four little-endian bytes (so the value does
/// not depend on the host's byte order). Equal values mean equal states; any bit changed in any
/// of those numbers changes the value.
uint64_t HashWorldState(const ktWorld& world);

#endif
