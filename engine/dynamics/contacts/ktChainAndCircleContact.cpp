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

void ktChainAndCircleContact::Evaluate(ktManifold* manifold, const ktTransform& xfA,
                                       const ktTransform& xfB)
{
    const ktChainShape* chain = static_cast<const ktChainShape*>(m_fixtureA->GetShape());
    ktEdgeShape edge;
    chain->GetChildEdge(&edge, m_indexA);
    ktCollideEdgeAndCircle(manifold, &edge, xfA,
                           static_cast<const ktCircleShape*>(m_fixtureB->GetShape()), xfB);
}
