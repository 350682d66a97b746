// Snapshots: a world's complete state as bytes, from which stepping continues with exactly the
// bits the world itself would have produced.
//
// Format (every field little-endian, whatever the host): the magic "KTSN", the format version
// (u32), the payload size (u64), the payload's 64-bit FNV-1a checksum (u64), then the payload:
// the world's settings, its bodies (each with its fixtures, shapes and broad-phase proxies), its
// joints and its contacts, every list oldest first, then the broad-phase tree's node pool and
// move buffer. A reader refuses any other version.
#ifndef KT_SNAPSHOT_H
#define KT_SNAPSHOT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ktWorld;
class ktSnapshotUserData;

/// Saves and restores worlds. Restoring either creates everything in an empty world (Load) or
/// puts a world back to an earlier state of itself (Rollback). Both read the whole snapshot and
/// check it before they change anything: a truncated, corrupted, wrong-version or inconsistent
/// snapshot is refused with a message and the world is left untouched. No listener is called
/// while restoring. Neither may be called while the world is locked inside its step.
class ktSnapshot
{
public:
    enum
    {
        e_version = 2,     ///< the format this code writes and reads
        e_headerSize = 24, ///< magic, version, payload size and checksum
    };

    /// Appends a snapshot of the world to `bytes`. Bodies and joints are numbered through their
    /// island and joint indices, as Dump numbers them (those fields are rewritten by every step
    /// before they are read). `userData` (may be null) maps each object's user data to an integer.
    /// False with a message in `error` (may be null) while the world is locked.
    static bool Save(ktWorld* world, std::vector<uint8_t>* bytes,
                     ktSnapshotUserData* userData = nullptr, std::string* error = nullptr);

    /// Creates the snapshot's bodies, fixtures, joints and contacts in `world`, which must have
    /// no bodies and no joints, and takes over the snapshot's settings (gravity, sleeping, warm
    /// starting, continuous pass, sub-stepping, force clearing, constraint order). The world's
    /// listeners, filter and debug draw stay. The objects are new: pointers held into another
    /// world mean nothing here; user data comes from `userData` (may be null) or is null.
    static bool Load(ktWorld* world, const uint8_t* bytes, size_t size,
                     ktSnapshotUserData* userData = nullptr, std::string* error = nullptr);

    /// Restores the state of a world that has the snapshot's structure: the same bodies with the
    /// same number and kinds of fixtures (chains of the same vertex count), and the same joints
    /// of the same kinds between the same bodies, created in the same order. Bodies, fixtures,
    /// shapes and joints keep their addresses, so pointers a program holds stay valid; the
    /// contacts are destroyed and rebuilt from the snapshot (pointers to contacts do not stay
    /// valid). User data is restored through `userData`, or left as it is when that is null. A
    /// world of another structure is refused with a message saying where it differs.
    static bool Rollback(ktWorld* world, const uint8_t* bytes, size_t size,
                         ktSnapshotUserData* userData = nullptr, std::string* error = nullptr);
};

#endif
