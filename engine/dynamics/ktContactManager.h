#ifndef KT_CONTACT_MANAGER_H
#define KT_CONTACT_MANAGER_H

#include "../collision/ktBroadPhase.h"
#include "contacts/ktContact.h"

class ktBlockAllocator;
class ktStackAllocator;
class ktTaskSystem;
class ktContactFilter;
class ktContactListener;

/// The filter and listener a contact manager uses until the application installs its own: the
/// default collision rule and a listener that ignores every event.
extern ktContactFilter kt_defaultFilter;
extern ktContactListener kt_defaultListener;

/// The narrow phase hands its contacts to a task system's workers only from this many contacts
/// other than pairs of circles on: below it, the gathering and the walk cost about what the workers
/// would save.
constexpr int kt_minSharedContacts = 2048;

/// The listener to tell a step's events: none for the default one, whose calls would do nothing
/// but cost a virtual call (and a copy of the old manifold for PreSolve) per contact.
inline ktContactListener* ktEventListener(ktContactListener* listener)
{
    return listener == &kt_defaultListener ? nullptr : listener;
}

/// Owns the broad-phase and the world's contacts: creates a contact for every new broad-phase
/// pair that the filters allow, updates every contact once per step and destroys those whose fat
/// boxes separated or whose pair is no longer allowed. Owned by the world.
class ktContactManager
{
public:
    ktContactManager();

    /// The broad-phase pair callback; each argument is a fixture's proxy record.
    void AddPair(void* proxyUserDataA, void* proxyUserDataB);

    /// Reports the pairs of every proxy moved or touched since the last search to AddPair.
    void FindNewContacts();

    /// The same with the broad-phase's tree queries on the task system's workers.
    void FindNewContacts(ktTaskSystem* tasks);

    /// Links a new contact at the head of the world's list, of the continuous pass's candidates
    /// when it is one (e_toiCandidateFlag, set at its creation), and of both bodies' contact lists.
    /// Wakes nothing and calls no listener.
    void Insert(ktContact* contact);

    /// Unlinks and destroys a contact, reporting EndContact first if it was touching.
    void Destroy(ktContact* contact);

    /// The narrow phase of a step: re-filters flagged contacts, destroys those whose fat boxes no
    /// longer overlap, and updates the rest (firing the listener's begin, end and pre-solve).
    void Collide();

    /// The same narrow phase with the manifolds of the contacts whose bodies move computed on the
    /// task system's workers (scratch from `allocator`); the filters, the destruction, the state
    /// changes and the listener's events then follow on the calling thread, contact by contact in
    /// list order, exactly as Collide does them. Without a task system, Collide.
    void Collide(ktTaskSystem* tasks, ktStackAllocator* allocator);

    ktBroadPhase m_broadPhase; ///< the proxies of every active fixture child
    ktContact* m_contactList;  ///< newest contact first
    int m_contactCount;        ///< number of contacts in the list
    int m_circlePairCount;     ///< those between two circles, the narrow phase's cheapest kind

    /// The contacts that can tunnel (a static, kinematic or bullet body takes part), in world list
    /// order, linked through their continuous-pass state (ktContact::TOI). Membership is decided
    /// once, at creation (ktContact::CanTunnel); the continuous pass walks only this list.
    ktContact* m_toiList;
    ktContactFilter* m_contactFilter;     ///< pair filter, not owned; null lets every pair through
    ktContactListener* m_contactListener; ///< event receiver, not owned; may be null
    ktBlockAllocator* m_allocator;        ///< the world's allocator that holds the contacts

private:
    /// What the parallel half of Collide found for a contact.
    enum class Precomputed : unsigned char
    {
        e_nothing, ///< its bodies rested: everything is done in CollideOne
        e_apart,   ///< the fat boxes no longer overlap
        e_update,  ///< the fat boxes overlap and the update is computed
        e_applied  ///< the update is computed and stored: nothing is left for CollideOne
    };

    /// One contact of the narrow phase; it may be destroyed. `result` holds the update when
    /// `precomputed` says so.
    void CollideOne(ktContact* c, Precomputed precomputed, const ktContact::UpdateResult* result);
};

#endif
