// The caller's mapping of user data to integers and back, for snapshots: pointers cannot be saved.
#ifndef KT_SNAPSHOT_USER_DATA_H
#define KT_SNAPSHOT_USER_DATA_H

#include <cstdint>

class ktBody;
class ktFixture;
class ktJoint;

/// Derive from this and hand it to ktSnapshot to carry user data across a snapshot. Saving asks
/// for an integer per body, fixture and joint; loading (and rolling back) asks for the user data
/// of each saved integer, after the object's other state is restored. Without a mapping a
/// snapshot carries zeros, Load leaves the user data null and Rollback leaves it as it is.
class ktSnapshotUserData
{
public:
    virtual ~ktSnapshotUserData() {}

    /// The integer saved for the body's user data (0 by default).
    virtual uint64_t EncodeBody(const ktBody* /*body*/) { return 0; }
    /// The integer saved for the fixture's user data (0 by default).
    virtual uint64_t EncodeFixture(const ktFixture* /*fixture*/) { return 0; }
    /// The integer saved for the joint's user data (0 by default).
    virtual uint64_t EncodeJoint(const ktJoint* /*joint*/) { return 0; }

    /// The user data to give the restored body for its saved integer (null by default); the
    /// body's other state is already restored.
    virtual void* DecodeBody(uint64_t /*value*/, const ktBody* /*body*/) { return nullptr; }
    /// The user data to give the restored fixture for its saved integer (null by default).
    virtual void* DecodeFixture(uint64_t /*value*/, const ktFixture* /*fixture*/)
    {
        return nullptr;
    }
    /// The user data to give the restored joint for its saved integer (null by default).
    virtual void* DecodeJoint(uint64_t /*value*/, const ktJoint* /*joint*/) { return nullptr; }
};

#endif
