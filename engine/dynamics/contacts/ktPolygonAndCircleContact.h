#ifndef KT_POLYGON_AND_CIRCLE_CONTACT_H
#define KT_POLYGON_AND_CIRCLE_CONTACT_H

#include "ktContact.h"

/// A polygon (fixture A) and a circle (fixture B).
class ktPolygonAndCircleContact : public ktContact
{
public:
    static ktContact* Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB,
                             ktBlockAllocator* allocator);
    static void Destroy(ktContact* contact, ktBlockAllocator* allocator);

    ktPolygonAndCircleContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB);

    /// Fills the manifold of the contact's two shapes at the given body transforms.
    static void Collide(ktContact* contact, ktManifold* manifold, const ktTransform& xfA,
                        const ktTransform& xfB);
};

#endif
