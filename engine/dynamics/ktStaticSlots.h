// Where the static bodies of one island stand in the island record. A static body takes a slot in
// every island it touches, and its m_islandIndex names only the slot of the latest island that
// took it; a constraint set up after later islands were found looks its static bodies up here.
#ifndef KT_STATIC_SLOTS_H
#define KT_STATIC_SLOTS_H

#include "ktBody.h"

/// How many static bodies an island may have for its set-up to wait until all islands are found;
/// one with more is set up as it is found, when every m_islandIndex is still its own. A few
/// ground bodies are common, dozens rare, and the lookup is a linear search.
constexpr int kt_maxStaticSlots = 8;

/// The static bodies of one island with their slots. Empty, it leaves every body's slot to
/// m_islandIndex.
struct ktStaticSlots
{
    int count = 0;
    const ktBody* bodies[kt_maxStaticSlots];
    int slots[kt_maxStaticSlots];

    /// The body's slot in the island.
    int SlotOf(const ktBody* body) const
    {
        if (body->m_type == kt_staticBody)
        {
            for (int k = 0; k < count; ++k)
            {
                if (bodies[k] == body)
                {
                    return slots[k];
                }
            }
        }
        return body->m_islandIndex;
    }
};

#endif
