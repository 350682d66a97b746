// Sections: registry - creation and destruction - construction and material - update.
#include "ktContact.h"

#include "../../collision/ktDistance.h"
#include "../ktBody.h"
#include "../ktFixture.h"
#include "../ktWorldCallbacks.h"
#include "ktChainAndCircleContact.h"
#include "ktChainAndPolygonContact.h"
#include "ktCircleContact.h"
#include "ktEdgeAndCircleContact.h"
#include "ktEdgeAndPolygonContact.h"
#include "ktPolygonAndCircleContact.h"
#include "ktPolygonContact.h"

// -------------------------------------------------------------------------------------- registry

ktContactRegister ktContact::s_registers[ktShape::e_typeCount][ktShape::e_typeCount];

void ktContact::AddType(ktContactCreateFcn* createFcn, ktContactDestroyFcn* destroyFcn,
                        ktContactCollideFcn* collideFcn, ktShape::Type typeA, ktShape::Type typeB)
{
    s_registers[typeA][typeB] = {createFcn, destroyFcn, collideFcn, true};
    if (typeA != typeB)
    {
        s_registers[typeB][typeA] = {createFcn, destroyFcn, collideFcn, false};
    }
}

// Edge-edge, edge-chain and chain-chain stay empty: segments have no area, so such pairs never
// get a contact.
void ktContact::InitializeRegisters()
{
    AddType(ktCircleContact::Create, ktCircleContact::Destroy, ktCircleContact::Collide,
            ktShape::e_circle, ktShape::e_circle);
    AddType(ktPolygonAndCircleContact::Create, ktPolygonAndCircleContact::Destroy,
            ktPolygonAndCircleContact::Collide, ktShape::e_polygon, ktShape::e_circle);
    AddType(ktPolygonContact::Create, ktPolygonContact::Destroy, ktPolygonContact::Collide,
            ktShape::e_polygon, ktShape::e_polygon);
    AddType(ktEdgeAndCircleContact::Create, ktEdgeAndCircleContact::Destroy,
            ktEdgeAndCircleContact::Collide, ktShape::e_edge, ktShape::e_circle);
    AddType(ktEdgeAndPolygonContact::Create, ktEdgeAndPolygonContact::Destroy,
            ktEdgeAndPolygonContact::Collide, ktShape::e_edge, ktShape::e_polygon);
    AddType(ktChainAndCircleContact::Create, ktChainAndCircleContact::Destroy,
            ktChainAndCircleContact::Collide, ktShape::e_chain, ktShape::e_circle);
    AddType(ktChainAndPolygonContact::Create, ktChainAndPolygonContact::Destroy,
            ktChainAndPolygonContact::Collide, ktShape::e_chain, ktShape::e_polygon);
}

// ------------------------------------------------------------------------ creation and destruction

static_assert(sizeof(ktContact) % alignof(ktContactTOI) == 0,
              "the continuous-pass state right after a contact record is aligned");

bool ktContact::CanTunnel(const ktBody* bodyA, const ktBody* bodyB)
{
    return bodyA->IsBullet() || bodyA->GetType() != kt_dynamicBody || bodyB->IsBullet() ||
           bodyB->GetType() != kt_dynamicBody;
}

bool ktContact::IsCandidate(const ktFixture* fixtureA, const ktFixture* fixtureB)
{
    return CanTunnel(fixtureA->GetBody(), fixtureB->GetBody());
}

ktContact* ktContact::Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB,
                             ktBlockAllocator* allocator)
{
    // Filled once, by the first creation in the process; the language makes the initialisation of
    // a local static safe when worlds on several threads create their first contacts at once.
    static const bool registered = (InitializeRegisters(), true);
    (void)registered;

    ktShape::Type typeA = fixtureA->GetType();
    ktShape::Type typeB = fixtureB->GetType();

    const ktContactRegister& reg = s_registers[typeA][typeB];
    if (reg.createFcn == nullptr)
    {
        return nullptr;
    }
    if (reg.primary)
    {
        return reg.createFcn(fixtureA, indexA, fixtureB, indexB, allocator);
    }
    return reg.createFcn(fixtureB, indexB, fixtureA, indexA, allocator);
}

void ktContact::Destroy(ktContact* contact, ktBlockAllocator* allocator)
{
    ktFixture* fixtureA = contact->m_fixtureA;
    ktFixture* fixtureB = contact->m_fixtureB;

    if (contact->m_manifold.pointCount > 0)
    {
        fixtureA->GetBody()->SetAwake(true);
        fixtureB->GetBody()->SetAwake(true);
    }

    ktShape::Type typeA = fixtureA->GetType();
    ktShape::Type typeB = fixtureB->GetType();
    s_registers[typeA][typeB].destroyFcn(contact, allocator);
}

// ----------------------------------------------------------------- construction and material

ktContact::ktContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB)
{
    // Construct gave the block room for the continuous-pass state exactly when this holds.
    m_flags = e_enabledFlag | (IsCandidate(fixtureA, fixtureB) ? e_toiCandidateFlag : 0);

    m_fixtureA = fixtureA;
    m_fixtureB = fixtureB;
    m_indexA = indexA;
    m_indexB = indexB;

    // Fully defined, not just empty: a sensor never fills it in, and a sensor made solid is
    // handed to the solver with it before its first evaluation as a solid contact.
    m_manifold = ktManifold();

    m_prev = nullptr;
    m_next = nullptr;

    m_nodeA.contact = nullptr;
    m_nodeA.prev = nullptr;
    m_nodeA.next = nullptr;
    m_nodeA.other = nullptr;

    m_nodeB.contact = nullptr;
    m_nodeB.prev = nullptr;
    m_nodeB.next = nullptr;
    m_nodeB.other = nullptr;

    // The continuous pass's reset state.
    if (m_flags & e_toiCandidateFlag)
    {
        new (&TOI()) ktContactTOI(ktContactTOI::Reset());
    }

    ResetFriction();
    ResetRestitution();

    m_tangentSpeed = 0.0f;
}

void ktContact::ResetFriction()
{
    m_friction = ktMixFriction(m_fixtureA->GetFriction(), m_fixtureB->GetFriction());
}

void ktContact::ResetRestitution()
{
    m_restitution = ktMixRestitution(m_fixtureA->GetRestitution(), m_fixtureB->GetRestitution());
}

void ktContact::GetWorldManifold(ktWorldManifold* worldManifold) const
{
    const ktBody* bodyA = m_fixtureA->GetBody();
    const ktBody* bodyB = m_fixtureB->GetBody();
    const ktShape* shapeA = m_fixtureA->GetShape();
    const ktShape* shapeB = m_fixtureB->GetShape();

    worldManifold->Initialize(&m_manifold, bodyA->GetTransform(), shapeA->m_radius,
                              bodyB->GetTransform(), shapeB->m_radius);
}

// ---------------------------------------------------------------------------------------- update

ktContactCollideFcn* ktContact::GetCollideFcn() const
{
    return s_registers[m_fixtureA->GetType()][m_fixtureB->GetType()].collideFcn;
}

void ktContact::Evaluate(ktManifold* manifold, const ktTransform& xfA, const ktTransform& xfB)
{
    GetCollideFcn()(this, manifold, xfA, xfB);
}

void ktContact::Update(ktContactListener* listener)
{
    UpdateResult result;
    ComputeUpdate(&result);
    ApplyUpdate(result, listener);
}

void ktContact::ComputeUpdate(UpdateResult* result)
{
    // The collide functions write what a manifold of their kind needs; starting from the current
    // manifold leaves every other field as an update in place would.
    ktManifold* manifold = &result->manifold;
    *manifold = m_manifold;

    result->sensor = m_fixtureA->IsSensor() || m_fixtureB->IsSensor();

    const ktTransform& xfA = m_fixtureA->GetBody()->GetTransform();
    const ktTransform& xfB = m_fixtureB->GetBody()->GetTransform();

    if (result->sensor)
    {
        const ktShape* shapeA = m_fixtureA->GetShape();
        const ktShape* shapeB = m_fixtureB->GetShape();
        result->touching = ktTestOverlap(shapeA, m_indexA, shapeB, m_indexB, xfA, xfB);

        // Sensors never produce contact points, so nothing reaches the solver.
        manifold->pointCount = 0;
        return;
    }

    Evaluate(manifold, xfA, xfB);
    result->touching = manifold->pointCount > 0;

    // Warm starting: a point whose feature id survived keeps the impulses it accumulated, so
    // resting stacks start each step close to their solution.
    for (int i = 0; i < manifold->pointCount; ++i)
    {
        ktManifoldPoint* mp2 = manifold->points + i;
        mp2->normalImpulse = 0.0f;
        mp2->tangentImpulse = 0.0f;
        ktContactID id2 = mp2->id;

        for (int j = 0; j < m_manifold.pointCount; ++j)
        {
            const ktManifoldPoint* mp1 = m_manifold.points + j;

            if (mp1->id.key == id2.key)
            {
                mp2->normalImpulse = mp1->normalImpulse;
                mp2->tangentImpulse = mp1->tangentImpulse;
                break;
            }
        }
    }
}

bool ktContact::StoreUpdate(const UpdateResult& result)
{
    // Tangent speed and the enabled flag last one update: a PreSolve callback sets them anew.
    m_tangentSpeed = 0.0f;
    m_flags |= e_enabledFlag;

    bool touching = result.touching;
    bool wasTouching = (m_flags & e_touchingFlag) != 0;
    bool sensor = result.sensor;

    m_manifold = result.manifold;

    if (sensor == false && touching != wasTouching)
    {
        m_fixtureA->GetBody()->SetAwake(true);
        m_fixtureB->GetBody()->SetAwake(true);
    }

    if (touching)
    {
        m_flags |= e_touchingFlag;
    }
    else
    {
        m_flags &= ~e_touchingFlag;
    }
    return wasTouching;
}

void ktContact::ApplyUpdate(const UpdateResult& result, ktContactListener* listener)
{
    if (listener == nullptr)
    {
        StoreUpdate(result);
        return;
    }

    // Only PreSolve reads the manifold of before.
    ktManifold oldManifold = m_manifold;
    bool wasTouching = StoreUpdate(result);
    bool touching = result.touching;
    bool sensor = result.sensor;

    if (wasTouching == false && touching)
    {
        listener->BeginContact(this);
    }
    if (wasTouching && touching == false)
    {
        listener->EndContact(this);
    }
    if (sensor == false && touching)
    {
        listener->PreSolve(this, &oldManifold);
    }
}
