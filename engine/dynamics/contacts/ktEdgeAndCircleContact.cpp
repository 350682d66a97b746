/*
 * Builds, frees and evaluates the contact between an edge on fixture A and a circle on fixture B,
 * leaving the geometry to ktCollideEdgeAndCircle.
 */
#include "ktEdgeAndCircleContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktCircleShape.h"
#include "../../collision/shapes/ktEdgeShape.h"
#include "../ktFixture.h"

// A single-child shape has only child 0.
ktContact* ktEdgeAndCircleContact::Create(ktFixture* fixtureA, int, ktFixture* fixtureB, int,
                                          ktBlockAllocator* allocator)
{
    // The caller's child indices are dropped: a call with 3 and 1 still builds the contact with 0
    // and 0.
    return Construct<ktEdgeAndCircleContact>(fixtureA, 0, fixtureB, 0, allocator);
}

void ktEdgeAndCircleContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    Destruct<ktEdgeAndCircleContact>(contact, allocator);
}

ktEdgeAndCircleContact::ktEdgeAndCircleContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB,
                                               int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktEdgeAndCircleContact::Collide(ktContact* contact, ktManifold* manifold,
                                     const ktTransform& xfA, const ktTransform& xfB)
{
    // The casts are unchecked, so fixture A must already hold the edge and fixture B the circle.
    // Each transform has to stay beside the shape it places.
    ktCollideEdgeAndCircle(manifold,
                           static_cast<const ktEdgeShape*>(contact->m_fixtureA->GetShape()), xfA,
                           static_cast<const ktCircleShape*>(contact->m_fixtureB->GetShape()), xfB);
}
