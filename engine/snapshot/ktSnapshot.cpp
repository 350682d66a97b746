// Sections: layout - saving - restoring - the tree's checks - structure - entry points.
//
// Every list is written oldest first. Restoring then creates or matches the objects in stream
// order, and because every list of the engine grows at its head and keeps its order when an
// entry leaves, pushing each restored object at the head of its lists rebuilds them all in their
// original order: the world's bodies, joints and contacts, each body's fixtures, joint edges and
// contact edges, and the continuous pass's candidate list.
//
// Restoring reads the snapshot twice: first into a private scratch world, where every count,
// index and value is checked and any refusal costs nothing, then into the caller's world, which
// the first pass has shown cannot fail.
#include "ktSnapshot.h"

#include "ktSnapshotFields.h"
#include "ktSnapshotReader.h"
#include "ktSnapshotUserData.h"
#include "ktSnapshotWriter.h"

#include <cstring>

namespace
{

// ---------------------------------------------------------------------------------------- layout

typedef ktSnapshotFields Fields;

// Save writes these four bytes first, and ReadHeader compares them before it looks at the version,
// so a foreign file is reported as such and not as a wrong version.
const uint8_t k_magic[4] = {'K', 'T', 'S', 'N'};

// Lower bounds of the encoded records, for the count checks: no count may promise more records
// than the bytes left could hold, so the input's size bounds every allocation and loop.
constexpr size_t k_minBody = 64;
// A bound must not exceed the smallest record its section can write, or valid snapshots would be
// refused. With 80 bytes left, for example, at most 5 fixtures of 16 bytes can follow. A change to
// the record layout has to be checked against these numbers.
constexpr size_t k_minFixture = 16;
constexpr size_t k_minJoint = 16;
constexpr size_t k_minContact = 24;
constexpr size_t k_minTreeNode = 8;
constexpr size_t k_minVertex = 8;

const char* ShapeName(int type)
{
    static const char* const names[] = {"circle", "edge", "polygon", "chain"};
    // The names follow the order of the shape type values, and the range test keeps any other
    // value from indexing past the table.
    return 0 <= type && type < ktShape::e_typeCount ? names[type] : "unknown shape";
}

// The bodies and joints of a world, oldest first.
std::vector<ktBody*> OldestBodies(ktWorld* world)
{
    // The engine's list runs newest first, so the vector is filled from its back: with three
    // bodies the list head lands in slot 2 and the oldest in slot 0. This needs GetBodyCount to
    // equal the length of the list, as the index is not checked.
    std::vector<ktBody*> bodies(static_cast<size_t>(world->GetBodyCount()));
    size_t i = bodies.size();
    for (ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        bodies[--i] = b;
    }
    return bodies;
}

std::vector<ktJoint*> OldestJoints(ktWorld* world)
{
    // Filled back to front like OldestBodies. A joint's slot here is its index in the stream, by
    // which gears name the joints they couple.
    std::vector<ktJoint*> joints(static_cast<size_t>(world->GetJointCount()));
    size_t i = joints.size();
    for (ktJoint* j = world->GetJointList(); j; j = j->GetNext())
    {
        joints[--i] = j;
    }
    return joints;
}

// A body's fixtures, oldest first, into `fixtures` (cleared first).
void OldestFixtures(ktBody* body, std::vector<ktFixture*>* fixtures)
{
    // assign resizes the caller's vector and can reuse its storage from body to body. As above,
    // the stored count and the list's length must agree.
    fixtures->assign(static_cast<size_t>(body->m_fixtureCount), nullptr);
    size_t i = fixtures->size();
    for (ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        (*fixtures)[--i] = f;
    }
}

// ---------------------------------------------------------------------------------------- saving

void SaveBodies(const std::vector<ktBody*>& bodies, ktSnapshotWriter& out,
                ktSnapshotUserData* userData, std::vector<int>* fixtureOfProxy)
{
    std::vector<ktFixture*> fixtures;
    // Fixtures are numbered through all the bodies, not per body: if body 0 has two, the first
    // fixture of body 1 is number 2. Restorer counts the same way with m_nextFixture, and contacts
    // refer to fixtures by this number.
    int fixtureIndex = 0;
    out.Count(static_cast<int>(bodies.size()));
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        ktBody* b = bodies[i];
        // The stream index is parked in the body so that SaveJoints can write its bodies as
        // numbers without a search. Bodies must therefore be saved before joints, and saving
        // overwrites this field of the caller's world.
        b->m_islandIndex = static_cast<int>(i);
        Fields::Body(out, *b);
        // Without an encoder a zero is written, so the record has the same layout either way.
        out.U64(userData ? userData->EncodeBody(b) : 0u);

        OldestFixtures(b, &fixtures);
        out.Count(static_cast<int>(fixtures.size()));
        for (ktFixture* f : fixtures)
        {
            ktShape* shape = f->m_shape;
            out.U8(static_cast<uint32_t>(shape->m_type));
            // The vertex count goes ahead of the shape's own fields because the reader has to size
            // the shape before it can read vertices into it. Circles and edges have no such count
            // and write none.
            if (shape->m_type == ktShape::e_polygon)
            {
                out.U8(static_cast<uint32_t>(static_cast<ktPolygonShape*>(shape)->m_count));
            }
            else if (shape->m_type == ktShape::e_chain)
            {
                out.Count(static_cast<ktChainShape*>(shape)->m_count);
            }
            Fields::Shape(out, *shape);
            Fields::Fixture(out, *f);
            out.U64(userData ? userData->EncodeFixture(f) : 0u);

            out.I32(f->m_proxyCount);
            for (int c = 0; c < f->m_proxyCount; ++c)
            {
                // Only the box and the id are stored; the fixture pointer and child index follow
                // from the record's place. The id also fills fixtureOfProxy, the map from proxy to
                // fixture number that SaveContacts uses.
                ktFixtureProxy& proxy = f->m_proxies[c];
                Fields::F(out, proxy.aabb);
                out.I32(proxy.proxyId);
                (*fixtureOfProxy)[static_cast<size_t>(proxy.proxyId)] = fixtureIndex;
            }
            ++fixtureIndex;
        }
    }
}

void SaveJoints(ktWorld* world, ktSnapshotWriter& out, ktSnapshotUserData* userData)
{
    std::vector<ktJoint*> joints = OldestJoints(world);
    out.Count(static_cast<int>(joints.size()));
    for (size_t i = 0; i < joints.size(); ++i)
    {
        ktJoint* j = joints[i];
        // Joints are numbered as they are written. A gear comes after the joints it couples, so by
        // the time its record is reached their m_index values are already those of this stream.
        j->m_index = static_cast<int>(i);
        out.U8(static_cast<uint32_t>(j->m_type));
        out.I32(j->m_bodyA->m_islandIndex);
        out.I32(j->m_bodyB->m_islandIndex);
        out.Field(j->m_collideConnected);
        out.U64(userData ? userData->EncodeJoint(j) : 0u);
        if (j->m_type == e_gearJoint)
        {
            out.I32(Fields::GearJoint1(*j)->m_index);
            out.I32(Fields::GearJoint2(*j)->m_index);
        }
        Fields::Joint(out, *j);
    }
}

void SaveContacts(ktWorld* world, ktSnapshotWriter& out, const std::vector<int>& fixtureOfProxy)
{
    ktContactManager& manager = Fields::Contacts(*world);
    out.Count(manager.m_contactCount);
    // The contact list is linked both ways, so the oldest-first order needs no vector: walk to the
    // tail, then back along m_prev. An empty list leaves tail null and writes only the count.
    ktContact* tail = manager.m_contactList;
    while (tail && tail->m_next)
    {
        tail = tail->m_next;
    }
    for (ktContact* c = tail; c; c = c->m_prev)
    {
        // A contact exists only between live proxies, so the proxy ids name the fixtures.
        out.I32(fixtureOfProxy[static_cast<size_t>(c->m_fixtureA->m_proxies[c->m_indexA].proxyId)]);
        out.I32(c->m_indexA);
        out.I32(fixtureOfProxy[static_cast<size_t>(c->m_fixtureB->m_proxies[c->m_indexB].proxyId)]);
        out.I32(c->m_indexB);
        // A contact that is no continuous-pass candidate has no such state of its own. The reset
        // state is passed along for it, and Restorer::Contact checks on reading that it is still
        // the reset state.
        ktContactTOI idle = ktContactTOI::Reset();
        Fields::Contact(out, *c, idle);
    }
}

void SaveBroadPhase(ktWorld* world, ktSnapshotWriter& out)
{
    ktBroadPhase& bp = Fields::BroadPhase(*world);
    ktDynamicTree& tree = Fields::Tree(*world);
    out.I32(Fields::ProxyCount(bp));
    out.Count(Fields::TreeCapacity(tree));
    out.I32(Fields::TreeNodeCount(tree));
    out.I32(Fields::TreeRoot(tree));
    out.I32(Fields::TreeFreeList(tree));
    // The whole pool is written, free nodes included, at unchanged indices. Proxy ids are node
    // indices, so compacting the pool would break them, and the order of the free list decides
    // which ids the next proxies receive.
    for (int i = 0; i < Fields::TreeCapacity(tree); ++i)
    {
        ktTreeNode node = Fields::TreeNodeAt(tree, i);
        Fields::TreeNode(out, node);
    }
    // Buffered entries are written as they are, including any that hold e_nullProxy; Moves accepts
    // that value when reading.
    out.Count(Fields::MoveCount(bp));
    for (int i = 0; i < Fields::MoveCount(bp); ++i)
    {
        out.I32(Fields::MoveBuffer(bp)[i]);
    }
}

// ------------------------------------------------------------------------------------- restoring

/// One pass of restoring: into an empty world (creating) or into a world of the snapshot's
/// structure (rolling back, with the objects given oldest first). Stops at the first refusal,
/// whose message the reader keeps.
class Restorer
{
public:
    Restorer(ktWorld* world, ktSnapshotReader* in, ktSnapshotUserData* userData, bool rollback)
        : m_world(world), m_in(*in), m_userData(userData), m_rollback(rollback)
    {
        // Rolling back fills the three vectors up front, in the order in which the creating mode
        // appends to them. An index from the stream thus means the same object in both modes.
        if (rollback)
        {
            m_bodies = OldestBodies(world);
            m_joints = OldestJoints(world);
            std::vector<ktFixture*> fixtures;
            for (ktBody* b : m_bodies)
            {
                OldestFixtures(b, &fixtures);
                m_fixtures.insert(m_fixtures.end(), fixtures.begin(), fixtures.end());
            }
        }
    }

    bool Run();

private:
    bool Bodies();
    bool Fixture(ktBody* body, int index);
    bool Joints();
    bool Joint(int index);
    bool Contacts();
    bool Contact(int index);
    bool BroadPhase();
    bool Moves();

    /// The snapshot's shape, built for a new fixture to clone: a member, or `chain` with room for
    /// `count` vertices.
    ktShape* MakeShape(int type, int count, ktChainShape* chain);

    ktJoint* CreateJoint(int type, ktBody* bodyA, ktBody* bodyB, ktJoint* joint1, ktJoint* joint2);

    /// Destroys every contact without telling anyone: rolling back rebuilds them.
    void DropContacts();

    ktWorld* m_world;
    ktSnapshotReader& m_in;
    ktSnapshotUserData* m_userData;
    bool m_rollback;

    std::vector<ktBody*> m_bodies;
    std::vector<ktFixture*> m_fixtures;
    std::vector<ktJoint*> m_joints;
    int m_nextFixture = 0;

    ktCircleShape m_circle;
    ktEdgeShape m_edge;
    ktPolygonShape m_polygon;
};

bool Restorer::Run()
{
    // Old contacts go before any body or fixture is overwritten, since the snapshot brings its own
    // set. A world being loaded into is empty and has none to drop.
    if (m_rollback)
    {
        DropContacts();
    }

    m_in.SetSection("world settings", -1);
    Fields::World(m_in, *m_world);
    // Creating fixtures raises the new-fixture flag: the snapshot's flags are put back last.
    int flags = Fields::WorldFlags(*m_world);

    // The order is that of Save and also one of dependency: joints need m_bodies, contacts need
    // the fixtures and their proxy counts, the broad-phase needs the proxy ids, and the moves need
    // the finished tree. The first section to fail ends the pass.
    if (!m_in.Ok() || !Bodies() || !Joints() || !Contacts() || !BroadPhase() || !Moves())
    {
        return false;
    }
    // Leftover bytes mean that the counts and the payload disagree, so they are refused even
    // though the records themselves were read without error.
    if (m_in.GetRemaining() != 0)
    {
        m_in.Fail("%zu bytes after the last record", m_in.GetRemaining());
        return false;
    }
    Fields::WorldFlags(*m_world) = flags;
    Fields::ClearStepState(*m_world);
    return true;
}

void Restorer::DropContacts()
{
    ktContactManager& manager = Fields::Contacts(*m_world);
    ktContact* c = manager.m_contactList;
    while (c)
    {
        // The link is read before the contact that holds it is destroyed.
        ktContact* next = c->m_next;
        ktContact::Destroy(c, Fields::Allocator(*m_world));
        c = next;
    }
    // The lists are emptied in one go instead of unlinking contact by contact. Contact then
    // inserts the snapshot's contacts into them from nothing, which is what reproduces the saved
    // order.
    manager.m_contactList = nullptr;
    manager.m_toiList = nullptr;
    manager.m_contactCount = 0;
    manager.m_circlePairCount = 0;
    for (ktBody* b : m_bodies)
    {
        // The bodies' contact edges went with the contacts, so a head left in place would lead
        // into released memory.
        b->m_contactList = nullptr;
    }
}

bool Restorer::Bodies()
{
    m_in.SetSection("bodies", -1);
    int count = m_in.Count(k_minBody, "bodies");
    // Check has already compared the structures before a rollback, so this guards the indexing of
    // m_bodies below. After a failure the loop does not start, because it tests Ok before each
    // record.
    if (m_rollback && count != static_cast<int>(m_bodies.size()))
    {
        m_in.Fail("%d bodies, the world has %zu", count, m_bodies.size());
    }
    for (int i = 0; i < count && m_in.Ok(); ++i)
    {
        m_in.SetSection("body", i);
        ktBody* b;
        if (m_rollback)
        {
            b = m_bodies[static_cast<size_t>(i)];
        }
        else
        {
            // Inactive until its fixtures exist: the broad-phase is restored as a whole later.
            ktBodyDef def;
            def.active = false;
            b = m_world->CreateBody(&def);
            // SameStructure reads this index back from the scratch world to find the matching body
            // in the caller's world.
            b->m_islandIndex = i;
            m_bodies.push_back(b);
        }
        Fields::Body(m_in, *b);
        uint64_t userData = m_in.U64();
        // The value is read whether or not there is a decoder, to keep the stream in step. Without
        // one it is dropped, and a body being rolled back keeps the user data it has.
        if (m_userData)
        {
            b->m_userData = m_userData->DecodeBody(userData, b);
        }

        int fixtureCount = m_in.Count(k_minFixture, "fixtures");
        if (m_rollback && fixtureCount != b->m_fixtureCount)
        {
            m_in.Fail("%d fixtures, the body has %d", fixtureCount, b->m_fixtureCount);
        }
        for (int k = 0; k < fixtureCount && m_in.Ok(); ++k)
        {
            if (!Fixture(b, m_nextFixture++))
            {
                return false;
            }
        }
    }
    return m_in.Ok();
}

ktShape* Restorer::MakeShape(int type, int count, ktChainShape* chain)
{
    // The returned shape is only a template: Fixture reads the snapshot's fields into it and
    // CreateFixture clones it. Because the members are reused, it is good only until the next
    // call. A chain lives with the caller, since its vertex buffer is sized per fixture.
    switch (type)
    {
    case ktShape::e_circle:
        return &m_circle;
    case ktShape::e_edge:
        return &m_edge;
    case ktShape::e_polygon:
        // The count has to be in place before Fields::Shape reads the vertices.
        m_polygon.m_count = count;
        return &m_polygon;
    default:
        break;
    }
    // The vertices are read into place; creating the chain would weld the placeholders.
    chain->m_vertices = static_cast<ktVec2*>(ktAlloc(count * static_cast<int>(sizeof(ktVec2))));
    chain->m_count = count;
    return chain;
}

bool ChainSegmentsHaveLength(const ktChainShape& chain)
{
    // Squared distances are compared to avoid the root. Only neighbouring vertices are tested, and
    // a gap of exactly kt_linearSlop counts as too short. Fewer than two vertices would pass, but
    // Fixture has refused those already.
    for (int i = 1; i < chain.m_count; ++i)
    {
        if (ktDistanceSquared(chain.m_vertices[i - 1], chain.m_vertices[i]) <=
            kt_linearSlop * kt_linearSlop)
        {
            return false;
        }
    }
    return true;
}

bool Restorer::Fixture(ktBody* body, int index)
{
    m_in.SetSection("fixture", index);
    int type = 0;
    m_in.Enum(type, ktShape::e_typeCount);
    int count = 0;
    if (type == ktShape::e_polygon)
    {
        // The range also keeps the vertices within the polygon's fixed capacity when they are
        // read.
        m_in.Range(count, 3, kt_maxPolygonVertices);
    }
    else if (type == ktShape::e_chain)
    {
        count = m_in.Count(k_minVertex, "chain vertices");
        if (count < 2)
        {
            m_in.Fail("a chain of %d vertices", count);
        }
    }
    // Type and count decide which shape is built or cast to below, so neither may be used after a
    // failed read.
    if (!m_in.Ok())
    {
        return false;
    }

    ktFixture* f;
    if (m_rollback)
    {
        f = m_fixtures[static_cast<size_t>(index)];
        // A polygon may have had another vertex count when the snapshot was taken, and it is
        // simply overwritten in place. A chain's length cannot change this way; SameStructure has
        // refused such a world.
        if (type == ktShape::e_polygon)
        {
            static_cast<ktPolygonShape*>(f->m_shape)->m_count = count;
        }
        Fields::Shape(m_in, *f->m_shape);
    }
    else
    {
        ktChainShape chain;
        ktShape* shape = MakeShape(type, count, &chain);
        Fields::Shape(m_in, *shape);
        if (!m_in.Ok())
        {
            return false;
        }
        // Creating a fixture clones the chain, whose contract wants segments of some length.
        if (type == ktShape::e_chain && !ChainSegmentsHaveLength(chain))
        {
            m_in.Fail("a chain with two vertices within kt_linearSlop of each other");
            return false;
        }
        // The radius is checked after reading and before cloning, so no fixture is ever created
        // from a shape that is refused here.
        if (shape->m_radius < 0.0f)
        {
            m_in.Fail("a %s of negative radius", ShapeName(type));
            return false;
        }
        // No proxies and no mass update: both are restored from the snapshot.
        ktFixtureDef def;
        def.shape = shape;
        // Fields::Body has already given the body its saved flags, which may include the active
        // one. It is masked for the length of the call so that CreateFixture adds nothing to the
        // tree, then the saved flags are put back for the proxy check below.
        uint16_t bodyFlags = body->m_flags;
        body->m_flags &= ~ktBody::e_activeFlag;
        f = body->CreateFixture(&def);
        body->m_flags = bodyFlags;
        m_fixtures.push_back(f);
    }

    Fields::Fixture(m_in, *f);
    uint64_t userData = m_in.U64();
    if (m_userData)
    {
        f->m_userData = m_userData->DecodeFixture(userData, f);
    }

    int proxyCount = m_in.I32();
    int childCount = f->m_shape->GetChildCount();
    // An active body needs one proxy per child of the shape, an inactive one none. A shape of 3
    // children must therefore come with 3 proxies or 0, depending on the flag, which also bounds
    // the loop over m_proxies.
    bool active = (body->m_flags & ktBody::e_activeFlag) != 0;
    if (proxyCount != (active ? childCount : 0))
    {
        m_in.Fail("%d proxies on a fixture of %d children of an %s body", proxyCount, childCount,
                  active ? "active" : "inactive");
        return false;
    }
    for (int c = 0; c < proxyCount; ++c)
    {
        ktFixtureProxy& proxy = f->m_proxies[c];
        Fields::F(m_in, proxy.aabb);
        // The id is stored unchecked at this point, because the tree it refers to is read later.
        // BroadPhase verifies that it names a leaf and that no other proxy claims the same one.
        proxy.proxyId = m_in.I32();
        proxy.fixture = f;
        proxy.childIndex = c;
    }
    f->m_proxyCount = proxyCount;
    return m_in.Ok();
}

ktJoint* Restorer::CreateJoint(int type, ktBody* bodyA, ktBody* bodyB, ktJoint* joint1,
                               ktJoint* joint2)
{
    // Every field the snapshot carries is overwritten after creation; the definitions only pick
    // the kind and the bodies.
    ktRevoluteJointDef revolute;
    ktPrismaticJointDef prismatic;
    ktDistanceJointDef distance;
    ktPulleyJointDef pulley;
    ktMouseJointDef mouse;
    ktGearJointDef gear;
    ktWheelJointDef wheel;
    ktWeldJointDef weld;
    ktFrictionJointDef friction;
    ktRopeJointDef rope;
    // The table is indexed by joint type, so its order must match the type values and a new kind
    // needs an entry here. The null slot belongs to the unknown kind, which Joint refuses before
    // calling.
    ktJointDef* defs[] = {nullptr, &revolute, &prismatic, &distance, &pulley, &mouse,
                          &gear,   &wheel,    &weld,      &friction, &rope};
    ktJointDef* def = defs[type];
    def->bodyA = bodyA;
    def->bodyB = bodyB;
    // These are set for any kind, but matter only when the chosen definition is the gear. For the
    // others joint1 and joint2 are null.
    gear.joint1 = joint1;
    gear.joint2 = joint2;
    return m_world->CreateJoint(def);
}

bool Restorer::Joints()
{
    m_in.SetSection("joints", -1);
    int count = m_in.Count(k_minJoint, "joints");
    if (m_rollback && count != static_cast<int>(m_joints.size()))
    {
        m_in.Fail("%d joints, the world has %zu", count, m_joints.size());
    }
    for (int i = 0; i < count && m_in.Ok(); ++i)
    {
        if (!Joint(i))
        {
            return false;
        }
    }
    return m_in.Ok();
}

bool Restorer::Joint(int index)
{
    m_in.SetSection("joint", index);
    int type = 0;
    // The exclusive upper bound takes the rope joint as the last kind. A kind added after it must
    // move this bound along with the table in CreateJoint.
    m_in.Enum(type, e_ropeJoint + 1);
    int a = m_in.I32();
    int b = m_in.I32();
    bool collideConnected = false;
    m_in.Field(collideConnected);
    uint64_t userData = m_in.U64();
    int bodyCount = static_cast<int>(m_bodies.size());
    if (type == e_unknownJoint)
    {
        m_in.Fail("a joint of unknown kind");
    }
    // The refusals in this part do not return at once; the shared Ok test further down stops the
    // method before either body index is used.
    if (a < 0 || a >= bodyCount || b < 0 || b >= bodyCount)
    {
        m_in.Fail("bodies %d and %d, of %d", a, b, bodyCount);
    }
    int joint1 = -1;
    int joint2 = -1;
    if (type == e_gearJoint)
    {
        joint1 = m_in.I32();
        joint2 = m_in.I32();
        // A gear is made after its joints, so they come before it.
        for (int g : {joint1, joint2})
        {
            // The test against index rules out later joints and the gear itself: a gear at index 3
            // may name joints 0, 1 and 2. It also keeps the lookup in the next branch within
            // m_joints.
            if (g < 0 || g >= index)
            {
                m_in.Fail("a gear of joint %d, which is not an older joint", g);
            }
            else if (m_joints[static_cast<size_t>(g)]->m_type != e_revoluteJoint &&
                     m_joints[static_cast<size_t>(g)]->m_type != e_prismaticJoint)
            {
                m_in.Fail("a gear of joint %d, which is neither revolute nor prismatic", g);
            }
        }
    }
    if (!m_in.Ok())
    {
        return false;
    }

    ktBody* bodyA = m_bodies[static_cast<size_t>(a)];
    ktBody* bodyB = m_bodies[static_cast<size_t>(b)];
    ktJoint* j;
    if (m_rollback)
    {
        // No comparison is needed here: SameStructure has shown that the joint at this index has
        // the same kind, bodies and geared joints.
        j = m_joints[static_cast<size_t>(index)];
    }
    else
    {
        ktJoint* g1 = joint1 >= 0 ? m_joints[static_cast<size_t>(joint1)] : nullptr;
        ktJoint* g2 = joint2 >= 0 ? m_joints[static_cast<size_t>(joint2)] : nullptr;
        j = CreateJoint(type, bodyA, bodyB, g1, g2);
        j->m_index = index;
        m_joints.push_back(j);
        // The created joint is asked for its bodies, since a gear may end up with those of its
        // joints instead of the ones passed in. A record that disagrees is refused. The joint is
        // already in m_joints and in the world by then, so it is not leaked.
        if (j->m_bodyA != bodyA || j->m_bodyB != bodyB)
        {
            m_in.Fail("a gear whose bodies are not those of its joints");
            return false;
        }
    }
    j->m_collideConnected = collideConnected;
    if (m_userData)
    {
        j->m_userData = m_userData->DecodeJoint(userData, j);
    }
    // The stored fields are read last, over whatever the default definition gave a new joint.
    Fields::Joint(m_in, *j);
    return m_in.Ok();
}

bool Restorer::Contacts()
{
    m_in.SetSection("contacts", -1);
    int count = m_in.Count(k_minContact, "contacts");
    for (int i = 0; i < count && m_in.Ok(); ++i)
    {
        if (!Contact(i))
        {
            return false;
        }
    }
    return m_in.Ok();
}

bool Restorer::Contact(int index)
{
    m_in.SetSection("contact", index);
    int fixtureCount = static_cast<int>(m_fixtures.size());
    int fa = m_in.I32();
    int ia = m_in.I32();
    int fb = m_in.I32();
    int ib = m_in.I32();
    if (!m_in.Ok())
    {
        return false;
    }
    // The fixture numbers are checked before the lookup and the child numbers after it, because
    // the limit for a child is the proxy count of its own fixture. A fixture on an inactive body
    // has none, so it can take no contact.
    if (fa < 0 || fa >= fixtureCount || fb < 0 || fb >= fixtureCount)
    {
        m_in.Fail("fixtures %d and %d, of %d", fa, fb, fixtureCount);
        return false;
    }
    ktFixture* fixtureA = m_fixtures[static_cast<size_t>(fa)];
    ktFixture* fixtureB = m_fixtures[static_cast<size_t>(fb)];
    // The narrow phase reads both children's proxies.
    if (ia < 0 || ia >= fixtureA->m_proxyCount || ib < 0 || ib >= fixtureB->m_proxyCount)
    {
        m_in.Fail("children %d and %d, of which one has no proxy", ia, ib);
        return false;
    }
    if (fixtureA->m_body == fixtureB->m_body)
    {
        m_in.Fail("a contact between two fixtures of one body");
        return false;
    }

    ktBlockAllocator* allocator = Fields::Allocator(*m_world);
    ktContact* c = ktContact::Create(fixtureA, ia, fixtureB, ib, allocator);
    // Create returns null for a pair of shape types that has no collision routine. Nothing was
    // allocated then, so there is nothing to destroy.
    if (c == nullptr)
    {
        m_in.Fail("a contact of a %s and a %s, which never collide", ShapeName(fixtureA->GetType()),
                  ShapeName(fixtureB->GetType()));
        return false;
    }
    // Create may swap the two fixtures into its own order. Saved contacts are in that order
    // already, and accepting a swapped one would attach the stored data to the wrong sides. The
    // contact is in no list yet, so it has to be destroyed here.
    if (c->m_fixtureA != fixtureA)
    {
        ktContact::Destroy(c, allocator);
        m_in.Fail("a contact of a %s and a %s in the wrong order", ShapeName(fixtureA->GetType()),
                  ShapeName(fixtureB->GetType()));
        return false;
    }
    // Creation decided the candidate flag from the bodies and sized the block for it: the file's
    // flag must agree, and the contact keeps the one it was made with.
    const uint32_t made = c->m_flags & ktContact::e_toiCandidateFlag;
    ktContactTOI idle = ktContactTOI::Reset();
    Fields::Contact(m_in, *c, idle);
    const uint32_t candidate = c->m_flags & ktContact::e_toiCandidateFlag;
    c->m_flags = (c->m_flags & ~ktContact::e_toiCandidateFlag) | made;
    // Insertion comes before the last two checks so that the manager owns the contact even if one
    // of them refuses it. Those branches therefore need no Destroy.
    Fields::Contacts(*m_world).Insert(c);
    if (candidate != made)
    {
        m_in.Fail("a continuous-pass candidate flag that its bodies contradict");
    }
    // Such a contact keeps no continuous state, so anything but the reset state would be lost and
    // the world would not save back to these bytes.
    else if (made == 0 && ktContactTOI::IsReset(idle) == false)
    {
        m_in.Fail("a continuous-pass state on a contact whose bodies cannot tunnel");
    }
    return m_in.Ok();
}

// ------------------------------------------------------------------------------ the tree's checks

/// Checks a restored pool: every node is free (height -1) or reachable exactly once from the
/// root; links stay in the pool and agree with each other; heights are those of the structure;
/// the free list holds every free node once. Returns the leaf count, or -1 after a failure.
int CheckTree(ktDynamicTree& tree, ktSnapshotReader& in)
{
    const int capacity = Fields::TreeCapacity(tree);
    ktTreeNode* nodes = Fields::TreeNodes(tree);
    const int root = Fields::TreeRoot(tree);
    int live = 0;
    // Counting comes first: it rejects impossible heights and fixes how many nodes the walk from
    // the root has to reach. A pool of 16 with two leaves under one root has heights 0, 0 and 1,
    // hence 3 live nodes.
    for (int i = 0; i < capacity; ++i)
    {
        if (nodes[i].height < -1)
        {
            in.Fail("node %d has height %d", i, nodes[i].height);
            return -1;
        }
        live += nodes[i].height >= 0 ? 1 : 0;
    }
    if (live != Fields::TreeNodeCount(tree))
    {
        in.Fail("%d live nodes, the tree counts %d", live, Fields::TreeNodeCount(tree));
        return -1;
    }

    // `seen` marks visited nodes; the pool's size bounds both walks.
    std::vector<uint8_t> seen(static_cast<size_t>(capacity), 0);
    int leaves = 0;
    int reached = 0;
    // A tree without a root is valid as long as no node is live; otherwise the comparison of
    // reached and live below fails.
    if (root != kt_nullNode)
    {
        if (root < 0 || root >= capacity || nodes[root].height < 0 ||
            nodes[root].parent != kt_nullNode)
        {
            in.Fail("root %d is not a live node without a parent", root);
            return -1;
        }
        // An explicit stack replaces recursion because the depth comes from the input and could
        // approach the size of the pool.
        std::vector<int> stack(1, root);
        seen[static_cast<size_t>(root)] = 1;
        while (!stack.empty())
        {
            int id = stack.back();
            stack.pop_back();
            ++reached;
            const ktTreeNode& n = nodes[id];
            if (n.child1 == kt_nullNode)
            {
                if (n.child2 != kt_nullNode || n.height != 0)
                {
                    in.Fail("leaf %d has a second child or a height", id);
                    return -1;
                }
                ++leaves;
                continue;
            }
            int height = 0;
            for (int child : {n.child1, n.child2})
            {
                // The range test must come first, as the other conditions index with child. The
                // seen test refuses a node with two parents, a cycle, and a node whose two
                // children are the same, since the first is marked before the second is looked at.
                if (child < 0 || child >= capacity || seen[static_cast<size_t>(child)] ||
                    nodes[child].height < 0 || nodes[child].parent != id)
                {
                    in.Fail("node %d has child %d, which is not its own live child", id, child);
                    return -1;
                }
                seen[static_cast<size_t>(child)] = 1;
                height = nodes[child].height > height ? nodes[child].height : height;
                stack.push_back(child);
            }
            // Children of height 0 and 2 require a height of 3. A child's height is used here
            // before it has been verified itself, but the child is on the stack, so the check
            // carries on down to the leaves, where height must be 0.
            if (n.height != height + 1)
            {
                in.Fail("node %d has height %d over children of height %d", id, n.height, height);
                return -1;
            }
        }
    }
    // The walk counts no node twice, so a difference means live nodes that are cut off from the
    // root.
    if (reached != live)
    {
        in.Fail("%d live nodes, %d of them in the tree", live, reached);
        return -1;
    }

    int free = 0;
    for (int id = Fields::TreeFreeList(tree); id != kt_nullNode; id = nodes[id].next)
    {
        // The id is checked before the loop step follows its next link. Sharing seen with the tree
        // walk means the list can neither enter the tree nor run in a circle, so it ends after at
        // most capacity steps.
        if (id < 0 || id >= capacity || seen[static_cast<size_t>(id)] || nodes[id].height != -1)
        {
            in.Fail("the free list reaches node %d, which is not a free node seen once", id);
            return -1;
        }
        seen[static_cast<size_t>(id)] = 1;
        ++free;
    }
    // In the pool of 16 with 3 live nodes, the list must have reached 13. Fewer would mean free
    // nodes that could never be handed out again.
    if (free != capacity - live)
    {
        in.Fail("%d free nodes, %d of them on the free list", capacity - live, free);
        return -1;
    }
    return leaves;
}

bool Restorer::BroadPhase()
{
    m_in.SetSection("broad-phase", -1);
    ktBroadPhase& bp = Fields::BroadPhase(*m_world);
    ktDynamicTree& tree = Fields::Tree(*m_world);
    // The tree's header is held in locals until the pool has been resized and read; only then is
    // it written to the tree, where CheckTree compares it with the nodes.
    int proxyCount = m_in.I32();
    int capacity = m_in.Count(k_minTreeNode, "tree nodes");
    int nodeCount = m_in.I32();
    int root = m_in.I32();
    int freeList = m_in.I32();
    if (m_in.Ok() && capacity < 1)
    {
        m_in.Fail("a tree pool of no nodes");
    }
    if (!m_in.Ok())
    {
        return false;
    }

    Fields::ResizeTree(tree, capacity);
    // The node pointer is fetched after the resize, which may have moved the pool.
    ktTreeNode* nodes = Fields::TreeNodes(tree);
    // Zeroing makes each userData null. The claiming loop below depends on that to tell a leaf
    // that is still free from one already taken.
    memset(nodes, 0, static_cast<size_t>(capacity) * sizeof(ktTreeNode));
    for (int i = 0; i < capacity; ++i)
    {
        Fields::TreeNode(m_in, nodes[i]);
    }
    Fields::TreeNodeCount(tree) = nodeCount;
    Fields::TreeRoot(tree) = root;
    Fields::TreeFreeList(tree) = freeList;
    if (!m_in.Ok())
    {
        // The pool is half read: leave the tree empty and consistent for the world's destructor.
        Fields::TreeRoot(tree) = kt_nullNode;
        return false;
    }
    int leaves = CheckTree(tree, m_in);
    if (leaves < 0)
    {
        return false;
    }

    // Each live proxy names its leaf, which takes the proxy record's address as its user data.
    int claimed = 0;
    for (ktFixture* f : m_fixtures)
    {
        for (int c = 0; c < f->m_proxyCount; ++c)
        {
            int id = f->m_proxies[c].proxyId;
            // The height test excludes free nodes, which have -1, and the userData test excludes a
            // leaf that an earlier proxy has claimed. Two proxies with the same id therefore fail
            // at the second one.
            if (id < 0 || id >= capacity || !nodes[id].IsLeaf() || nodes[id].height != 0 ||
                nodes[id].userData != nullptr)
            {
                m_in.Fail("a proxy id %d that is not a leaf of its own", id);
                return false;
            }
            nodes[id].userData = f->m_proxies + c;
            ++claimed;
        }
    }
    // Each claim took a different leaf, so equal numbers prove that no leaf is without a proxy.
    // With 5 leaves, 4 claims would leave one whose userData is null.
    if (claimed != leaves || proxyCount != leaves)
    {
        m_in.Fail("%d leaves, %d proxies counted and %d on fixtures", leaves, proxyCount, claimed);
        return false;
    }
    Fields::ProxyCount(bp) = proxyCount;
    return true;
}

bool Restorer::Moves()
{
    m_in.SetSection("move buffer", -1);
    ktBroadPhase& bp = Fields::BroadPhase(*m_world);
    ktDynamicTree& tree = Fields::Tree(*m_world);
    // Each entry is a single 32-bit id, hence the bound of 4 bytes.
    int count = m_in.Count(4, "buffered moves");
    Fields::ReserveMoves(bp, count);
    int* moves = Fields::MoveBuffer(bp);
    for (int i = 0; i < count; ++i)
    {
        int id = m_in.I32();
        bool leaf =
            0 <= id && id < Fields::TreeCapacity(tree) && Fields::TreeNodes(tree)[id].height == 0;
        // A null entry is legitimate and kept, so that the buffer keeps its length and order. Any
        // other id must be a node of height 0, which CheckTree has already established to be a
        // leaf of the tree.
        if (id != ktBroadPhase::e_nullProxy && !leaf)
        {
            m_in.Fail("a buffered move of %d, which is not a proxy", id);
        }
        // After a failure the remaining entries become null and the count below zero moves, so no
        // bad id stays in use.
        moves[i] = m_in.Ok() ? id : ktBroadPhase::e_nullProxy;
    }
    Fields::MoveCount(bp) = m_in.Ok() ? count : 0;
    return m_in.Ok();
}

// ------------------------------------------------------------------------------------- structure

/// Whether `world` has the structure of `loaded` (the snapshot restored into the scratch world,
/// whose bodies and joints carry their stream indices); else a message saying where they differ.
bool SameStructure(ktWorld* loaded, ktWorld* world, std::string* error)
{
    char text[200];
    // Both worlds are listed oldest first and compared place by place. Objects thus match by
    // creation order, and a world with the same bodies made in another order can be refused.
    std::vector<ktBody*> ours = OldestBodies(loaded);
    std::vector<ktBody*> theirs = OldestBodies(world);
    if (ours.size() != theirs.size())
    {
        snprintf(text, sizeof text, "the snapshot has %zu bodies, the world %zu", ours.size(),
                 theirs.size());
        *error = text;
        return false;
    }
    std::vector<ktFixture*> ourFixtures;
    std::vector<ktFixture*> theirFixtures;
    for (size_t i = 0; i < ours.size(); ++i)
    {
        OldestFixtures(ours[i], &ourFixtures);
        OldestFixtures(theirs[i], &theirFixtures);
        if (ourFixtures.size() != theirFixtures.size())
        {
            snprintf(text, sizeof text,
                     "body %zu has %zu fixtures in the snapshot, %zu in the world", i,
                     ourFixtures.size(), theirFixtures.size());
            *error = text;
            return false;
        }
        for (size_t k = 0; k < ourFixtures.size(); ++k)
        {
            const ktShape* a = ourFixtures[k]->m_shape;
            const ktShape* b = theirFixtures[k]->m_shape;
            // Only what a rollback cannot change in place is compared: the kind of shape and a
            // chain's length. Polygon vertex counts, sizes and positions may differ, since they
            // are overwritten.
            bool same = a->m_type == b->m_type;
            if (same && a->m_type == ktShape::e_chain)
            {
                same = static_cast<const ktChainShape*>(a)->m_count ==
                       static_cast<const ktChainShape*>(b)->m_count;
            }
            if (!same)
            {
                snprintf(text, sizeof text,
                         "fixture %zu of body %zu is a %s in the snapshot, a %s in the world (or a "
                         "chain of another length)",
                         k, i, ShapeName(a->m_type), ShapeName(b->m_type));
                *error = text;
                return false;
            }
        }
    }

    std::vector<ktJoint*> ourJoints = OldestJoints(loaded);
    std::vector<ktJoint*> theirJoints = OldestJoints(world);
    if (ourJoints.size() != theirJoints.size())
    {
        snprintf(text, sizeof text, "the snapshot has %zu joints, the world %zu", ourJoints.size(),
                 theirJoints.size());
        *error = text;
        return false;
    }
    for (size_t i = 0; i < ourJoints.size(); ++i)
    {
        ktJoint* a = ourJoints[i];
        ktJoint* b = theirJoints[i];
        // The loaded joint names its body by stream index, and the body at that index in the
        // caller's world must be the very one its joint uses. If loaded joint 0 joins bodies 2 and
        // 5, the world's joint 0 must join its own third and sixth oldest.
        bool same = a->m_type == b->m_type &&
                    b->m_bodyA == theirs[static_cast<size_t>(a->m_bodyA->m_islandIndex)] &&
                    b->m_bodyB == theirs[static_cast<size_t>(a->m_bodyB->m_islandIndex)];
        // The geared joints are read only when both joints are known to be gears, as the accessors
        // apply to no other kind.
        if (same && a->m_type == e_gearJoint)
        {
            same = Fields::GearJoint1(*b) ==
                       theirJoints[static_cast<size_t>(Fields::GearJoint1(*a)->m_index)] &&
                   Fields::GearJoint2(*b) ==
                       theirJoints[static_cast<size_t>(Fields::GearJoint2(*a)->m_index)];
        }
        if (!same)
        {
            snprintf(text, sizeof text,
                     "joint %zu differs in kind, bodies or geared joints from the snapshot's", i);
            *error = text;
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------- entry points

bool Refuse(std::string* error, const std::string& message)
{
    // The message is optional. Returning false lets callers report and leave in one statement.
    if (error)
    {
        *error = message;
    }
    return false;
}

/// The payload after a checked header, or a message.
bool ReadHeader(const uint8_t* bytes, size_t size, const uint8_t** payload, size_t* payloadSize,
                std::string* message)
{
    char text[160];
    // The checks run from cheap to costly, each relying on the one before: the length before the
    // magic is read, the version before the fields are interpreted, and the payload size before
    // the checksum runs over it.
    if (bytes == nullptr || size < ktSnapshot::e_headerSize)
    {
        snprintf(text, sizeof text, "not a snapshot: %zu bytes, fewer than the %d-byte header",
                 bytes ? size : 0, static_cast<int>(ktSnapshot::e_headerSize));
        *message = text;
        return false;
    }
    if (memcmp(bytes, k_magic, sizeof k_magic) != 0)
    {
        *message = "not a snapshot: the file does not start with \"KTSN\"";
        return false;
    }
    // Reading starts after the 4 magic bytes: 4 bytes of version, 8 of payload size and 8 of
    // checksum follow, in the order in which Save writes them.
    ktSnapshotReader header(bytes + 4, ktSnapshot::e_headerSize - 4);
    uint32_t version = header.U32();
    uint64_t declared = header.U64();
    uint64_t checksum = header.U64();
    if (version != ktSnapshot::e_version)
    {
        snprintf(text, sizeof text, "snapshot format version %u; this engine reads version %d",
                 version, static_cast<int>(ktSnapshot::e_version));
        *message = text;
        return false;
    }
    // This cannot wrap, because a size below the header's was refused above.
    size_t actual = size - ktSnapshot::e_headerSize;
    if (declared != actual)
    {
        snprintf(text, sizeof text, "the header announces %llu payload bytes but %zu follow (%s)",
                 static_cast<unsigned long long>(declared), actual,
                 declared > actual ? "truncated" : "trailing data");
        *message = text;
        return false;
    }
    *payload = bytes + ktSnapshot::e_headerSize;
    *payloadSize = actual;
    if (ktSnapshotChecksum(*payload, actual) != checksum)
    {
        *message = "the checksum does not match: the snapshot is corrupted";
        return false;
    }
    return true;
}

/// Checks the whole snapshot by restoring it into a scratch world; for a rollback also the
/// structure of `world`. Leaves the payload for the real pass.
bool Check(ktWorld* world, bool rollback, const uint8_t* bytes, size_t size,
           const uint8_t** payload, size_t* payloadSize, std::string* error)
{
    std::string message;
    // The cheap conditions on the caller's world come first, so no scratch world is built for a
    // call that could not go ahead anyway.
    if (world->IsLocked())
    {
        return Refuse(error, "the world is locked inside its step");
    }
    if (!rollback && (world->GetBodyCount() != 0 || world->GetJointCount() != 0))
    {
        char text[120];
        snprintf(text, sizeof text,
                 "Load needs an empty world; this one has %d bodies and %d joints",
                 world->GetBodyCount(), world->GetJointCount());
        return Refuse(error, text);
    }
    if (!ReadHeader(bytes, size, payload, payloadSize, &message))
    {
        return Refuse(error, message);
    }
    // The scratch pass always runs in creating mode, even for a rollback, and without a user data
    // decoder. The application's decoder is therefore never called for a snapshot that this pass
    // refuses.
    ktWorld scratch(ktVec2(0.0f, 0.0f));
    ktSnapshotReader in(*payload, *payloadSize);
    Restorer restorer(&scratch, &in, nullptr, false);
    if (!restorer.Run())
    {
        return Refuse(error, "refused: " + in.GetError());
    }
    // The comparison needs the restored scratch world, whose objects hold their stream indices, so
    // it can only follow a successful run.
    if (rollback && !SameStructure(&scratch, world, &message))
    {
        return Refuse(error, "the world's structure differs from the snapshot's: " + message);
    }
    return true;
}

bool Restore(ktWorld* world, bool rollback, const uint8_t* bytes, size_t size,
             ktSnapshotUserData* userData, std::string* error)
{
    const uint8_t* payload = nullptr;
    size_t payloadSize = 0;
    if (!Check(world, rollback, bytes, size, &payload, &payloadSize, error))
    {
        return false;
    }
    // A fresh reader starts again at the beginning of the payload, since the one in Check has been
    // used up. The bytes must stay unchanged between the two passes.
    ktSnapshotReader in(payload, payloadSize);
    Restorer restorer(world, &in, userData, rollback);
    bool restored = restorer.Run();
    // The scratch pass read the same bytes; only a fault of this code can fail here.
    ktAssert(restored, "a checked snapshot restores");
    return restored || Refuse(error, in.GetError());
}

} // namespace

bool ktSnapshot::Save(ktWorld* world, std::vector<uint8_t>* bytes, ktSnapshotUserData* userData,
                      std::string* error)
{
    if (world->IsLocked())
    {
        return Refuse(error, "the world is locked inside its step");
    }
    // The snapshot is appended, so a vector that already holds data keeps it. Positions within the
    // header are counted from this offset and not from zero.
    const size_t start = bytes->size();
    ktSnapshotWriter out(bytes);
    for (uint8_t c : k_magic)
    {
        out.U8(c);
    }
    out.U32(e_version);
    out.U64(0u); // payload size and checksum, sealed below
    out.U64(0u);

    // From here on the order of the sections is the format: Restorer::Run reads world settings,
    // bodies, joints, contacts, broad-phase and moves in the same sequence, and a change on one
    // side needs its match on the other.
    Fields::World(out, *world);
    std::vector<ktBody*> bodies = OldestBodies(world);
    // There is one slot per tree node because proxy ids are node indices. Slots of nodes that
    // carry no proxy keep -1.
    std::vector<int> fixtureOfProxy(static_cast<size_t>(Fields::TreeCapacity(Fields::Tree(*world))),
                                    -1);
    SaveBodies(bodies, out, userData, &fixtureOfProxy);
    SaveJoints(world, out, userData);
    SaveContacts(world, out, fixtureOfProxy);
    SaveBroadPhase(world, out);
    // The size field lies 8 bytes in, behind 4 bytes of magic and 4 of version. If the vector held
    // 100 bytes before, that is offset 108. Sealing comes last because size and checksum depend on
    // the complete payload.
    out.Seal(start + 8);
    return true;
}

bool ktSnapshot::Load(ktWorld* world, const uint8_t* bytes, size_t size,
                      ktSnapshotUserData* userData, std::string* error)
{
    return Restore(world, false, bytes, size, userData, error);
}

bool ktSnapshot::Rollback(ktWorld* world, const uint8_t* bytes, size_t size,
                          ktSnapshotUserData* userData, std::string* error)
{
    return Restore(world, true, bytes, size, userData, error);
}
