/*
 * Ties a polygon on fixture A and a circle on fixture B to ktCollidePolygonAndCircle, and creates
 * and destroys the contact that holds the pair.
 */
#include "ktPolygonAndCircleContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktCircleShape.h"
#include "../../collision/shapes/ktPolygonShape.h"
#include "../ktFixture.h"

// A single-child shape has only child 0.
ktContact* ktPolygonAndCircleContact::Create(ktFixture* fixtureA, int, ktFixture* fixtureB, int,
                                             ktBlockAllocator* allocator)
{
    return Construct<ktPolygonAndCircleContact>(fixtureA, 0, fixtureB, 0, allocator);
}

void ktPolygonAndCircleContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    // Has to name the same class as Create, because the static type of the pointer is only
    // ktContact.
    Destruct<ktPolygonAndCircleContact>(contact, allocator);
}

ktPolygonAndCircleContact::ktPolygonAndCircleContact(ktFixture* fixtureA, int indexA,
                                                     ktFixture* fixtureB, int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktPolygonAndCircleContact::Collide(ktContact* contact, ktManifold* manifold,
                                        const ktTransform& xfA, const ktTransform& xfB)
{
    // The poses come from the arguments, not from the bodies, so the caller decides where the
    // shapes are tested. The polygon must be on fixture A, as the casts do not verify it.
    ktCollidePolygonAndCircle(
        manifold, static_cast<const ktPolygonShape*>(contact->m_fixtureA->GetShape()), xfA,
        static_cast<const ktCircleShape*>(contact->m_fixtureB->GetShape()), xfB);
}
