#ifndef KT_EDGE_AND_POLYGON_CONTACT_H
#define KT_EDGE_AND_POLYGON_CONTACT_H

#include "ktContact.h"

/// An edge (fixture A) and a polygon (fixture B).
class ktEdgeAndPolygonContact : public ktContact
{
public:
    static ktContact* Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB,
                             ktBlockAllocator* allocator);
    static void Destroy(ktContact* contact, ktBlockAllocator* allocator);

    ktEdgeAndPolygonContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB);

    /// Fills the manifold of the contact's two shapes at the given body transforms.
    static void Collide(ktContact* contact, ktManifold* manifold, const ktTransform& xfA,
                        const ktTransform& xfB);
};

#endif
