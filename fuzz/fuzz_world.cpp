// Sequences of world operations decoded from the input.
// Sections: shadow and listeners - invariants - decoders - body, fixture and joint operations -
// world operations - entry point.
//
// Input: a gravity byte, then operation bytes each followed by its arguments: create and destroy
// bodies, fixtures of every shape kind and joints of every kind; change body type, activity,
// transform, velocity, mass, sleep and fixture properties; apply forces and impulses; change joint
// motors, limits and springs; step with varying time steps, iteration counts and solver switches;
// query boxes, cast rays, draw and dump.
//
// Inputs stay inside the engine's contracts: finite values in sane ranges, sound polygons and
// chains, only live objects are touched, no joint joins a body to itself, nothing is changed from
// inside a callback. The gear joint's documented dependencies are kept as well: a gear is
// created only on two revolute or prismatic joints whose moving bodies are dynamic and all four
// bodies active, it is destroyed before either coupled joint, and while it lives its bodies stay
// active and its two moving bodies stay dynamic (so that all four are solved in one island).
//
// After every operation the world must be consistent: body, joint and contact counts equal list
// walks in both directions; every adjacency edge is in the right list; fixture proxies match the
// broad-phase and cover the shape at the body's pose; masses, positions and velocities are finite
// and obey the body kind's invariants; contacts pass the filters unless flagged for filtering; and
// the touching state agrees with the listener's begin/end bookkeeping. Queries and ray casts must
// agree with brute-force scans over all fixtures. No step may turn a value non-finite unless
// contradicting joints over-constrain the world; a world whose joints make it run away ends the
// input (see Step).

#include "FuzzCommon.h"

#include "collision/ktBroadPhase.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "dynamics/ktWorldCallbacks.h"
#include "joints/ktDistanceJoint.h"
#include "joints/ktFrictionJoint.h"
#include "joints/ktGearJoint.h"
#include "joints/ktJoint.h"
#include "joints/ktMouseJoint.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktPulleyJoint.h"
#include "joints/ktRevoluteJoint.h"
#include "joints/ktRopeJoint.h"
#include "joints/ktWeldJoint.h"
#include "joints/ktWheelJoint.h"

#include <algorithm>
#include <array>
#include <vector>

using namespace fuzz;

namespace
{

constexpr int kMaxBodies = 24;
constexpr int kMaxFixtures = 6;
constexpr int kMaxJoints = 24;
constexpr int kMaxSteps = 48;

// A jointed body that jumps farther (metres) or turns more (radians) than this in one step has run
// away: integration moves it at most kt_maxTranslation (2 m) and kt_maxRotation (pi/2) per step.
constexpr float kRunaway = 10.0f;

// Sane proportions for bodies that joints hold: no circle radius or polygon half-width below this,
// no density below 0.1, circle and box offsets and joint anchors within about a metre of the
// centre. (A 2 cm body held through a 3 m lever arm makes the joint matrices singular in single
// precision and the solver diverges: an input outside any sane range, not a fault.)
constexpr float kMinBodySize = 0.1f;

template <typename T> bool Has(const std::vector<T>& v, const T& x)
{
    return std::find(v.begin(), v.end(), x) != v.end();
}

template <typename T> void Erase(std::vector<T>& v, const T& x)
{
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// ------------------------------------------------------------------------------ shadow, listeners

// What the harness knows about the world independently of its lists, and the listeners that keep
// that knowledge up to date.
class Harness : public ktContactListener, public ktDestructionListener
{
public:
    explicit Harness(const ktVec2& gravity) : world(gravity)
    {
        world.SetContactListener(this);
        world.SetDestructionListener(this);
    }

    ktWorld world;
    std::vector<ktBody*> bodies;
    std::vector<ktJoint*> joints;
    // Begun and not yet ended. (Plain vectors throughout the harness rather than std::set, whose
    // tree code lives in the uninstrumented standard library: a memory-sanitizer build of the
    // harness then sees every access.)
    std::vector<const ktContact*> touching;
    ktBody* dying = nullptr; // the body DestroyBody is working on
    int goodbyeFixtures = 0;
    int steps = 0;

    // The continuous pass moves the kinematic bodies of its events (back to the event, then on
    // over the rest of the step) but synchronizes the proxies of dynamic bodies only. A full pass
    // brings an awake kinematic body back to the pose the discrete solve left its proxies at. But
    // a sleeping kinematic body with a velocity (one created asleep with it) is not moved by the
    // discrete solve, only woken and moved by the event; and a sub-stepped pass, continued by
    // later steps without a discrete solve, moves it on from where it stopped. Its proxies then
    // lag its pose, and from then on the coverage check skips kinematic bodies.
    bool kinematicLag = false;

    // The world ran away or, over-constrained, turned non-finite (see Step): the input ends.
    bool diverged = false;

    // ------------------------------------------------------------------ listener callbacks

    void CheckContactBodies(const ktContact* c) const
    {
        FUZZ_CHECK(Has(bodies, const_cast<ktBody*>(c->GetFixtureA()->GetBody())));
        FUZZ_CHECK(Has(bodies, const_cast<ktBody*>(c->GetFixtureB()->GetBody())));
    }

    void BeginContact(ktContact* c) override
    {
        CheckContactBodies(c);
        FUZZ_CHECK(!Has(touching, static_cast<const ktContact*>(c)));
        touching.push_back(c);
    }

    void EndContact(ktContact* c) override
    {
        CheckContactBodies(c);
        FUZZ_CHECK(Has(touching, static_cast<const ktContact*>(c)));
        Erase(touching, static_cast<const ktContact*>(c));
    }

    void PreSolve(ktContact* c, const ktManifold* oldManifold) override
    {
        CheckContactBodies(c);
        FUZZ_CHECK(oldManifold->pointCount >= 0 && oldManifold->pointCount <= 2);
        FUZZ_CHECK(c->GetManifold()->pointCount >= 0 && c->GetManifold()->pointCount <= 2);
    }

    void PostSolve(ktContact* c, const ktContactImpulse* impulse) override
    {
        CheckContactBodies(c);
        FUZZ_CHECK(impulse->count >= 1 && impulse->count <= kt_maxManifoldPoints);
        for (int i = 0; i < impulse->count; ++i)
        {
            FUZZ_CHECK(Finite(impulse->normalImpulses[i]) && impulse->normalImpulses[i] >= 0.0f);
            FUZZ_CHECK(Finite(impulse->tangentImpulses[i]));
        }
    }

    void SayGoodbye(ktJoint* joint) override
    {
        FUZZ_CHECK(dying != nullptr && Has(joints, joint));
        FUZZ_CHECK(joint->GetBodyA() == dying || joint->GetBodyB() == dying);
        Erase(joints, joint);
    }

    void SayGoodbye(ktFixture* fixture) override
    {
        FUZZ_CHECK(dying != nullptr && fixture->GetBody() == dying);
        ++goodbyeFixtures;
    }

    // ------------------------------------------------------------------ gear bookkeeping

    // The gears coupling the given joint.
    std::vector<ktJoint*> GearsOn(const ktJoint* joint) const
    {
        std::vector<ktJoint*> gears;
        for (ktJoint* j : joints)
        {
            if (j->GetType() == e_gearJoint)
            {
                ktGearJoint* g = static_cast<ktGearJoint*>(j);
                if (g->GetJoint1() == joint || g->GetJoint2() == joint)
                {
                    gears.push_back(j);
                }
            }
        }
        return gears;
    }

    // Whether a live gear depends on the body: as one of its moving bodies (moving) or as any of
    // its four bodies.
    bool GearBound(const ktBody* body, bool movingOnly) const
    {
        for (ktJoint* j : joints)
        {
            if (j->GetType() != e_gearJoint)
            {
                continue;
            }
            ktGearJoint* g = static_cast<ktGearJoint*>(j);
            if (g->GetBodyA() == body || g->GetBodyB() == body)
            {
                return true;
            }
            if (!movingOnly &&
                (g->GetJoint1()->GetBodyA() == body || g->GetJoint2()->GetBodyA() == body))
            {
                return true;
            }
        }
        return false;
    }

    // Destroys a joint, and before it every gear that couples it.
    void DestroyJoint(ktJoint* joint)
    {
        for (ktJoint* gear : GearsOn(joint))
        {
            DestroyJoint(gear);
        }
        world.DestroyJoint(joint);
        Erase(joints, joint);
    }

    void DestroyBody(ktBody* body)
    {
        // Gears must go before the joints they couple, which die with the body.
        std::vector<ktJoint*> attached;
        for (ktJointEdge* je = body->GetJointList(); je; je = je->next)
        {
            attached.push_back(je->joint);
        }
        for (ktJoint* j : attached)
        {
            if (Has(joints, j))
            {
                for (ktJoint* gear : GearsOn(j))
                {
                    DestroyJoint(gear);
                }
            }
        }
        int expectedJoints = 0;
        for (ktJointEdge* je = body->GetJointList(); je; je = je->next)
        {
            ++expectedJoints;
        }
        int fixtures = body->m_fixtureCount;
        size_t jointsBefore = joints.size();
        dying = body;
        goodbyeFixtures = 0;
        world.DestroyBody(body);
        dying = nullptr;
        FUZZ_CHECK(goodbyeFixtures == fixtures);
        FUZZ_CHECK(jointsBefore - joints.size() == static_cast<size_t>(expectedJoints));
        Erase(bodies, body);
        for (ktJoint* j : joints)
        {
            FUZZ_CHECK(j->GetBodyA() != body && j->GetBodyB() != body);
        }
    }

    void CheckWorld() const;

private:
    void CheckBody(const ktBody* b, std::vector<const ktFixture*>* fixtures, int* proxies,
                   int* contactEdges, int* jointEdges) const;
    void CheckJoints() const;
    void CheckContacts(const std::vector<const ktFixture*>& fixtures) const;
};

// ------------------------------------------------------------------------------ invariants

bool NearVec(const ktVec2& a, const ktVec2& b, float tol)
{
    return (a - b).Length() <= tol;
}

void CheckFixture(const ktFixture* f, const ktBody* b, const ktBroadPhase& broadPhase, int* proxies,
                  bool checkCoverage)
{
    FUZZ_CHECK(f->GetBody() == b);
    const ktShape* shape = f->GetShape();
    FUZZ_CHECK(shape->GetType() >= ktShape::e_circle && shape->GetType() < ktShape::e_typeCount);
    int children = shape->GetChildCount();
    if (!b->IsActive())
    {
        FUZZ_CHECK(f->m_proxyCount == 0);
        return;
    }
    FUZZ_CHECK(f->m_proxyCount == children);
    *proxies += children;
    for (int i = 0; i < children; ++i)
    {
        const ktFixtureProxy& p = f->m_proxies[i];
        FUZZ_CHECK(p.fixture == f && p.childIndex == i && p.proxyId >= 0);
        FUZZ_CHECK(broadPhase.GetUserData(p.proxyId) == &p);
        const ktAABB& fat = broadPhase.GetFatAABB(p.proxyId);
        FUZZ_CHECK(fat.Contains(p.aabb));
        if (!checkCoverage)
        {
            continue;
        }
        // The broad-phase box covers the shape where the body is now.
        ktAABB now;
        shape->ComputeAABB(&now, b->GetTransform(), i);
        ktAABB grown = fat;
        float tol = 1e-4f * (1.0f + ktMax(ktAbs(now.upperBound.x), ktAbs(now.upperBound.y)));
        grown.lowerBound -= ktVec2(tol, tol);
        grown.upperBound += ktVec2(tol, tol);
        FUZZ_CHECK(grown.Contains(now));
    }
}

void Harness::CheckBody(const ktBody* b, std::vector<const ktFixture*>* fixtures, int* proxies,
                        int* contactEdges, int* jointEdges) const
{
    FUZZ_CHECK(b->GetWorld() == &world);
    const ktSweep& s = b->m_sweep;
    FUZZ_CHECK(Finite(b->m_xf) && Finite(s.localCenter) && Finite(s.c0) && Finite(s.c));
    FUZZ_CHECK(Finite(s.a0) && Finite(s.a));
    FUZZ_CHECK(Finite(b->m_linearVelocity) && Finite(b->m_angularVelocity));
    FUZZ_CHECK(Finite(b->m_force) && Finite(b->m_torque));
    float scale = 1.0f + ktMax(ktAbs(s.c.x), ktAbs(s.c.y));
    FUZZ_CHECK(NearVec(s.c, ktMul(b->m_xf, s.localCenter), 1e-4f * scale));
    FUZZ_CHECK(ktAbs(b->m_xf.q.s - sinf(s.a)) < 1e-4f && ktAbs(b->m_xf.q.c - cosf(s.a)) < 1e-4f);

    if (b->GetType() == kt_dynamicBody)
    {
        FUZZ_CHECK(b->m_mass > 0.0f && Finite(b->m_mass));
        FUZZ_CHECK(ktAbs(b->m_mass * b->m_invMass - 1.0f) < 1e-5f);
        FUZZ_CHECK(b->m_I >= 0.0f && b->m_invI >= 0.0f && Finite(b->m_I) && Finite(b->m_invI));
        if (b->m_I > 0.0f)
        {
            FUZZ_CHECK(ktAbs(b->m_I * b->m_invI - 1.0f) < 1e-4f);
        }
        if (b->IsFixedRotation())
        {
            FUZZ_CHECK(b->m_I == 0.0f && b->m_invI == 0.0f);
        }
    }
    else
    {
        FUZZ_CHECK(b->m_mass == 0.0f && b->m_invMass == 0.0f && b->m_I == 0.0f &&
                   b->m_invI == 0.0f);
        FUZZ_CHECK(s.localCenter.x == 0.0f && s.localCenter.y == 0.0f);
    }
    if (b->GetType() == kt_staticBody)
    {
        FUZZ_CHECK(b->m_linearVelocity.LengthSquared() == 0.0f && b->m_angularVelocity == 0.0f);
    }

    int count = 0;
    for (const ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
    {
        FUZZ_CHECK(++count <= b->m_fixtureCount);
        fixtures->push_back(f);
        CheckFixture(f, b, world.GetContactManager().m_broadPhase, proxies,
                     !(kinematicLag && b->GetType() == kt_kinematicBody));
    }
    FUZZ_CHECK(count == b->m_fixtureCount);

    const ktContactEdge* prevCe = nullptr;
    for (const ktContactEdge* ce = b->GetContactList(); ce; ce = ce->next)
    {
        FUZZ_CHECK(ce->prev == prevCe);
        prevCe = ce;
        const ktContact* c = ce->contact;
        bool isA = ce == &c->m_nodeA;
        FUZZ_CHECK(isA || ce == &c->m_nodeB);
        const ktBody* self = isA ? c->GetFixtureA()->GetBody() : c->GetFixtureB()->GetBody();
        const ktBody* other = isA ? c->GetFixtureB()->GetBody() : c->GetFixtureA()->GetBody();
        FUZZ_CHECK(self == b && ce->other == other);
        FUZZ_CHECK(++*contactEdges <= 2 * world.GetContactCount());
    }
    if (!b->IsActive())
    {
        FUZZ_CHECK(b->GetContactList() == nullptr);
    }

    const ktJointEdge* prevJe = nullptr;
    for (const ktJointEdge* je = b->GetJointList(); je; je = je->next)
    {
        FUZZ_CHECK(je->prev == prevJe);
        prevJe = je;
        const ktJoint* j = je->joint;
        FUZZ_CHECK(Has(joints, const_cast<ktJoint*>(j)));
        bool isA = je == &j->m_edgeA;
        FUZZ_CHECK(isA || je == &j->m_edgeB);
        FUZZ_CHECK((isA ? j->GetBodyA() : j->GetBodyB()) == b);
        FUZZ_CHECK(je->other == (isA ? j->GetBodyB() : j->GetBodyA()));
        FUZZ_CHECK(++*jointEdges <= 2 * world.GetJointCount());
    }
}

void Harness::CheckJoints() const
{
    int count = 0;
    const ktJoint* prev = nullptr;
    for (const ktJoint* j = world.GetJointList(); j; j = j->GetNext())
    {
        FUZZ_CHECK(j->m_prev == prev);
        prev = j;
        FUZZ_CHECK(++count <= static_cast<int>(joints.size()));
        FUZZ_CHECK(Has(joints, const_cast<ktJoint*>(j)));
        FUZZ_CHECK(Has(bodies, const_cast<ktBody*>(j->GetBodyA())));
        FUZZ_CHECK(Has(bodies, const_cast<ktBody*>(j->GetBodyB())));
        FUZZ_CHECK(j->GetBodyA() != j->GetBodyB());
        FUZZ_CHECK(j->m_edgeA.joint == j && j->m_edgeA.other == j->GetBodyB());
        FUZZ_CHECK(j->m_edgeB.joint == j && j->m_edgeB.other == j->GetBodyA());
        FUZZ_CHECK(Finite(j->GetAnchorA()) && Finite(j->GetAnchorB()));
        FUZZ_CHECK(Finite(j->GetReactionForce(60.0f)) && Finite(j->GetReactionTorque(60.0f)));
    }
    FUZZ_CHECK(count == world.GetJointCount() && count == static_cast<int>(joints.size()));
}

// fixtures: every fixture of the world, sorted.
void Harness::CheckContacts(const std::vector<const ktFixture*>& fixtures) const
{
    int count = 0;
    const ktContact* prev = nullptr;
    std::vector<const ktContact*> listed;
    std::vector<std::array<uintptr_t, 4>> pairs; // fixture, child, fixture, child
    for (const ktContact* c = world.GetContactList(); c; c = c->GetNext())
    {
        FUZZ_CHECK(c->m_prev == prev);
        prev = c;
        FUZZ_CHECK(++count <= world.GetContactCount());
        listed.push_back(c);
        const ktFixture* fA = c->GetFixtureA();
        const ktFixture* fB = c->GetFixtureB();
        FUZZ_CHECK(std::binary_search(fixtures.begin(), fixtures.end(), fA));
        FUZZ_CHECK(std::binary_search(fixtures.begin(), fixtures.end(), fB));
        const ktBody* bA = fA->GetBody();
        const ktBody* bB = fB->GetBody();
        FUZZ_CHECK(bA != bB && bA->IsActive() && bB->IsActive());
        FUZZ_CHECK(c->GetChildIndexA() >= 0 &&
                   c->GetChildIndexA() < fA->GetShape()->GetChildCount());
        FUZZ_CHECK(c->GetChildIndexB() >= 0 &&
                   c->GetChildIndexB() < fB->GetShape()->GetChildCount());
        FUZZ_CHECK(c->m_nodeA.contact == c && c->m_nodeA.other == bB);
        FUZZ_CHECK(c->m_nodeB.contact == c && c->m_nodeB.other == bA);

        // One contact per pair of fixture children (checked below).
        std::array<uintptr_t, 4> key = {
            reinterpret_cast<uintptr_t>(fA), static_cast<uintptr_t>(c->GetChildIndexA()),
            reinterpret_cast<uintptr_t>(fB), static_cast<uintptr_t>(c->GetChildIndexB())};
        if (key[2] < key[0])
        {
            std::swap(key[0], key[2]);
            std::swap(key[1], key[3]);
        }
        pairs.push_back(key);

        // A contact not flagged for filtering passes the body veto and the default filter.
        if ((c->m_flags & ktContact::e_filterFlag) == 0)
        {
            FUZZ_CHECK(bB->ShouldCollide(bA));
            const ktFilter& a = fA->GetFilterData();
            const ktFilter& b = fB->GetFilterData();
            bool collide =
                a.groupIndex == b.groupIndex && a.groupIndex != 0
                    ? a.groupIndex > 0
                    : (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
            FUZZ_CHECK(collide);
        }

        const ktManifold* m = c->GetManifold();
        FUZZ_CHECK(m->pointCount >= 0 && m->pointCount <= kt_maxManifoldPoints);
        for (int i = 0; i < m->pointCount; ++i)
        {
            FUZZ_CHECK(Finite(m->points[i].normalImpulse) && Finite(m->points[i].tangentImpulse));
            FUZZ_CHECK(Finite(m->points[i].localPoint));
        }
        FUZZ_CHECK(c->IsTouching() == Has(touching, c));
    }
    FUZZ_CHECK(count == world.GetContactCount());
    std::sort(pairs.begin(), pairs.end());
    FUZZ_CHECK(std::adjacent_find(pairs.begin(), pairs.end()) == pairs.end());
    std::sort(listed.begin(), listed.end());
    for (const ktContact* c : touching)
    {
        FUZZ_CHECK(std::binary_search(listed.begin(), listed.end(), c));
    }
}

void Harness::CheckWorld() const
{
    FUZZ_CHECK(!world.IsLocked());
    int count = 0;
    int proxies = 0;
    int contactEdges = 0;
    int jointEdges = 0;
    std::vector<const ktFixture*> fixtures;
    const ktBody* prev = nullptr;
    for (const ktBody* b = world.GetBodyList(); b; b = b->GetNext())
    {
        FUZZ_CHECK(b->m_prev == prev);
        prev = b;
        FUZZ_CHECK(++count <= static_cast<int>(bodies.size()));
        FUZZ_CHECK(Has(bodies, const_cast<ktBody*>(b)));
        CheckBody(b, &fixtures, &proxies, &contactEdges, &jointEdges);
    }
    FUZZ_CHECK(count == world.GetBodyCount() && count == static_cast<int>(bodies.size()));
    FUZZ_CHECK(proxies == world.GetProxyCount());
    FUZZ_CHECK(contactEdges == 2 * world.GetContactCount());
    FUZZ_CHECK(jointEdges == 2 * world.GetJointCount());
    std::sort(fixtures.begin(), fixtures.end());
    FUZZ_CHECK(std::adjacent_find(fixtures.begin(), fixtures.end()) == fixtures.end());
    CheckJoints();
    CheckContacts(fixtures);
    const ktProfile& p = world.GetProfile();
    FUZZ_CHECK(Finite(p.step) && Finite(p.collide) && Finite(p.solve) && Finite(p.solveTOI));
}

// ------------------------------------------------------------------------------ decoders

ktBody* PickBody(Harness& h, ByteReader& in)
{
    return h.bodies.empty() ? nullptr : h.bodies[in.Index(static_cast<int>(h.bodies.size()))];
}

ktFixture* PickFixture(ktBody* b, ByteReader& in)
{
    if (b == nullptr || b->m_fixtureCount == 0)
    {
        return nullptr;
    }
    ktFixture* f = b->GetFixtureList();
    for (int i = in.Index(b->m_fixtureCount); i > 0; --i)
    {
        f = f->GetNext();
    }
    return f;
}

ktFilter DecodeFilter(ByteReader& in)
{
    ktFilter filter;
    int mode = in.Index(4);
    if (mode >= 2)
    {
        filter.categoryBits = static_cast<uint16_t>(1u << in.Index(4));
        filter.maskBits = mode == 3 ? in.U16() : 0xFFFF;
        filter.groupIndex = static_cast<int16_t>(in.Index(5) - 2);
    }
    return filter;
}

// A unit axis with the given angle.
ktVec2 Axis(float angle)
{
    return ktVec2(cosf(angle), sinf(angle));
}

// ------------------------------------------------------------------------------ body operations

void CreateBody(Harness& h, ByteReader& in)
{
    if (h.bodies.size() >= static_cast<size_t>(kMaxBodies))
    {
        return;
    }
    ktBodyDef def;
    def.type = static_cast<ktBodyType>(in.Index(3));
    def.position = in.Vec(-20.0f, 20.0f);
    def.angle = in.Angle();
    def.linearVelocity = in.Vec(-20.0f, 20.0f);
    def.angularVelocity = in.Range(-20.0f, 20.0f);
    def.linearDamping = in.Range(0.0f, 2.0f);
    def.angularDamping = in.Range(0.0f, 2.0f);
    uint8_t flags = in.U8();
    def.allowSleep = (flags & 1) == 0;
    def.awake = (flags & 2) == 0;
    def.fixedRotation = (flags & 12) == 12;
    def.bullet = (flags & 16) != 0;
    def.active = (flags & 96) != 96;
    def.gravityScale = in.Range(-1.0f, 2.0f);
    if (def.type == kt_staticBody)
    {
        // A static body does not move: giving it a velocity is outside its contract.
        def.linearVelocity.SetZero();
        def.angularVelocity = 0.0f;
    }
    ktBody* b = h.world.CreateBody(&def);
    FUZZ_CHECK(b != nullptr && b->GetType() == def.type);
    h.bodies.push_back(b);
}

void CreateFixture(Harness& h, ByteReader& in)
{
    ktBody* b = PickBody(h, in);
    if (b == nullptr || b->m_fixtureCount >= kMaxFixtures)
    {
        return;
    }
    AnyShape shape;
    shape.Decode(in, 0xF, kMinBodySize);
    ktFixtureDef def;
    def.shape = shape.Get();
    def.density = in.Bool() ? 0.0f : in.Range(0.1f, 5.0f);
    def.friction = in.Range(0.0f, 1.0f);
    def.restitution = in.Range(0.0f, 1.0f);
    def.isSensor = in.Index(8) == 0;
    def.filter = DecodeFilter(in);
    ktFixture* f =
        in.Index(8) == 0 ? b->CreateFixture(shape.Get(), def.density) : b->CreateFixture(&def);
    FUZZ_CHECK(f != nullptr && f->GetBody() == b && b->GetFixtureList() == f);
}

void DestroyFixture(Harness& h, ByteReader& in)
{
    ktBody* b = PickBody(h, in);
    ktFixture* f = PickFixture(b, in);
    if (f != nullptr)
    {
        b->DestroyFixture(f);
    }
}

void ChangeBody(Harness& h, ByteReader& in)
{
    ktBody* b = PickBody(h, in);
    if (b == nullptr)
    {
        return;
    }
    switch (in.Index(14))
    {
    case 0:
    {
        ktBodyType type = static_cast<ktBodyType>(in.Index(3));
        if (type == kt_dynamicBody || !h.GearBound(b, true))
        {
            b->SetType(type);
            FUZZ_CHECK(b->GetType() == type);
        }
        break;
    }
    case 1:
    {
        bool active = in.Index(4) != 0;
        if (active || !h.GearBound(b, false))
        {
            b->SetActive(active);
            FUZZ_CHECK(b->IsActive() == active);
        }
        break;
    }
    case 2:
    {
        ktVec2 p = in.Vec(-20.0f, 20.0f);
        float angle = in.Angle();
        b->SetTransform(p, angle);
        FUZZ_CHECK(b->GetPosition() == p && b->GetAngle() == angle);
        break;
    }
    case 3:
        b->SetLinearVelocity(in.Vec(-30.0f, 30.0f));
        break;
    case 4:
        b->SetAngularVelocity(in.Range(-30.0f, 30.0f));
        break;
    case 5:
    {
        ktVec2 force = in.Vec(-1000.0f, 1000.0f);
        b->ApplyForce(force, b->GetWorldCenter() + in.Vec(-2.0f, 2.0f));
        break;
    }
    case 6:
        b->ApplyTorque(in.Range(-1000.0f, 1000.0f));
        break;
    case 7:
    {
        ktVec2 impulse = in.Vec(-50.0f, 50.0f);
        b->ApplyLinearImpulse(impulse, b->GetWorldCenter() + in.Vec(-2.0f, 2.0f));
        break;
    }
    case 8:
        b->SetAwake(in.Bool());
        break;
    case 9:
        b->SetSleepingAllowed(in.Bool());
        break;
    case 10:
        b->SetFixedRotation(in.Bool());
        break;
    case 11:
    {
        // Inertia about the origin: the part about the centre of mass (a radius of gyration of
        // 0.2 to 1.4) plus the parallel-axis term of the mass the body will actually get (a mass
        // <= 0 becomes 1).
        ktMassData md;
        md.mass = in.Bool() ? 0.0f : in.Range(0.05f, 10.0f);
        md.center = in.Vec(-1.0f, 1.0f);
        float effective = md.mass > 0.0f ? md.mass : 1.0f;
        md.I = in.Bool() ? 0.0f : effective * (ktDot(md.center, md.center) + in.Range(0.04f, 2.0f));
        b->SetMassData(&md);
        break;
    }
    case 12:
        b->ResetMassData();
        break;
    default:
        b->SetLinearDamping(in.Range(0.0f, 2.0f));
        b->SetAngularDamping(in.Range(0.0f, 2.0f));
        b->SetGravityScale(in.Range(-1.0f, 2.0f));
        break;
    }
}

void ChangeFixture(Harness& h, ByteReader& in)
{
    ktBody* b = PickBody(h, in);
    ktFixture* f = PickFixture(b, in);
    if (f == nullptr)
    {
        return;
    }
    switch (in.Index(7))
    {
    case 0:
        f->SetSensor(in.Bool());
        break;
    case 1:
        f->SetFilterData(DecodeFilter(in));
        break;
    case 2:
        f->Refilter();
        break;
    case 3:
        f->SetDensity(in.Bool() ? 0.0f : in.Range(0.1f, 5.0f));
        b->ResetMassData();
        break;
    case 4:
        f->SetFriction(in.Range(0.0f, 1.0f));
        f->SetRestitution(in.Range(0.0f, 1.0f));
        break;
    case 5:
    {
        ktMassData md;
        f->GetMassData(&md);
        FUZZ_CHECK(Finite(md.mass) && Finite(md.center) && Finite(md.I) && md.mass >= 0.0f);
        (void)f->TestPoint(b->GetWorldCenter() + in.Vec(-3.0f, 3.0f));
        break;
    }
    default:
    {
        ktRayCastInput input;
        input.p1 = b->GetPosition() + in.Vec(-8.0f, 8.0f);
        input.p2 = b->GetPosition() + in.Vec(-8.0f, 8.0f);
        input.maxFraction = 1.0f;
        if ((input.p2 - input.p1).Length() < 0.01f)
        {
            break;
        }
        ktRayCastOutput out;
        int child = in.Index(f->GetShape()->GetChildCount());
        if (f->RayCast(&out, input, child))
        {
            FUZZ_CHECK(Finite(out.normal) && out.fraction >= 0.0f && out.fraction <= 1.0f);
        }
        break;
    }
    }
}

// ------------------------------------------------------------------------------ joint operations

bool IsCoupleable(const ktJoint* j)
{
    return j->GetType() == e_revoluteJoint || j->GetType() == e_prismaticJoint;
}

// A gear needs two distinct revolute or prismatic joints with distinct dynamic moving bodies and
// all four bodies active.
ktJoint* CreateGear(Harness& h, ByteReader& in, bool collideConnected)
{
    std::vector<ktJoint*> candidates;
    for (ktJoint* j : h.joints)
    {
        if (IsCoupleable(j))
        {
            candidates.push_back(j);
        }
    }
    if (candidates.size() < 2)
    {
        return nullptr;
    }
    ktJoint* j1 = candidates[in.Index(static_cast<int>(candidates.size()))];
    ktJoint* j2 = candidates[in.Index(static_cast<int>(candidates.size()))];
    if (j1 == j2 || j1->GetBodyB() == j2->GetBodyB())
    {
        return nullptr;
    }
    for (const ktJoint* j : {j1, j2})
    {
        if (j->GetBodyB()->GetType() != kt_dynamicBody || !j->GetBodyA()->IsActive() ||
            !j->GetBodyB()->IsActive())
        {
            return nullptr;
        }
    }
    ktGearJointDef def;
    def.joint1 = j1;
    def.joint2 = j2;
    def.ratio = in.Range(-3.0f, 3.0f);
    def.collideConnected = collideConnected;
    return h.world.CreateJoint(&def);
}

void CreateJoint(Harness& h, ByteReader& in)
{
    if (h.joints.size() >= static_cast<size_t>(kMaxJoints) || h.bodies.size() < 2)
    {
        return;
    }
    int kind = 1 + in.Index(10);
    ktBody* a = PickBody(h, in);
    ktBody* b = PickBody(h, in);
    bool collide = in.Bool();
    if (a == b && kind != e_gearJoint)
    {
        return;
    }
    // Sane lever arms: a joint's anchors lie near its bodies' centres, and a joint with one
    // shared anchor joins bodies close to each other.
    bool near = (a->GetWorldCenter() - b->GetWorldCenter()).Length() <= 4.0f;
    bool oneAnchor = kind == e_revoluteJoint || kind == e_prismaticJoint || kind == e_wheelJoint ||
                     kind == e_weldJoint || kind == e_frictionJoint;
    if (oneAnchor && !near)
    {
        return;
    }
    ktVec2 anchor = 0.5f * (a->GetWorldCenter() + b->GetWorldCenter()) + in.Vec(-0.5f, 0.5f);
    ktJoint* joint = nullptr;
    switch (kind)
    {
    case e_revoluteJoint:
    {
        ktRevoluteJointDef def;
        def.Initialize(a, b, anchor);
        def.enableLimit = in.Bool();
        def.lowerAngle = in.Range(-kt_pi, kt_pi);
        def.upperAngle = def.lowerAngle + in.Range(0.0f, 2.0f * kt_pi);
        def.enableMotor = in.Bool();
        def.motorSpeed = in.Range(-10.0f, 10.0f);
        def.maxMotorTorque = in.Range(0.0f, 1000.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_prismaticJoint:
    {
        ktPrismaticJointDef def;
        def.Initialize(a, b, anchor, Axis(in.Angle()));
        def.enableLimit = in.Bool();
        def.lowerTranslation = in.Range(-5.0f, 5.0f);
        def.upperTranslation = def.lowerTranslation + in.Range(0.0f, 5.0f);
        def.enableMotor = in.Bool();
        def.motorSpeed = in.Range(-10.0f, 10.0f);
        def.maxMotorForce = in.Range(0.0f, 1000.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_distanceJoint:
    {
        ktDistanceJointDef def;
        ktVec2 anchorA = a->GetWorldCenter() + in.Vec(-0.5f, 0.5f);
        ktVec2 anchorB = b->GetWorldCenter() + in.Vec(-0.5f, 0.5f);
        def.Initialize(a, b, anchorA, anchorB);
        def.frequencyHz = in.Bool() ? 0.0f : in.Range(0.0f, 10.0f);
        def.dampingRatio = in.Range(0.0f, 1.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_pulleyJoint:
    {
        ktPulleyJointDef def;
        ktVec2 anchorA = a->GetWorldCenter() + in.Vec(-0.5f, 0.5f);
        ktVec2 anchorB = b->GetWorldCenter() + in.Vec(-0.5f, 0.5f);
        ktVec2 groundA = anchorA + in.Vec(-5.0f, 5.0f);
        ktVec2 groundB = anchorB + in.Vec(-5.0f, 5.0f);
        float ratio = in.Range(0.25f, 4.0f);
        def.Initialize(a, b, groundA, groundB, anchorA, anchorB, ratio);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_mouseJoint:
    {
        ktMouseJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.target = b->GetWorldCenter() + in.Vec(-0.5f, 0.5f);
        def.maxForce = in.Range(0.0f, 2000.0f);
        def.frequencyHz = in.Range(0.0f, 10.0f);
        def.dampingRatio = in.Range(0.0f, 1.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_gearJoint:
        joint = CreateGear(h, in, collide);
        break;
    case e_wheelJoint:
    {
        ktWheelJointDef def;
        def.Initialize(a, b, anchor, Axis(in.Angle()));
        def.enableMotor = in.Bool();
        def.motorSpeed = in.Range(-10.0f, 10.0f);
        def.maxMotorTorque = in.Range(0.0f, 1000.0f);
        def.frequencyHz = in.Bool() ? 0.0f : in.Range(0.0f, 10.0f);
        def.dampingRatio = in.Range(0.0f, 1.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_weldJoint:
    {
        ktWeldJointDef def;
        def.Initialize(a, b, anchor);
        def.frequencyHz = in.Bool() ? 0.0f : in.Range(0.0f, 10.0f);
        def.dampingRatio = in.Range(0.0f, 1.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    case e_frictionJoint:
    {
        ktFrictionJointDef def;
        def.Initialize(a, b, anchor);
        def.maxForce = in.Range(0.0f, 100.0f);
        def.maxTorque = in.Range(0.0f, 100.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    default:
    {
        ktRopeJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        def.localAnchorA = a->GetLocalCenter() + in.Vec(-0.5f, 0.5f);
        def.localAnchorB = b->GetLocalCenter() + in.Vec(-0.5f, 0.5f);
        def.maxLength = in.Range(0.0f, 10.0f);
        def.collideConnected = collide;
        joint = h.world.CreateJoint(&def);
        break;
    }
    }
    if (joint != nullptr)
    {
        FUZZ_CHECK(joint->GetType() == kind && h.world.GetJointList() == joint);
        h.joints.push_back(joint);
    }
    else
    {
        FUZZ_CHECK(kind == e_gearJoint);
    }
}

void ChangeJoint(Harness& h, ByteReader& in)
{
    if (h.joints.empty())
    {
        return;
    }
    ktJoint* j = h.joints[in.Index(static_cast<int>(h.joints.size()))];
    int what = in.Index(4);
    switch (j->GetType())
    {
    case e_revoluteJoint:
    {
        ktRevoluteJoint* r = static_cast<ktRevoluteJoint*>(j);
        float lower = in.Range(-kt_pi, kt_pi);
        float upper = lower + in.Range(0.0f, 2.0f * kt_pi);
        if (what == 0)
        {
            r->EnableLimit(in.Bool());
        }
        else if (what == 1)
        {
            r->SetLimits(lower, upper);
        }
        else if (what == 2)
        {
            r->EnableMotor(in.Bool());
        }
        else
        {
            r->SetMotorSpeed(in.Range(-10.0f, 10.0f));
        }
        r->SetMaxMotorTorque(in.Range(0.0f, 1000.0f));
        FUZZ_CHECK(Finite(r->GetJointAngle()) && Finite(r->GetJointSpeed()));
        FUZZ_CHECK(Finite(r->GetMotorTorque(60.0f)));
        break;
    }
    case e_prismaticJoint:
    {
        ktPrismaticJoint* p = static_cast<ktPrismaticJoint*>(j);
        float lower = in.Range(-5.0f, 5.0f);
        float upper = lower + in.Range(0.0f, 5.0f);
        if (what == 0)
        {
            p->EnableLimit(in.Bool());
        }
        else if (what == 1)
        {
            p->SetLimits(lower, upper);
        }
        else if (what == 2)
        {
            p->EnableMotor(in.Bool());
        }
        else
        {
            p->SetMotorSpeed(in.Range(-10.0f, 10.0f));
        }
        p->SetMaxMotorForce(in.Range(0.0f, 1000.0f));
        FUZZ_CHECK(Finite(p->GetJointTranslation()) && Finite(p->GetJointSpeed()));
        FUZZ_CHECK(Finite(p->GetMotorForce(60.0f)));
        break;
    }
    case e_wheelJoint:
    {
        ktWheelJoint* w = static_cast<ktWheelJoint*>(j);
        if (what == 0)
        {
            w->EnableMotor(in.Bool());
        }
        else
        {
            w->SetMotorSpeed(in.Range(-10.0f, 10.0f));
        }
        w->SetMaxMotorTorque(in.Range(0.0f, 1000.0f));
        w->SetSpringFrequency(in.Range(0.0f, 10.0f));
        w->SetSpringDampingRatio(in.Range(0.0f, 1.0f));
        FUZZ_CHECK(Finite(w->GetJointTranslation()) && Finite(w->GetJointSpeed()));
        FUZZ_CHECK(Finite(w->GetMotorTorque(60.0f)));
        break;
    }
    case e_distanceJoint:
    {
        ktDistanceJoint* d = static_cast<ktDistanceJoint*>(j);
        d->SetLength(in.Range(0.0f, 10.0f));
        d->SetFrequency(in.Bool() ? 0.0f : in.Range(0.0f, 10.0f));
        d->SetDampingRatio(in.Range(0.0f, 1.0f));
        break;
    }
    case e_mouseJoint:
    {
        ktMouseJoint* m = static_cast<ktMouseJoint*>(j);
        m->SetTarget(j->GetBodyB()->GetWorldCenter() + in.Vec(-3.0f, 3.0f));
        m->SetMaxForce(in.Range(0.0f, 2000.0f));
        m->SetFrequency(in.Range(0.0f, 10.0f));
        m->SetDampingRatio(in.Range(0.0f, 1.0f));
        break;
    }
    case e_weldJoint:
    {
        ktWeldJoint* w = static_cast<ktWeldJoint*>(j);
        w->SetFrequency(in.Bool() ? 0.0f : in.Range(0.0f, 10.0f));
        w->SetDampingRatio(in.Range(0.0f, 1.0f));
        break;
    }
    case e_frictionJoint:
    {
        ktFrictionJoint* f = static_cast<ktFrictionJoint*>(j);
        f->SetMaxForce(in.Range(0.0f, 100.0f));
        f->SetMaxTorque(in.Range(0.0f, 100.0f));
        break;
    }
    case e_gearJoint:
        static_cast<ktGearJoint*>(j)->SetRatio(in.Range(-3.0f, 3.0f));
        break;
    case e_pulleyJoint:
    {
        ktPulleyJoint* p = static_cast<ktPulleyJoint*>(j);
        FUZZ_CHECK(Finite(p->GetLengthA()) && Finite(p->GetLengthB()));
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------------------ world operations

// Whether the joints over-constrain some body: a cycle in the graph of the joints that hold their
// bodies rigidly, with all static and kinematic bodies taken as one ground node. Mouse and
// friction joints only apply bounded forces and a gear couples its joints consistently by
// construction, so they add no edges.
bool OverConstrained(const Harness& h)
{
    const int ground = static_cast<int>(h.bodies.size());
    std::vector<int> parent(h.bodies.size() + 1);
    for (size_t i = 0; i < parent.size(); ++i)
    {
        parent[i] = static_cast<int>(i);
    }
    auto node = [&](const ktBody* b)
    {
        auto it = std::find(h.bodies.begin(), h.bodies.end(), b);
        return b->GetType() == kt_dynamicBody ? static_cast<int>(it - h.bodies.begin()) : ground;
    };
    auto root = [&](int i)
    {
        while (parent[i] != i)
        {
            i = parent[i];
        }
        return i;
    };
    for (const ktJoint* j : h.joints)
    {
        ktJointType type = j->GetType();
        if (type == e_mouseJoint || type == e_frictionJoint || type == e_gearJoint)
        {
            continue;
        }
        int a = root(node(j->GetBodyA()));
        int b = root(node(j->GetBodyB()));
        if (a == b)
        {
            // A joint between two immovable bodies moves nothing.
            if (node(j->GetBodyA()) != ground || node(j->GetBodyB()) != ground)
            {
                return true;
            }
            continue;
        }
        parent[a] = b;
    }
    return false;
}

void Step(Harness& h, ByteReader& in)
{
    if (h.steps >= kMaxSteps)
    {
        return;
    }
    ++h.steps;
    static const float kSteps[] = {0.0f, 1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 120.0f};
    int pick = in.Index(5);
    float dt = pick < 4 ? kSteps[pick] : in.Range(1.0f / 480.0f, 0.1f);
    int velocityIterations = 1 + in.Index(12);
    int positionIterations = in.Index(9);
    if (dt > 0.0f && h.world.GetContinuousPhysics())
    {
        h.kinematicLag = h.kinematicLag || h.world.GetSubStepping();
        for (const ktBody* b : h.bodies)
        {
            bool moving =
                b->GetLinearVelocity().LengthSquared() > 0.0f || b->GetAngularVelocity() != 0.0f;
            h.kinematicLag =
                h.kinematicLag || (b->GetType() == kt_kinematicBody && !b->IsAwake() && moving);
        }
    }
    std::vector<ktVec3> before; // position and angle
    for (const ktBody* b : h.bodies)
    {
        before.push_back(ktVec3(b->GetPosition().x, b->GetPosition().y, b->GetAngle()));
    }
    h.world.Step(dt, velocityIterations, positionIterations);

    // Joints can make a world run away (a body jumping or turning more than kRunaway in one
    // step): their position corrections are not clamped and diverge when their effective-mass
    // matrices are near singular in single precision (a small body held at a long lever arm) or
    // when joints contradict each other. Such a world is no longer sane and ends the input; only
    // contradicting joints (an over-constrained world) may run away within a single step all the
    // way to non-finite values. Any other non-finite value is a fault. (Without joints a body can
    // also cover many metres in one step, through a cascade of time-of-impact events, but every
    // correction stays bounded.)
    bool overConstrained = OverConstrained(h);
    bool finite = true;
    bool runaway = false;
    for (size_t i = 0; i < h.bodies.size(); ++i)
    {
        const ktBody* b = h.bodies[i];
        finite = finite && Finite(b->GetTransform()) && Finite(b->GetAngle()) &&
                 Finite(b->GetLinearVelocity()) && Finite(b->GetAngularVelocity());
        ktVec2 jump = b->GetPosition() - ktVec2(before[i].x, before[i].y);
        float turn = b->GetAngle() - before[i].z;
        runaway =
            runaway || ktMax(ktAbs(jump.x), ktAbs(jump.y)) > kRunaway || ktAbs(turn) > kRunaway;
    }
    FUZZ_CHECK(finite || overConstrained);
    h.diverged = !finite || (runaway && !h.joints.empty());
}

void Settings(Harness& h, ByteReader& in)
{
    switch (in.Index(7))
    {
    case 0:
        h.world.SetAllowSleeping(in.Bool());
        break;
    case 1:
        h.world.SetWarmStarting(in.Bool());
        break;
    case 2:
        h.world.SetContinuousPhysics(in.Bool());
        break;
    case 3:
        h.world.SetSubStepping(in.Bool());
        break;
    case 4:
        h.world.SetGravity(in.Vec(-20.0f, 20.0f));
        break;
    case 5:
        h.world.SetAutoClearForces(in.Bool());
        break;
    default:
        h.world.ClearForces();
        break;
    }
}

struct QueryCollector : public ktQueryCallback
{
    const Harness* h;
    std::vector<const ktFixture*> reported;
    size_t stopAfter = 0; // 0: never stop

    bool ReportFixture(ktFixture* fixture) override
    {
        FUZZ_CHECK(Has(h->bodies, fixture->GetBody()) && fixture->GetBody()->IsActive());
        reported.push_back(fixture);
        return stopAfter == 0 || reported.size() < stopAfter;
    }
};

void Query(Harness& h, ByteReader& in)
{
    ktVec2 c = in.Vec(-30.0f, 30.0f);
    ktVec2 e = in.Vec(0.01f, 10.0f);
    ktAABB box;
    box.lowerBound = c - e;
    box.upperBound = c + e;
    QueryCollector all;
    all.h = &h;
    h.world.QueryAABB(&all, box);
    size_t overlapping = 0;
    for (const ktBody* b : h.bodies)
    {
        if (!b->IsActive())
        {
            continue;
        }
        for (const ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            for (int i = 0; i < f->m_proxyCount; ++i)
            {
                if (ktTestOverlap(f->GetAABB(i), box))
                {
                    ++overlapping;
                    FUZZ_CHECK(Has(all.reported, f));
                }
            }
        }
    }
    FUZZ_CHECK(all.reported.size() >= overlapping);

    QueryCollector first;
    first.h = &h;
    first.stopAfter = 1;
    h.world.QueryAABB(&first, box);
    FUZZ_CHECK(first.reported.size() == (all.reported.empty() ? 0u : 1u));
}

struct ClosestHit : public ktRayCastCallback
{
    const Harness* h;
    ktVec2 p1, p2;
    float fraction = 1.0f;
    bool hit = false;

    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float f) override
    {
        FUZZ_CHECK(Has(h->bodies, fixture->GetBody()) && fixture->GetBody()->IsActive());
        FUZZ_CHECK(Finite(point) && Finite(normal) && f >= 0.0f && f <= fraction);
        FUZZ_CHECK(NearVec(point, (1.0f - f) * p1 + f * p2, 1e-4f * (1.0f + (p2 - p1).Length())));
        hit = true;
        fraction = f;
        return f;
    }
};

void Cast(Harness& h, ByteReader& in)
{
    ClosestHit cb;
    cb.h = &h;
    cb.p1 = in.Vec(-30.0f, 30.0f);
    cb.p2 = in.Vec(-30.0f, 30.0f);
    if ((cb.p2 - cb.p1).Length() < 0.01f)
    {
        return;
    }
    h.world.RayCast(&cb, cb.p1, cb.p2);

    // Brute force over every child of every active fixture: the closest hit of all, and the
    // closest on bodies whose proxies surely cover them (see Harness::kinematicLag).
    ktRayCastInput input;
    input.p1 = cb.p1;
    input.p2 = cb.p2;
    input.maxFraction = 1.0f;
    float closest = 1.0f;
    float closestCovered = 1.0f;
    bool any = false;
    bool anyCovered = false;
    for (const ktBody* b : h.bodies)
    {
        if (!b->IsActive())
        {
            continue;
        }
        bool covered = !(h.kinematicLag && b->GetType() == kt_kinematicBody);
        for (const ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
            {
                ktRayCastOutput out;
                if (f->RayCast(&out, input, i))
                {
                    any = true;
                    closest = ktMin(closest, out.fraction);
                    anyCovered = anyCovered || covered;
                    closestCovered = covered ? ktMin(closestCovered, out.fraction) : closestCovered;
                }
            }
        }
    }
    FUZZ_CHECK(!cb.hit || any);
    FUZZ_CHECK(cb.hit || !anyCovered);
    if (anyCovered)
    {
        FUZZ_CHECK(cb.hit && cb.fraction >= closest && cb.fraction <= closestCovered);
        FUZZ_CHECK(cb.fraction == closest || h.kinematicLag);
    }
}

// Debug drawing that checks every primitive the world hands it.
class CheckingDraw : public ktDraw
{
public:
    void DrawPolygon(const ktVec2* v, int n, const ktColor& color) override
    {
        Polygon(v, n, color);
    }
    void DrawSolidPolygon(const ktVec2* v, int n, const ktColor& color) override
    {
        Polygon(v, n, color);
    }
    void DrawCircle(const ktVec2& center, float radius, const ktColor& color) override
    {
        FUZZ_CHECK(Finite(center) && Finite(radius) && radius >= 0.0f && Sound(color));
    }
    void DrawSolidCircle(const ktVec2& center, float radius, const ktVec2& axis,
                         const ktColor& color) override
    {
        FUZZ_CHECK(Finite(center) && Finite(radius) && radius >= 0.0f && Finite(axis));
        FUZZ_CHECK(Sound(color));
    }
    void DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& color) override
    {
        FUZZ_CHECK(Finite(p1) && Finite(p2) && Sound(color));
    }
    void DrawTransform(const ktTransform& xf) override { FUZZ_CHECK(Finite(xf)); }

private:
    static bool Sound(const ktColor& c)
    {
        return c.r >= 0.0f && c.r <= 1.0f && c.g >= 0.0f && c.g <= 1.0f && c.b >= 0.0f &&
               c.b <= 1.0f;
    }
    static void Polygon(const ktVec2* v, int n, const ktColor& color)
    {
        FUZZ_CHECK(n >= 1 && n <= kt_maxPolygonVertices && Sound(color));
        for (int i = 0; i < n; ++i)
        {
            FUZZ_CHECK(Finite(v[i]));
        }
    }
};

void Draw(Harness& h, ByteReader& in)
{
    CheckingDraw draw;
    draw.SetFlags(in.U8() & 0x1F);
    h.world.SetDebugDraw(&draw);
    h.world.DrawDebugData();
    h.world.SetDebugDraw(nullptr);
}

} // namespace

// ------------------------------------------------------------------------------ entry point

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    ktVec2 gravity = in.Bool() ? ktVec2(0.0f, -10.0f) : in.Vec(-20.0f, 20.0f);
    Harness h(gravity);
    while (!in.Empty())
    {
        int op = in.Index(24);
        switch (op)
        {
        case 0:
        case 1:
        case 2:
            CreateBody(h, in);
            break;
        case 3:
        {
            ktBody* b = PickBody(h, in);
            if (b != nullptr)
            {
                h.DestroyBody(b);
            }
            break;
        }
        case 4:
        case 5:
        case 6:
            CreateFixture(h, in);
            break;
        case 7:
            DestroyFixture(h, in);
            break;
        case 8:
        case 9:
            CreateJoint(h, in);
            break;
        case 10:
            if (!h.joints.empty())
            {
                h.DestroyJoint(h.joints[in.Index(static_cast<int>(h.joints.size()))]);
            }
            break;
        case 11:
        case 12:
            ChangeBody(h, in);
            break;
        case 13:
            ChangeFixture(h, in);
            break;
        case 14:
            ChangeJoint(h, in);
            break;
        case 15:
            Settings(h, in);
            break;
        case 16:
            Query(h, in);
            break;
        case 17:
            Cast(h, in);
            break;
        case 18:
            Draw(h, in);
            break;
        case 19:
            // Rare: the dump is long text (run.sh closes the harness's standard output).
            if (in.Index(8) == 0)
            {
                h.world.Dump();
            }
            break;
        default:
            Step(h, in);
            break;
        }
        if (h.diverged)
        {
            break;
        }
        h.CheckWorld();
    }
    return 0;
}
