// Sections: construction - fixtures - mass - type, transform and activity - proxies and veto -
// dump.
#include "ktBody.h"

#include "../joints/ktJoint.h"
#include "contacts/ktContact.h"
#include "ktFixture.h"
#include "ktWorld.h"

#include <new>

// ---------------------------------------------------------------------------------- construction

ktBody::ktBody(const ktBodyDef* def, ktWorld* world)
{
    m_flags = 0;
    if (def->bullet)
    {
        m_flags |= e_bulletFlag;
    }
    if (def->fixedRotation)
    {
        m_flags |= e_fixedRotationFlag;
    }
    if (def->allowSleep)
    {
        m_flags |= e_autoSleepFlag;
    }
    if (def->awake)
    {
        m_flags |= e_awakeFlag;
    }
    if (def->active)
    {
        m_flags |= e_activeFlag;
    }

    m_world = world;

    m_xf.p = def->position;
    m_xf.q.Set(def->angle);

    m_sweep.localCenter.SetZero();
    m_sweep.c0 = m_xf.p;
    m_sweep.c = m_xf.p;
    m_sweep.a0 = def->angle;
    m_sweep.a = def->angle;
    m_sweep.alpha0 = 0.0f;

    m_jointList = nullptr;
    m_contactList = nullptr;
    m_prev = nullptr;
    m_next = nullptr;

    m_linearVelocity = def->linearVelocity;
    m_angularVelocity = def->angularVelocity;

    m_linearDamping = def->linearDamping;
    m_angularDamping = def->angularDamping;
    m_gravityScale = def->gravityScale;

    m_force.SetZero();
    m_torque = 0.0f;

    m_sleepTime = 0.0f;

    m_type = def->type;
    if (m_type == kt_dynamicBody)
    {
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }
    else
    {
        m_mass = 0.0f;
        m_invMass = 0.0f;
    }
    m_I = 0.0f;
    m_invI = 0.0f;

    m_userData = def->userData;

    m_fixtureList = nullptr;
    m_fixtureCount = 0;
    m_listRank = 0;
}

bool ktBody::IsWorldLocked() const
{
    return m_world->IsLocked();
}

// -------------------------------------------------------------------------------------- fixtures

ktFixture* ktBody::CreateFixture(const ktFixtureDef* def)
{
    if (IsWorldLocked())
    {
        return nullptr;
    }

    ktBlockAllocator* allocator = &m_world->m_blockAllocator;
    void* memory = allocator->Allocate(sizeof(ktFixture));
    ktFixture* fixture = new (memory) ktFixture;
    fixture->Create(allocator, this, def);

    if (m_flags & e_activeFlag)
    {
        fixture->CreateProxies(&m_world->m_contactManager.m_broadPhase, m_xf);
    }

    fixture->m_next = m_fixtureList;
    m_fixtureList = fixture;
    ++m_fixtureCount;

    fixture->m_body = this;

    // A massless fixture cannot change the mass properties.
    if (fixture->m_density > 0.0f)
    {
        ResetMassData();
    }

    // The next step must look for the new fixture's pairs before it collides anything.
    m_world->m_flags |= ktWorld::e_newFixture;

    return fixture;
}

ktFixture* ktBody::CreateFixture(const ktShape* shape, float density)
{
    ktFixtureDef def;
    def.shape = shape;
    def.density = density;
    return CreateFixture(&def);
}

void ktBody::DestroyFixture(ktFixture* fixture)
{
    ktAssert(fixture->m_body == this, "a fixture is destroyed through the body it belongs to");
    if (IsWorldLocked())
    {
        return;
    }

    ktFixture** node = &m_fixtureList;
    while (*node != nullptr)
    {
        if (*node == fixture)
        {
            *node = fixture->m_next;
            break;
        }
        node = &(*node)->m_next;
    }

    // Take the next edge before destroying: destruction unlinks the current one.
    ktContactEdge* edge = m_contactList;
    while (edge)
    {
        ktContact* contact = edge->contact;
        edge = edge->next;
        if (contact->GetFixtureA() == fixture || contact->GetFixtureB() == fixture)
        {
            m_world->m_contactManager.Destroy(contact);
        }
    }

    ktBlockAllocator* allocator = &m_world->m_blockAllocator;
    if (m_flags & e_activeFlag)
    {
        fixture->DestroyProxies(&m_world->m_contactManager.m_broadPhase);
    }
    fixture->Destroy(allocator);
    fixture->m_body = nullptr;
    fixture->m_next = nullptr;
    fixture->~ktFixture();
    allocator->Free(fixture, sizeof(ktFixture));

    --m_fixtureCount;

    ResetMassData();
}

// ------------------------------------------------------------------------------------------ mass

void ktBody::ResetMassData()
{
    m_mass = 0.0f;
    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;
    m_sweep.localCenter.SetZero();

    // Static and kinematic bodies have no mass; their centre is the origin.
    if (m_type == kt_staticBody || m_type == kt_kinematicBody)
    {
        m_sweep.c0 = m_xf.p;
        m_sweep.c = m_xf.p;
        m_sweep.a0 = m_sweep.a;
        return;
    }

    // Accumulate mass over all fixtures; each shape's inertia is about the body origin.
    ktVec2 localCenter = ktVec2_zero;
    float inertia = 0.0f;
    for (ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        if (f->m_density == 0.0f)
        {
            continue;
        }
        ktMassData massData;
        f->GetMassData(&massData);
        m_mass += massData.mass;
        localCenter += massData.mass * massData.center;
        inertia += massData.I;
    }

    if (m_mass > 0.0f)
    {
        m_invMass = 1.0f / m_mass;
        localCenter *= m_invMass;
    }
    else
    {
        // A dynamic body always has mass, so that forces and gravity act on it like on a point.
        m_mass = 1.0f;
        m_invMass = 1.0f;
    }

    SetCentralInertia(inertia, localCenter);
    MoveCenter(localCenter);
}

void ktBody::SetMassData(const ktMassData* massData)
{
    if (IsWorldLocked() || m_type != kt_dynamicBody)
    {
        return;
    }

    m_invMass = 0.0f;
    m_I = 0.0f;
    m_invI = 0.0f;

    m_mass = massData->mass;
    if (m_mass <= 0.0f)
    {
        m_mass = 1.0f;
    }
    m_invMass = 1.0f / m_mass;

    SetCentralInertia(massData->I, massData->center);
    MoveCenter(massData->center);
}

void ktBody::SetCentralInertia(float originInertia, const ktVec2& localCenter)
{
    m_I = 0.0f;
    m_invI = 0.0f;
    if (originInertia > 0.0f && (m_flags & e_fixedRotationFlag) == 0)
    {
        // Shift the inertia from the body origin to the centre of mass (parallel axis theorem).
        m_I = originInertia - m_mass * ktDot(localCenter, localCenter);
        // Far from the origin the float subtraction can cancel the whole central inertia (a
        // small circle 1,000 units out leaves a negative remainder). An infinite or negative
        // inverse would fill the solver with NaN; such a body does not rotate instead.
        if (m_I > 0.0f)
        {
            m_invI = 1.0f / m_I;
        }
        else
        {
            m_I = 0.0f;
        }
    }
}

void ktBody::MoveCenter(const ktVec2& localCenter)
{
    ktVec2 oldCenter = m_sweep.c;
    m_sweep.localCenter = localCenter;
    m_sweep.c = ktMul(m_xf, m_sweep.localCenter);
    m_sweep.c0 = m_sweep.c;

    // The velocity is that of the centre of mass; correct it so the origin keeps its velocity.
    m_linearVelocity += ktCross(m_angularVelocity, m_sweep.c - oldCenter);
}

void ktBody::SetFixedRotation(bool flag)
{
    if (flag)
    {
        m_flags |= e_fixedRotationFlag;
    }
    else
    {
        m_flags &= ~e_fixedRotationFlag;
    }
    ResetMassData();
}

// ------------------------------------------------------------------ type, transform and activity

void ktBody::DestroyContacts()
{
    ktContactEdge* edge = m_contactList;
    while (edge)
    {
        ktContactEdge* current = edge;
        edge = edge->next;
        m_world->m_contactManager.Destroy(current->contact);
    }
    m_contactList = nullptr;
}

void ktBody::SetType(ktBodyType type)
{
    if (IsWorldLocked() || m_type == type)
    {
        return;
    }

    m_type = type;
    ResetMassData();

    if (m_type == kt_staticBody)
    {
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_sweep.a0 = m_sweep.a;
        m_sweep.c0 = m_sweep.c;
        SynchronizeFixtures();
    }

    SetAwake(true);

    m_force.SetZero();
    m_torque = 0.0f;

    // The new kind may allow or forbid other pairs: drop every contact and let the next pair
    // search re-create what is allowed.
    DestroyContacts();

    ktBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        for (int i = 0; i < f->m_proxyCount; ++i)
        {
            broadPhase->TouchProxy(f->m_proxies[i].proxyId);
        }
    }
}

void ktBody::SetTransform(const ktVec2& position, float angle)
{
    if (IsWorldLocked())
    {
        return;
    }

    m_xf.q.Set(angle);
    m_xf.p = position;

    m_sweep.c = ktMul(m_xf, m_sweep.localCenter);
    m_sweep.a = angle;

    m_sweep.c0 = m_sweep.c;
    m_sweep.a0 = angle;

    ktBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        f->Synchronize(broadPhase, m_xf, m_xf);
    }

    // Contacts at the new place exist before the next step.
    m_world->m_contactManager.FindNewContacts();
}

void ktBody::SetActive(bool flag)
{
    // Refused while locked, as creation and destruction are: it frees contacts that the step may
    // be walking (the island being reported, the continuous pass's candidates).
    ktAssert(!IsWorldLocked(), "SetActive is not called from inside a step");
    if (IsWorldLocked() || flag == IsActive())
    {
        return;
    }

    ktBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    if (flag)
    {
        m_flags |= e_activeFlag;

        // Contacts appear at the next pair search.
        for (ktFixture* f = m_fixtureList; f; f = f->m_next)
        {
            f->CreateProxies(broadPhase, m_xf);
        }
    }
    else
    {
        m_flags &= ~e_activeFlag;

        for (ktFixture* f = m_fixtureList; f; f = f->m_next)
        {
            f->DestroyProxies(broadPhase);
        }

        DestroyContacts();
    }
}

// ----------------------------------------------------------------------------- proxies and veto

void ktBody::SynchronizeFixtures()
{
    MoveFixtureProxies(ComputeFixtureBoxes());
}

ktVec2 ktBody::ComputeFixtureBoxes()
{
    ktTransform xf1;
    xf1.q.Set(m_sweep.a0);
    xf1.p = m_sweep.c0 - ktMul(xf1.q, m_sweep.localCenter);

    for (ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        f->ComputeSweptBoxes(xf1, m_xf);
    }
    return m_xf.p - xf1.p;
}

void ktBody::MoveFixtureProxies(const ktVec2& displacement)
{
    ktBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        f->MoveProxies(broadPhase, displacement);
    }
}

bool ktBody::LeftFatBoxes() const
{
    const ktBroadPhase* broadPhase = &m_world->m_contactManager.m_broadPhase;
    for (const ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        for (int i = 0; i < f->m_proxyCount; ++i)
        {
            if (broadPhase->GetFatAABB(f->m_proxies[i].proxyId).Contains(f->m_proxies[i].aabb) ==
                false)
            {
                return true;
            }
        }
    }
    return false;
}

bool ktBody::ShouldCollide(const ktBody* other) const
{
    // At least one body must be able to respond.
    if (m_type != kt_dynamicBody && other->m_type != kt_dynamicBody)
    {
        return false;
    }

    for (const ktJointEdge* edge = m_jointList; edge; edge = edge->next)
    {
        if (edge->other == other && edge->joint->m_collideConnected == false)
        {
            return false;
        }
    }

    return true;
}

// ------------------------------------------------------------------------------------------ dump

void ktBody::Dump()
{
    int bodyIndex = m_islandIndex;

    ktLog("{\n");
    ktLog("  ktBodyDef bd;\n");
    ktLog("  bd.type = ktBodyType(%d);\n", m_type);
    ktLog("  bd.position.Set(%.15lef, %.15lef);\n", m_xf.p.x, m_xf.p.y);
    ktLog("  bd.angle = %.15lef;\n", m_sweep.a);
    // A definition holds the velocity of the body origin; m_linearVelocity is the centre's.
    ktVec2 originVelocity = GetLinearVelocityFromWorldPoint(m_xf.p);
    ktLog("  bd.linearVelocity.Set(%.15lef, %.15lef);\n", originVelocity.x, originVelocity.y);
    ktLog("  bd.angularVelocity = %.15lef;\n", m_angularVelocity);
    ktLog("  bd.linearDamping = %.15lef;\n", m_linearDamping);
    ktLog("  bd.angularDamping = %.15lef;\n", m_angularDamping);
    // The flag bits themselves are printed; read back as code they are true or false.
    ktLog("  bd.allowSleep = bool(%d);\n", m_flags & e_autoSleepFlag);
    ktLog("  bd.awake = bool(%d);\n", m_flags & e_awakeFlag);
    ktLog("  bd.fixedRotation = bool(%d);\n", m_flags & e_fixedRotationFlag);
    ktLog("  bd.bullet = bool(%d);\n", m_flags & e_bulletFlag);
    ktLog("  bd.active = bool(%d);\n", m_flags & e_activeFlag);
    ktLog("  bd.gravityScale = %.15lef;\n", m_gravityScale);
    ktLog("  bodies[%d] = m_world->CreateBody(&bd);\n", m_islandIndex);
    ktLog("\n");
    for (ktFixture* f = m_fixtureList; f; f = f->m_next)
    {
        ktLog("  {\n");
        f->Dump(bodyIndex);
        ktLog("  }\n");
    }
    ktLog("}\n");
}
