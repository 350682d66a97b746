// Sections: life cycle - proxies - filtering and sensors - dump.
#include "ktFixture.h"

#include "../collision/ktBroadPhase.h"
#include "../collision/shapes/ktChainShape.h"
#include "../collision/shapes/ktCircleShape.h"
#include "../collision/shapes/ktEdgeShape.h"
#include "../collision/shapes/ktPolygonShape.h"
#include "../foundation/ktBlockAllocator.h"
#include "contacts/ktContact.h"
#include "ktWorld.h"

// ------------------------------------------------------------------------------------ life cycle

ktFixture::ktFixture()
{
    // The filter needs no line here: its own constructor gives category 0x0001, mask 0xFFFF and
    // group 0.
    m_density = 0.0f;
    m_next = nullptr;
    m_body = nullptr;
    m_shape = nullptr;
    m_friction = 0.0f;
    m_restitution = 0.0f;
    m_proxies = nullptr;
    m_proxyCount = 0;
    m_isSensor = false;
    m_userData = nullptr;
}

void ktFixture::Create(ktBlockAllocator* allocator, ktBody* body, const ktFixtureDef* def)
{
    m_userData = def->userData;
    m_friction = def->friction;
    m_restitution = def->restitution;

    m_body = body;
    m_next = nullptr;

    m_filter = def->filter;

    m_isSensor = def->isSensor;

    // The clone lives in this allocator's memory, so Destroy has to be given the same allocator.
    // It is made before the proxy array because the array is sized from its child count.
    m_shape = def->shape->Clone(allocator);

    int childCount = m_shape->GetChildCount();
    m_proxies =
        static_cast<ktFixtureProxy*>(allocator->Allocate(childCount * sizeof(ktFixtureProxy)));
    // No constructor runs on the cast block, so each record is marked as unregistered by hand. The
    // box and child index stay unset until CreateProxies.
    for (int i = 0; i < childCount; ++i)
    {
        m_proxies[i].fixture = nullptr;
        m_proxies[i].proxyId = ktBroadPhase::e_nullProxy;
    }
    // This counts live proxies, not the array's length. While it is 0, the loops over the proxies
    // do nothing, even though the array is already allocated.
    m_proxyCount = 0;

    m_density = def->density;
}

namespace
{

// Runs a shape's destructor and returns its block with the size of its concrete class.
template <typename Shape> void ktFreeShape(ktShape* shape, ktBlockAllocator* allocator)
{
    // The destructor still needs the object's memory, so it runs before the block is returned.
    // Nothing checks the cast: Shape must be the class that GetType reports.
    static_cast<Shape*>(shape)->~Shape();
    allocator->Free(shape, sizeof(Shape));
}

} // namespace

// Undoes Create and needs a fixture that still has its shape. The shape goes last because its
// child count gives the size of the proxy block.
void ktFixture::Destroy(ktBlockAllocator* allocator)
{
    // m_proxyCount can't serve here, as DestroyProxies has already set it to 0. For a shape with 3
    // children, the block to return is still 3 records long.
    int childCount = m_shape->GetChildCount();
    allocator->Free(m_proxies, childCount * sizeof(ktFixtureProxy));
    m_proxies = nullptr;

    switch (m_shape->GetType())
    {
    case ktShape::e_circle:
        ktFreeShape<ktCircleShape>(m_shape, allocator);
        break;
    case ktShape::e_edge:
        ktFreeShape<ktEdgeShape>(m_shape, allocator);
        break;
    case ktShape::e_polygon:
        ktFreeShape<ktPolygonShape>(m_shape, allocator);
        break;
    case ktShape::e_chain:
        // The chain's destructor frees its own vertex array.
        ktFreeShape<ktChainShape>(m_shape, allocator);
        break;
    default:
        break;
    }

    m_shape = nullptr;
}

// --------------------------------------------------------------------------------------- proxies

void ktFixture::CreateProxies(ktBroadPhase* broadPhase, const ktTransform& xf)
{
    // Call this only while the count is 0: the loop overwrites every proxy id, and an id still
    // registered could then no longer be destroyed.
    m_proxyCount = m_shape->GetChildCount();

    for (int i = 0; i < m_proxyCount; ++i)
    {
        ktFixtureProxy* proxy = m_proxies + i;
        m_shape->ComputeAABB(&proxy->aabb, xf, i);
        // The broad-phase receives the record's address, so the array must stay in place while
        // proxies are live. Create allocates it once and only Destroy releases it.
        proxy->proxyId = broadPhase->CreateProxy(proxy->aabb, proxy);
        proxy->fixture = this;
        proxy->childIndex = i;
    }
}

void ktFixture::DestroyProxies(ktBroadPhase* broadPhase)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        ktFixtureProxy* proxy = m_proxies + i;
        broadPhase->DestroyProxy(proxy->proxyId);
        proxy->proxyId = ktBroadPhase::e_nullProxy;
    }
    // With the count at 0, a second call does nothing, and CreateProxies may register the same
    // records again.
    m_proxyCount = 0;
}

// The boxes are computed first because MoveProxies reads them from the records. A move of the
// origin from (1, 2) to (4, 2) gives the displacement (3, 0); a pure rotation gives (0, 0), and
// only the boxes reflect it.
void ktFixture::Synchronize(ktBroadPhase* broadPhase, const ktTransform& xf1,
                            const ktTransform& xf2)
{
    ComputeSweptBoxes(xf1, xf2);
    MoveProxies(broadPhase, xf2.p - xf1.p);
}

void ktFixture::ComputeSweptBoxes(const ktTransform& xf1, const ktTransform& xf2)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        ktFixtureProxy* proxy = m_proxies + i;

        // The box must cover the whole motion of the step, not only its end.
        m_shape->ComputeSweptAABB(&proxy->aabb, xf1, xf2, proxy->childIndex);
    }
}

void ktFixture::MoveProxies(ktBroadPhase* broadPhase, const ktVec2& displacement)
{
    for (int i = 0; i < m_proxyCount; ++i)
    {
        broadPhase->MoveProxy(m_proxies[i].proxyId, m_proxies[i].aabb, displacement);
    }
}

// ------------------------------------------------------------------------ filtering and sensors

void ktFixture::SetFilterData(const ktFilter& filter)
{
    m_filter = filter;
    Refilter();
}

// Two passes are needed. If the mask narrows from 0xFFFF to 0x0002, a contact with a category
// 0x0001 fixture exists and has to be flagged. If it widens back, there may be no contact to flag,
// so the proxies are touched to bring the pair up again.
void ktFixture::Refilter()
{
    // Before Create there is no body, hence nothing to re-examine. A filter set that early is
    // replaced by the definition's.
    if (m_body == nullptr)
    {
        return;
    }

    // Existing contacts go through the filters again at the next Collide.
    for (ktContactEdge* edge = m_body->GetContactList(); edge; edge = edge->next)
    {
        ktContact* contact = edge->contact;
        // The list belongs to the body and also holds contacts of its other fixtures. This fixture
        // can be on either side of a contact.
        if (contact->GetFixtureA() == this || contact->GetFixtureB() == this)
        {
            contact->FlagForFiltering();
        }
    }

    ktWorld* world = m_body->GetWorld();
    if (world == nullptr)
    {
        return;
    }

    // New pairs the filter now allows are found at the next pair search.
    ktBroadPhase* broadPhase = &world->m_contactManager.m_broadPhase;
    for (int i = 0; i < m_proxyCount; ++i)
    {
        broadPhase->TouchProxy(m_proxies[i].proxyId);
    }
}

void ktFixture::SetSensor(bool sensor)
{
    // Setting the value it already has leaves a sleeping body asleep.
    if (sensor != m_isSensor)
    {
        m_body->SetAwake(true);
        m_isSensor = sensor;
    }
}

// ------------------------------------------------------------------------------------------ dump

namespace
{

void ktDumpVertices(const ktVec2* vertices, int count)
{
    for (int i = 0; i < count; ++i)
    {
        // The format is %.15le followed by a literal f, so 0.5 is written as
        // 5.000000000000000e-01f, a valid float literal with more digits than a float needs to be
        // read back exactly.
        ktLog("    vs[%d].Set(%.15lef, %.15lef);\n", i, vertices[i].x, vertices[i].y);
    }
}

// Each case writes a local variable named shape, which the fd.shape line written by Dump then
// refers to.
void ktDumpShape(const ktShape* shape)
{
    switch (shape->GetType())
    {
    case ktShape::e_circle:
    {
        const ktCircleShape* s = static_cast<const ktCircleShape*>(shape);
        ktLog("    ktCircleShape shape;\n");
        ktLog("    shape.m_radius = %.15lef;\n", s->m_radius);
        ktLog("    shape.m_p.Set(%.15lef, %.15lef);\n", s->m_p.x, s->m_p.y);
        break;
    }
    case ktShape::e_edge:
    {
        const ktEdgeShape* s = static_cast<const ktEdgeShape*>(shape);
        ktLog("    ktEdgeShape shape;\n");
        ktLog("    shape.m_radius = %.15lef;\n", s->m_radius);
        ktLog("    shape.m_vertex0.Set(%.15lef, %.15lef);\n", s->m_vertex0.x, s->m_vertex0.y);
        ktLog("    shape.m_vertex1.Set(%.15lef, %.15lef);\n", s->m_vertex1.x, s->m_vertex1.y);
        ktLog("    shape.m_vertex2.Set(%.15lef, %.15lef);\n", s->m_vertex2.x, s->m_vertex2.y);
        ktLog("    shape.m_vertex3.Set(%.15lef, %.15lef);\n", s->m_vertex3.x, s->m_vertex3.y);
        ktLog("    shape.m_hasVertex0 = bool(%d);\n", s->m_hasVertex0);
        ktLog("    shape.m_hasVertex3 = bool(%d);\n", s->m_hasVertex3);
        break;
    }
    case ktShape::e_polygon:
    {
        const ktPolygonShape* s = static_cast<const ktPolygonShape*>(shape);
        ktLog("    ktPolygonShape shape;\n");
        // The written array has the maximum size, but only the first m_count entries are filled. A
        // box fills vs[0] to vs[3] and passes 4 to Set.
        ktLog("    ktVec2 vs[%d];\n", kt_maxPolygonVertices);
        ktDumpVertices(s->m_vertices, s->m_count);
        ktLog("    shape.Set(vs, %d);\n", s->m_count);
        break;
    }
    case ktShape::e_chain:
    {
        const ktChainShape* s = static_cast<const ktChainShape*>(shape);
        ktLog("    ktChainShape shape;\n");
        ktLog("    ktVec2 vs[%d];\n", s->m_count);
        ktDumpVertices(s->m_vertices, s->m_count);
        ktLog("    shape.CreateChain(vs, %d);\n", s->m_count);
        // The neighbour vertices are not arguments of CreateChain, so they are written as separate
        // assignments after it.
        ktLog("    shape.m_prevVertex.Set(%.15lef, %.15lef);\n", s->m_prevVertex.x,
              s->m_prevVertex.y);
        ktLog("    shape.m_nextVertex.Set(%.15lef, %.15lef);\n", s->m_nextVertex.x,
              s->m_nextVertex.y);
        ktLog("    shape.m_hasPrevVertex = bool(%d);\n", s->m_hasPrevVertex);
        ktLog("    shape.m_hasNextVertex = bool(%d);\n", s->m_hasNextVertex);
        break;
    }
    default:
        return;
    }
}

} // namespace

// The written code reuses the names fd, shape and vs for each fixture, so each one needs a scope
// of its own, with bodies visible from it. The user pointer is not written.
void ktFixture::Dump(int bodyIndex)
{
    ktLog("    ktFixtureDef fd;\n");
    ktLog("    fd.friction = %.15lef;\n", m_friction);
    ktLog("    fd.restitution = %.15lef;\n", m_restitution);
    ktLog("    fd.density = %.15lef;\n", m_density);
    ktLog("    fd.isSensor = bool(%d);\n", m_isSensor);
    // The 16-bit fields are promoted to int when passed, so %d prints a mask of 0xFFFF as 65535
    // and a group of -1 as -1.
    ktLog("    fd.filter.categoryBits = uint16(%d);\n", m_filter.categoryBits);
    ktLog("    fd.filter.maskBits = uint16(%d);\n", m_filter.maskBits);
    ktLog("    fd.filter.groupIndex = int16(%d);\n", m_filter.groupIndex);

    ktDumpShape(m_shape);

    ktLog("\n");
    ktLog("    fd.shape = &shape;\n");
    ktLog("\n");
    ktLog("    bodies[%d]->CreateFixture(&fd);\n", bodyIndex);
}
