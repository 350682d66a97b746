/*
 * Contact between one chain segment and a polygon: creation and destruction go through the base
 * class templates, and each evaluation rebuilds the segment as an edge for the edge-polygon
 * routine.
 */
#include "ktChainAndPolygonContact.h"

#include "../../collision/ktCollide.h"
#include "../../collision/shapes/ktChainShape.h"
#include "../../collision/shapes/ktEdgeShape.h"
#include "../../collision/shapes/ktPolygonShape.h"
#include "../ktFixture.h"

ktContact* ktChainAndPolygonContact::Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB,
                                            int indexB, ktBlockAllocator* allocator)
{
    // The indices arrive swapped along with the fixtures: polygon child 0 against chain child 5
    // reaches this call as indexA 5, indexB 0.
    return Construct<ktChainAndPolygonContact>(fixtureA, indexA, fixtureB, indexB, allocator);
}

void ktChainAndPolygonContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    Destruct<ktChainAndPolygonContact>(contact, allocator);
}

ktChainAndPolygonContact::ktChainAndPolygonContact(ktFixture* fixtureA, int indexA,
                                                   ktFixture* fixtureB, int indexB)
    : ktContact(fixtureA, indexA, fixtureB, indexB)
{
}

void ktChainAndPolygonContact::Collide(ktContact* contact, ktManifold* manifold,
                                       const ktTransform& xfA, const ktTransform& xfB)
{
    const ktChainShape* chain = static_cast<const ktChainShape*>(contact->m_fixtureA->GetShape());
    ktEdgeShape edge;
    // The edge stays in the frame of the chain's body, so xfA places it; the polygon's single
    // child needs no index.
    chain->GetChildEdge(&edge, contact->m_indexA);
    ktCollideEdgeAndPolygon(manifold, &edge, xfA,
                            static_cast<const ktPolygonShape*>(contact->m_fixtureB->GetShape()),
                            xfB);
}
