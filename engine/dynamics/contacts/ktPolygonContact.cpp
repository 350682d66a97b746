/*
 * Handles contacts whose two fixtures are both polygons, from allocation to release, with
 * ktCollidePolygons filling the manifold.
 */
#include "ktPolygonContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktPolygonShape.h"
#include "../ktFixture.h"

// A single-child shape has only child 0.
ktContact* ktPolygonContact::Create(ktFixture* fixtureA, int, ktFixture* fixtureB, int,
                                    ktBlockAllocator* allocator)
{
    return Construct<ktPolygonContact>(fixtureA, 0, fixtureB, 0, allocator);
}

void ktPolygonContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    Destruct<ktPolygonContact>(contact, allocator);
}

ktPolygonContact::ktPolygonContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktPolygonContact::Collide(ktContact* contact, ktManifold* manifold, const ktTransform& xfA,
                               const ktTransform& xfB)
{
    // Both shapes have the same type, so the compiler would not notice a swap: xfA must go with
    // fixture A's polygon and xfB with fixture B's. Neither cast is checked at run time.
    ktCollidePolygons(manifold, static_cast<const ktPolygonShape*>(contact->m_fixtureA->GetShape()),
                      xfA, static_cast<const ktPolygonShape*>(contact->m_fixtureB->GetShape()),
                      xfB);
}
