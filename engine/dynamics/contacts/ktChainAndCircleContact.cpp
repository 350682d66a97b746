/*
 * Collides one segment of a chain with a circle by loading the segment into a temporary edge and
 * handing that to the edge-circle routine. The registry in ktContact calls these static functions,
 * and its Create orders the fixtures so that the chain is A.
 */
#include "ktChainAndCircleContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktChainShape.h"
#include "../../collision/shapes/ktCircleShape.h"
#include "../../collision/shapes/ktEdgeShape.h"
#include "../ktFixture.h"

ktContact* ktChainAndCircleContact::Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB,
                                           int indexB, ktBlockAllocator* allocator)
{
    return Construct<ktChainAndCircleContact>(fixtureA, indexA, fixtureB, indexB, allocator);
}

void ktChainAndCircleContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    Destruct<ktChainAndCircleContact>(contact, allocator);
}

ktChainAndCircleContact::ktChainAndCircleContact(ktFixture* fixtureA, int indexA,
                                                 ktFixture* fixtureB, int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktChainAndCircleContact::Collide(ktContact* contact, ktManifold* manifold,
                                      const ktTransform& xfA, const ktTransform& xfB)
{
    // The cast holds because a circle-chain pair is swapped on creation: the [circle][chain] cell
    // is not primary.
    const ktChainShape* chain = static_cast<const ktChainShape*>(contact->m_fixtureA->GetShape());
    // Local to the call, so contacts computed on several threads share no scratch edge.
    ktEdgeShape edge;
    chain->GetChildEdge(&edge, contact->m_indexA);
    ktCollideEdgeAndCircle(manifold, &edge, xfA,
                           static_cast<const ktCircleShape*>(contact->m_fixtureB->GetShape()), xfB);
}
