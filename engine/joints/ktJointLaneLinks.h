// Hand-overs between the four-lane groups of a joint velocity pass. In a chain, the joint after a
// link takes that link as its body A where the joint before took it as body B; with several chains
// side by side, the groups of one level of the visiting order hold the same links in the same
// lanes as the groups of the level before. Such a group need not gather those bodies' velocities
// from the array, nor the earlier group write them back: the earlier group keeps its lanes, the
// later one starts from them. The floats are the same either way, so are the results.
#ifndef KT_JOINT_LANE_LINKS_H
#define KT_JOINT_LANE_LINKS_H

#include "ktRevoluteJointFour.h"

/// Finds the hand-overs of one pass, group by group in the plan's order, from the last group that
/// moved each body: a side of a group (its four bodies A or its four bodies B) starts from an
/// earlier group's side when that side moved all four of them last, lane for lane. The last movers
/// live in a small table hashed by body slot; a slot whose entry another slot took is unknown and
/// is gathered, so a collision costs a hand-over, never a result.
class ktJointLaneLinks
{
public:
    /// For the groups `groups` of a pass (the plan's lanes, velocity member).
    explicit ktJointLaneLinks(ktRevoluteJointLanes* groups);

    /// The next entry of the plan is a joint solved alone: it may move any body, so no later group
    /// starts from a group before it.
    void Break() { ++m_epoch; }

    /// The next entry of the plan is group f: links its sides to the last movers of their bodies
    /// (setting their keep flags), clears its own keep flags and becomes its bodies' last mover.
    void Link(int f);

private:
    /// Table entries; a power of two.
    static constexpr int kt_entryCount = 256;

    /// The side code of the last mover of `slot` (group 2 f + side, times 4, plus the lane), or -1
    /// when the table does not know it.
    int Mover(int slot) const;

    /// The kept lanes that a side on bodies `slots` starts from (setting their keep flag), or null.
    const ktRevoluteJointFour::Kept* Source(const int slots[4]);

    ktRevoluteJointLanes* m_groups;
    int m_epoch; ///< count of breaks so far: entries of earlier epochs are stale
    int m_slots[kt_entryCount];
    int m_epochs[kt_entryCount];
    int m_codes[kt_entryCount];
};

#endif
