#ifndef KT_CHAIN_AND_CIRCLE_CONTACT_H
#define KT_CHAIN_AND_CIRCLE_CONTACT_H

#include "ktContact.h"

/// One segment of a chain (fixture A, child m_indexA) and a circle (fixture B). The
/// segment is collided as an edge carrying its neighbours as ghost vertices.
class ktChainAndCircleContact : public ktContact
{
public:
    static ktContact* Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB,
                             ktBlockAllocator* allocator);
    static void Destroy(ktContact* contact, ktBlockAllocator* allocator);

    ktChainAndCircleContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB);

    /// Fills the manifold of the contact's two shapes at the given body transforms.
    static void Collide(ktContact* contact, ktManifold* manifold, const ktTransform& xfA,
                        const ktTransform& xfB);
};

#endif
