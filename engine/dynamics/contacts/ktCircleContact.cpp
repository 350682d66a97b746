/*
 * Collides two circles straight from their fixtures' shapes. Both fixtures are of the same kind,
 * so the registry has one primary cell for them and the fixtures keep the order the caller gave.
 */
#include "ktCircleContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktCircleShape.h"
#include "../ktFixture.h"

// A single-child shape has only child 0.
ktContact* ktCircleContact::Create(ktFixture* fixtureA, int, ktFixture* fixtureB, int,
                                   ktBlockAllocator* allocator)
{
    return Construct<ktCircleContact>(fixtureA, 0, fixtureB, 0, allocator);
}

void ktCircleContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    // The size freed follows from e_toiCandidateFlag, which the base constructor set by the same
    // test that sized the block.
    Destruct<ktCircleContact>(contact, allocator);
}

ktCircleContact::ktCircleContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktCircleContact::Collide(ktContact* contact, ktManifold* manifold, const ktTransform& xfA,
                              const ktTransform& xfB)
{
    ktCollideCircles(manifold, static_cast<const ktCircleShape*>(contact->m_fixtureA->GetShape()),
                     xfA, static_cast<const ktCircleShape*>(contact->m_fixtureB->GetShape()), xfB);
}
