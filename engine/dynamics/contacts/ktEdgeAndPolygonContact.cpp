/*
 * Supplies the create, destroy and collide functions for an edge on fixture A against a polygon on
 * fixture B; the manifold itself comes from ktCollideEdgeAndPolygon.
 */
#include "ktEdgeAndPolygonContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktEdgeShape.h"
#include "../../collision/shapes/ktPolygonShape.h"
#include "../ktFixture.h"

// A single-child shape has only child 0.
ktContact* ktEdgeAndPolygonContact::Create(ktFixture* fixtureA, int, ktFixture* fixtureB, int,
                                           ktBlockAllocator* allocator)
{
    return Construct<ktEdgeAndPolygonContact>(fixtureA, 0, fixtureB, 0, allocator);
}

void ktEdgeAndPolygonContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    // The contact arrives as a base pointer, so the class named here must match the one Create
    // constructs.
    Destruct<ktEdgeAndPolygonContact>(contact, allocator);
}

ktEdgeAndPolygonContact::ktEdgeAndPolygonContact(ktFixture* fixtureA, int indexA,
                                                 ktFixture* fixtureB, int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktEdgeAndPolygonContact::Collide(ktContact* contact, ktManifold* manifold,
                                      const ktTransform& xfA, const ktTransform& xfB)
{
    // No runtime check backs these casts: the fixtures must have been ordered edge first, polygon
    // second, before the contact was created.
    ktCollideEdgeAndPolygon(
        manifold, static_cast<const ktEdgeShape*>(contact->m_fixtureA->GetShape()), xfA,
        static_cast<const ktPolygonShape*>(contact->m_fixtureB->GetShape()), xfB);
}
