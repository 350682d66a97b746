// Contacts: the persistent record of one pair of fixture children whose broad-phase boxes overlap.
// A contact holds the pair's current manifold, whether the pair touches, the mixed material values
// and the two edges that link both bodies into the contact graph. Concrete classes differ only in
// the collision routine that fills the manifold; a registry indexed by the two shape kinds picks
// the class.
//
// Sections: material mixing - adjacency edge and registry row - continuous-pass state - contact
// base.
#ifndef KT_CONTACT_H
#define KT_CONTACT_H

#include "../../collision/ktManifold.h"
#include "../../collision/shapes/ktShape.h"
#include "../../foundation/ktBlockAllocator.h"
#include "../../foundation/ktMath.h"

#include <cstdint>
#include <new>

class ktBody;
class ktContact;
class ktFixture;
class ktContactListener;

// -------------------------------------------------------------------------------- material mixing

/// Friction of a pair: the geometric mean, so that a frictionless surface makes every pair it
/// takes part in frictionless.
inline float ktMixFriction(float friction1, float friction2)
{
    return sqrtf(friction1 * friction2);
}

/// Restitution of a pair: the bouncier surface wins, so a rubber ball bounces on anything.
inline float ktMixRestitution(float restitution1, float restitution2)
{
    return restitution1 > restitution2 ? restitution1 : restitution2;
}

// -------------------------------------------------------------- adjacency edge and registry row

/// Links a contact into one body's doubly linked contact list (newest first). Each contact embeds
/// two: one in body A's list pointing at body B, one in body B's list pointing at body A.
struct ktContactEdge
{
    ktBody* other;       ///< the body at the contact's other end
    ktContact* contact;  ///< the contact this edge belongs to
    ktContactEdge* prev; ///< previous edge in the body's contact list, or null
    ktContactEdge* next; ///< next edge in the body's contact list, or null
};

typedef ktContact* ktContactCreateFcn(ktFixture* fixtureA, int indexA, ktFixture* fixtureB,
                                      int indexB, ktBlockAllocator* allocator);
typedef void ktContactDestroyFcn(ktContact* contact, ktBlockAllocator* allocator);
typedef void ktContactCollideFcn(ktContact* contact, ktManifold* manifold, const ktTransform& xfA,
                                 const ktTransform& xfB);

/// One cell of the 4 x 4 registry. `primary` is false in the mirrored cell [B][A] of a pair of
/// different kinds: creation then swaps the fixtures so that fixture A has the registering kind.
struct ktContactRegister
{
    ktContactCreateFcn* createFcn;   ///< builds the contact class of this pair of shape kinds
    ktContactDestroyFcn* destroyFcn; ///< destroys it and returns its block
    ktContactCollideFcn* collideFcn; ///< fills its manifold
    bool primary; ///< false in the mirrored cell: fixtures are swapped on creation
};

// ------------------------------------------------------------------------- continuous-pass state

/// What the continuous pass keeps of a contact that can tunnel (one with e_toiCandidateFlag): only
/// such contacts carry it, in their block right after the contact record, so that the many others
/// (two ordinary dynamic bodies) spend no memory on it.
struct ktContactTOI
{
    // The contact manager's list of the contacts the continuous pass examines, newest first like
    // the world list, so that it is that list's order.
    ktContact* prev; ///< previous on the continuous-candidate list
    ktContact* next; ///< next on the continuous-candidate list
    int count;       ///< sub-steps of the continuous pass this step that involved the contact
    float toi;       ///< cached time of impact, a fraction of the step; valid with e_toiFlag

    /// The state of a fresh contact and of one at the start of a continuous pass: no sub-steps,
    /// no cached time of impact.
    static ktContactTOI Reset() { return {nullptr, nullptr, 0, 1.0f}; }
    /// Whether the counters hold the reset state (the links are the list's business).
    static bool IsReset(const ktContactTOI& s) { return s.count == 0 && s.toi == 1.0f; }
};

// ---------------------------------------------------------------------------------- contact base

/// A potential or actual touch between two fixture children. Contacts are made and destroyed only
/// by the contact manager, from blocks of the world's block allocator.
class ktContact
{
public:
    enum
    {
        e_islandFlag = 0x0001,       ///< already placed in the island being built
        e_touchingFlag = 0x0002,     ///< the manifold has points (sensors: the shapes overlap)
        e_enabledFlag = 0x0004,      ///< the solver uses the contact; set again at every update
        e_filterFlag = 0x0008,       ///< the pair must pass the filters again at the next Collide
        e_toiFlag = 0x0020,          ///< TOI().toi holds a valid cached time of impact
        e_toiCandidateFlag = 0x0040, ///< on the contact manager's list of pairs that can tunnel
        e_toiAheadFlag = 0x0080      ///< TOI().toi holds the pass's first time, from the solve
    };

    /// The manifold of the last update, in the shapes' local coordinates.
    ktManifold* GetManifold() { return &m_manifold; }
    /// The manifold of the last update, in the shapes' local coordinates.
    const ktManifold* GetManifold() const { return &m_manifold; }

    /// The manifold in world coordinates, from both body transforms and both shape radii.
    void GetWorldManifold(ktWorldManifold* worldManifold) const;

    /// Whether the shapes touched at the last update (manifold not empty); sensors touch without a
    /// manifold.
    bool IsTouching() const { return (m_flags & e_touchingFlag) != 0; }

    /// Disabling lasts until the next update (one step when called from PreSolve).
    void SetEnabled(bool flag)
    {
        if (flag)
        {
            m_flags |= e_enabledFlag;
        }
        else
        {
            m_flags &= ~e_enabledFlag;
        }
    }
    /// Whether the solver will use the contact this step.
    bool IsEnabled() const { return (m_flags & e_enabledFlag) != 0; }

    /// Makes the next Collide run the pair through the body veto and the contact filter again.
    void FlagForFiltering() { m_flags |= e_filterFlag; }

    /// The next contact in the world's list, or null at its end.
    ktContact* GetNext() { return m_next; }
    /// The next contact in the world's list, or null at its end.
    const ktContact* GetNext() const { return m_next; }

    /// The first fixture of the pair.
    ktFixture* GetFixtureA() { return m_fixtureA; }
    /// The first fixture of the pair.
    const ktFixture* GetFixtureA() const { return m_fixtureA; }
    /// The child of fixture A's shape in the pair (an edge of a chain; 0 otherwise).
    int GetChildIndexA() const { return m_indexA; }
    /// The second fixture of the pair.
    ktFixture* GetFixtureB() { return m_fixtureB; }
    /// The second fixture of the pair.
    const ktFixture* GetFixtureB() const { return m_fixtureB; }
    /// The child of fixture B's shape in the pair (an edge of a chain; 0 otherwise).
    int GetChildIndexB() const { return m_indexB; }

    /// Overrides the mixed friction; it persists until ResetFriction.
    void SetFriction(float friction) { m_friction = friction; }
    /// The friction coefficient used by the solver.
    float GetFriction() const { return m_friction; }
    /// Mixes the fixtures' current friction again.
    void ResetFriction();

    /// Overrides the mixed restitution; it persists until ResetRestitution.
    void SetRestitution(float restitution) { m_restitution = restitution; }
    /// The restitution used by the solver.
    float GetRestitution() const { return m_restitution; }
    /// Mixes the fixtures' current restitution again.
    void ResetRestitution();

    /// Surface speed along the manifold tangent (a conveyor belt). Reset to 0 at every update, so
    /// only a PreSolve callback can make it non-zero for a step.
    void SetTangentSpeed(float speed) { m_tangentSpeed = speed; }
    /// Surface speed along the tangent (m/s).
    float GetTangentSpeed() const { return m_tangentSpeed; }

    /// Fills the manifold of the two shapes at the given body transforms, with the collision
    /// routine the registry holds for the pair of shape kinds.
    void Evaluate(ktManifold* manifold, const ktTransform& xfA, const ktTransform& xfB);

    /// The collision routine of the contact's pair of shape kinds: the Collide of its class.
    ktContactCollideFcn* GetCollideFcn() const;

    /// The continuous pass's state; only for a contact with e_toiCandidateFlag.
    ktContactTOI& TOI()
    {
        ktAssert((m_flags & e_toiCandidateFlag) != 0, "only a candidate has a continuous state");
        return *reinterpret_cast<ktContactTOI*>(reinterpret_cast<char*>(this) + sizeof(ktContact));
    }
    /// The continuous pass's state; only for a contact with e_toiCandidateFlag.
    const ktContactTOI& TOI() const { return const_cast<ktContact*>(this)->TOI(); }

    /// Whether the continuous pass must look at a pair of bodies: one is static or kinematic (a
    /// moving body may tunnel into it) or a bullet (it tunnels into anything). Two ordinary
    /// dynamic bodies are left to the discrete solver. A contact's bodies keep their types and
    /// bullet flags for its whole life (a type change destroys the body's contacts), so this is
    /// decided once, when the contact is made (e_toiCandidateFlag).
    static bool CanTunnel(const ktBody* bodyA, const ktBody* bodyB);

    /// Builds the contact class registered for the two shape kinds, or returns null if the pair of
    /// kinds has none. The fixtures may come back swapped: callers must re-read them from the
    /// returned contact.
    static ktContact* Create(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB,
                             ktBlockAllocator* allocator);

    /// Wakes both bodies if the manifold had points, then destroys the contact and frees its block.
    static void Destroy(ktContact* contact, ktBlockAllocator* allocator);

    /// Recomputes the manifold and the touching state at the bodies' current transforms, carries
    /// the impulses of persisting points over, and reports begin, end and pre-solve events to the
    /// listener (if not null). The same as ComputeUpdate, then ApplyUpdate.
    void Update(ktContactListener* listener);

    /// What an update finds, before it is applied.
    struct UpdateResult
    {
        ktManifold manifold; ///< the new manifold, with the impulses of persisting points
        bool touching;       ///< whether the shapes touch
        bool sensor;         ///< whether either fixture was a sensor when it was computed
    };

    /// The first half of Update: reads the contact, its fixtures and its bodies' transforms and
    /// writes only *result, so that many contacts can be computed on several threads at once.
    void ComputeUpdate(UpdateResult* result);

    /// The second half of Update, on the thread that steps the world: stores the manifold and the
    /// touching state, wakes the bodies when touching changed, and reports to the listener. The
    /// result must have been computed at the current transforms and sensor flags.
    void ApplyUpdate(const UpdateResult& result, ktContactListener* listener);

    /// ApplyUpdate without the listener: stores the result and wakes the bodies when touching
    /// changed. Returns whether the contact touched before.
    bool StoreUpdate(const UpdateResult& result);

    // The contact manager, the island builder, the continuous step and the solvers work on these
    // directly. Pointers first, then the four-byte fields: the record has no padding, so that the
    // block allocator's class of its exact size holds it (a world keeps tens of thousands, most of
    // them never touching). Hence also no virtual functions: the shape kinds pick the collision
    // routine through the registry, and the continuous pass's state (ktContactTOI) follows the
    // record only in the blocks of the contacts that can tunnel.
    ktContact* m_prev; ///< previous contact in the world's list
    ktContact* m_next; ///< next contact in the world's list

    ktContactEdge m_nodeA; ///< link into body A's contact list
    ktContactEdge m_nodeB; ///< link into body B's contact list

    ktFixture* m_fixtureA; ///< first fixture
    ktFixture* m_fixtureB; ///< second fixture

    uint32_t m_flags; ///< the e_*Flag bits

    int m_indexA; ///< child index on fixture A
    int m_indexB; ///< child index on fixture B

    ktManifold m_manifold; ///< manifold of the last update

    float m_friction;    ///< mixed or overridden friction
    float m_restitution; ///< mixed or overridden restitution

    float m_tangentSpeed; ///< surface speed (m/s)

protected:
    ktContact(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB);

    /// The body of every concrete class's static Create: a block for the record (and the
    /// continuous-pass state if the pair can tunnel), constructed.
    template <typename T>
    static ktContact* Construct(ktFixture* fixtureA, int indexA, ktFixture* fixtureB, int indexB,
                                ktBlockAllocator* allocator)
    {
        static_assert(sizeof(T) == sizeof(ktContact),
                      "a contact class adds no fields: the continuous-pass state follows the base");
        void* mem = allocator->Allocate(BlockSize(IsCandidate(fixtureA, fixtureB)));
        return new (mem) T(fixtureA, indexA, fixtureB, indexB);
    }

    /// The body of every concrete class's static Destroy: destructor, then the block back.
    template <typename T> static void Destruct(ktContact* contact, ktBlockAllocator* allocator)
    {
        int size = BlockSize((contact->m_flags & e_toiCandidateFlag) != 0);
        static_cast<T*>(contact)->~T();
        allocator->Free(contact, size);
    }

private:
    /// Whether a contact of the two fixtures is a continuous-pass candidate (CanTunnel).
    static bool IsCandidate(const ktFixture* fixtureA, const ktFixture* fixtureB);
    /// The bytes of a contact's block.
    static int BlockSize(bool candidate)
    {
        return static_cast<int>(sizeof(ktContact) + (candidate ? sizeof(ktContactTOI) : 0));
    }

    static void AddType(ktContactCreateFcn* createFcn, ktContactDestroyFcn* destroyFcn,
                        ktContactCollideFcn* collideFcn, ktShape::Type typeA, ktShape::Type typeB);
    static void InitializeRegisters();

    static ktContactRegister s_registers[ktShape::e_typeCount][ktShape::e_typeCount];
};

#endif
