/*
 * Records in a hashed table which group, side and lane last moved each body, so that a later group
 * can start from kept lanes. Link looks up both sides before it records its own bodies. Break
 * makes all entries stale by advancing the epoch.
 */
#include "ktJointLaneLinks.h"

#include "../foundation/ktSettings.h"

#include <cstring>

ktJointLaneLinks::ktJointLaneLinks(ktRevoluteJointLanes* groups) : m_groups(groups), m_epoch(0)
{
    // Epoch -1 is never current: every entry starts stale.
    memset(m_epochs, 0xff, sizeof(m_epochs));
}

KT_FORCE_INLINE int ktJointLaneLinks::Mover(int slot) const
{
    int e = slot & (kt_entryCount - 1);
    return m_slots[e] == slot && m_epochs[e] == m_epoch ? m_codes[e] : -1;
}

KT_FORCE_INLINE const ktRevoluteJointFour::Kept* ktJointLaneLinks::Source(const int slots[4])
{
    // Lane 0's mover names the candidate; the other lanes must have it too, lane for lane.
    const int code = Mover(slots[0]);
    // With the low two bits of code zero, adding 1 to 3 cannot carry, so a match proves one group
    // and one side.
    if (code < 0 || (code & 3) != 0 || Mover(slots[1]) != code + 1 || Mover(slots[2]) != code + 2 ||
        Mover(slots[3]) != code + 3)
    {
        return nullptr;
    }
    ktRevoluteJointFour* source = &m_groups[code >> 3].velocity;
    const int side = (code >> 2) & 1;
    source->keep[side] = true;
    return source->kept + side;
}

void ktJointLaneLinks::Link(int f)
{
    ktRevoluteJointFour* four = &m_groups[f].velocity;
    four->keep[0] = false;
    four->keep[1] = false;
    four->from[0] = Source(four->indexA);
    four->from[1] = Source(four->indexB);
    for (int side = 0; side < 2; ++side)
    {
        const int* slots = side == 0 ? four->indexA : four->indexB;
        for (int l = 0; l < 4; ++l)
        {
            int e = slots[l] & (kt_entryCount - 1);
            m_slots[e] = slots[l];
            m_epochs[e] = m_epoch;
            // Group 3, side 1, lane 2 gives 30; Source gets back 30 >> 3 = 3 and (30 >> 2) & 1 =
            // 1.
            m_codes[e] = (2 * f + side) * 4 + l;
        }
    }
}
