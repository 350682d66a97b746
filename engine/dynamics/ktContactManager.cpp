// Sections: defaults - destruction - narrow phase - pair creation.
#include "ktContactManager.h"

#include "../foundation/ktStackAllocator.h"
#include "../tasks/ktTaskSystem.h"
#include "contacts/ktContact.h"
#include "ktBody.h"
#include "ktFixture.h"
#include "ktWorldCallbacks.h"

// -------------------------------------------------------------------------------------- defaults

ktContactFilter kt_defaultFilter;

namespace
{
// The contacts of one range of the parallel narrow phase: a range of circles still outweighs its
// hand-over to a worker that is awake, and a world just above kt_minSharedContacts still makes
// several ranges per worker, so that a worker that starts late or meets costlier pairs leaves
// the rest to the others instead of holding up the join.
constexpr int kt_collideRange = 256;
} // namespace
ktContactListener kt_defaultListener;

ktContactManager::ktContactManager()
{
    m_contactList = nullptr;
    m_contactCount = 0;
    m_circlePairCount = 0;
    m_toiList = nullptr;
    m_contactFilter = &kt_defaultFilter;
    m_contactListener = &kt_defaultListener;
    m_allocator = nullptr;
}

// ----------------------------------------------------------------------------------- destruction

namespace
{

// Removes an edge from its body's doubly linked contact list, fixing the head.
void ktUnlinkEdge(ktContactEdge* edge, ktBody* body)
{
    if (edge->prev)
    {
        edge->prev->next = edge->next;
    }
    if (edge->next)
    {
        edge->next->prev = edge->prev;
    }
    if (edge == body->m_contactList)
    {
        body->m_contactList = edge->next;
    }
}

// Pushes an edge at the head of its body's contact list.
void ktLinkEdge(ktContactEdge* edge, ktContact* contact, ktBody* body, ktBody* other)
{
    edge->contact = contact;
    edge->other = other;
    edge->prev = nullptr;
    edge->next = body->m_contactList;
    if (body->m_contactList != nullptr)
    {
        body->m_contactList->prev = edge;
    }
    body->m_contactList = edge;
}

// Whether the contact is between two circles.
bool ktIsCirclePair(const ktContact* c)
{
    return c->GetFixtureA()->GetType() == ktShape::e_circle &&
           c->GetFixtureB()->GetType() == ktShape::e_circle;
}

// A body takes part in the narrow phase only while it can move.
bool ktIsMoving(const ktBody* body)
{
    return body->IsAwake() && body->GetType() != kt_staticBody;
}

} // namespace

void ktContactManager::Destroy(ktContact* c)
{
    ktBody* bodyA = c->GetFixtureA()->GetBody();
    ktBody* bodyB = c->GetFixtureB()->GetBody();

    if (m_contactListener && c->IsTouching())
    {
        m_contactListener->EndContact(c);
    }

    if (c->m_prev)
    {
        c->m_prev->m_next = c->m_next;
    }
    if (c->m_next)
    {
        c->m_next->m_prev = c->m_prev;
    }
    if (c == m_contactList)
    {
        m_contactList = c->m_next;
    }

    if (c->m_flags & ktContact::e_toiCandidateFlag)
    {
        ktContactTOI& toi = c->TOI();
        if (toi.prev)
        {
            toi.prev->TOI().next = toi.next;
        }
        if (toi.next)
        {
            toi.next->TOI().prev = toi.prev;
        }
        if (c == m_toiList)
        {
            m_toiList = toi.next;
        }
    }

    ktUnlinkEdge(&c->m_nodeA, bodyA);
    ktUnlinkEdge(&c->m_nodeB, bodyB);

    m_circlePairCount -= ktIsCirclePair(c) ? 1 : 0;
    ktContact::Destroy(c, m_allocator);
    --m_contactCount;
}

// ---------------------------------------------------------------------------------- narrow phase

void ktContactManager::Collide()
{
    ktContact* c = m_contactList;
    while (c)
    {
        // Take the next contact first: this one may be destroyed.
        ktContact* next = c->GetNext();
        CollideOne(c, Precomputed::e_nothing, nullptr);
        c = next;
    }
}

void ktContactManager::CollideOne(ktContact* c, Precomputed precomputed,
                                  const ktContact::UpdateResult* result)
{
    ktFixture* fixtureA = c->GetFixtureA();
    ktFixture* fixtureB = c->GetFixtureB();
    ktBody* bodyA = fixtureA->GetBody();
    ktBody* bodyB = fixtureB->GetBody();

    if (c->m_flags & ktContact::e_filterFlag)
    {
        if (bodyB->ShouldCollide(bodyA) == false)
        {
            Destroy(c);
            return;
        }
        if (m_contactFilter && m_contactFilter->ShouldCollide(fixtureA, fixtureB) == false)
        {
            Destroy(c);
            return;
        }
        c->m_flags &= ~ktContact::e_filterFlag;
    }

    // Resting pairs cost nothing: their contact is kept as it is until one body wakes.
    if (ktIsMoving(bodyA) == false && ktIsMoving(bodyB) == false)
    {
        return;
    }

    // The tree does not change during the narrow phase, so an overlap found earlier still holds.
    bool overlap = precomputed == Precomputed::e_update;
    if (precomputed == Precomputed::e_nothing)
    {
        int proxyIdA = fixtureA->m_proxies[c->GetChildIndexA()].proxyId;
        int proxyIdB = fixtureB->m_proxies[c->GetChildIndexB()].proxyId;
        overlap = m_broadPhase.TestOverlap(proxyIdA, proxyIdB);
    }
    if (overlap == false)
    {
        Destroy(c);
        return;
    }

    // The poses cannot change while the world is locked, but an earlier listener call may have
    // made a fixture a sensor or an ordinary one again.
    if (precomputed == Precomputed::e_update &&
        result->sensor == (fixtureA->IsSensor() || fixtureB->IsSensor()))
    {
        c->ApplyUpdate(*result, ktEventListener(m_contactListener));
    }
    else
    {
        c->Update(ktEventListener(m_contactListener));
    }
}

void ktContactManager::Collide(ktTaskSystem* tasks, ktStackAllocator* allocator)
{
    // Pairs of circles do not count towards the threshold: for them the workers would save about
    // what the gathering and the walk cost, and the calling thread would find the contacts in
    // other cores' caches in the solve that follows.
    int count = m_contactCount;
    if (tasks == nullptr || count - m_circlePairCount < kt_minSharedContacts)
    {
        Collide();
        return;
    }

    ktContact** contacts = allocator->AllocateArray<ktContact*>(count);
    Precomputed* precomputed = allocator->AllocateArray<Precomputed>(count);
    ktContact::UpdateResult* results = allocator->AllocateArray<ktContact::UpdateResult>(count);

    int n = 0;
    bool filtering = false;
    for (ktContact* c = m_contactList; c; c = c->GetNext())
    {
        filtering = filtering || (c->m_flags & ktContact::e_filterFlag) != 0;
        contacts[n++] = c;
    }
    ktAssert(n == count, "the contact count matches the list");

    // An update that raises no event can be stored by the worker that computed it, when nothing
    // on the calling thread could tell: no listener is told anything (the default one ignores
    // every event), and no application filter runs during the walk, whose calls could change a
    // fixture this update read. An event is a change of touching (with its wake-ups) or a sensor;
    // such contacts, and those waiting for the filter, still go through the walk in list order.
    bool silent = m_contactListener == nullptr || m_contactListener == &kt_defaultListener;
    bool quiet = silent && (filtering == false || m_contactFilter == nullptr ||
                            m_contactFilter == &kt_defaultFilter);

    // Only what a contact's own update reads: its fixtures, its bodies' transforms and flags, the
    // tree's fat boxes. Whether a contact that is skipped here because its bodies rest is needed
    // after all is decided on the calling thread, where the bodies' awake flags change.
    auto compute = [&](int begin, int end, int)
    {
        for (int i = begin; i < end; ++i)
        {
            ktContact* c = contacts[i];
            ktFixture* fixtureA = c->GetFixtureA();
            ktFixture* fixtureB = c->GetFixtureB();
            if (ktIsMoving(fixtureA->GetBody()) == false &&
                ktIsMoving(fixtureB->GetBody()) == false)
            {
                precomputed[i] = Precomputed::e_nothing;
                continue;
            }
            int proxyIdA = fixtureA->m_proxies[c->GetChildIndexA()].proxyId;
            int proxyIdB = fixtureB->m_proxies[c->GetChildIndexB()].proxyId;
            if (m_broadPhase.TestOverlap(proxyIdA, proxyIdB) == false)
            {
                precomputed[i] = Precomputed::e_apart;
                continue;
            }
            ktContact::UpdateResult* result = results + i;
            c->ComputeUpdate(result);
            bool wasTouching = (c->m_flags & ktContact::e_touchingFlag) != 0;
            if (quiet && result->sensor == false && result->touching == wasTouching &&
                (c->m_flags & ktContact::e_filterFlag) == 0)
            {
                c->ApplyUpdate(*result, nullptr);
                precomputed[i] = Precomputed::e_applied;
                continue;
            }
            precomputed[i] = Precomputed::e_update;
        }
    };
    ktParallelFor(tasks, count, kt_collideRange, compute);

    // The serial walk, in list order: a contact destroyed here is never touched again, and the
    // listener sees the events in the order of the serial step.
    for (int i = 0; i < count; ++i)
    {
        if (precomputed[i] != Precomputed::e_applied)
        {
            CollideOne(contacts[i], precomputed[i], results + i);
        }
    }

    allocator->Free(results);
    allocator->Free(precomputed);
    allocator->Free(contacts);
}

// --------------------------------------------------------------------------------- pair creation

void ktContactManager::FindNewContacts()
{
    m_broadPhase.UpdatePairs(this);
}

void ktContactManager::FindNewContacts(ktTaskSystem* tasks)
{
    m_broadPhase.UpdatePairs(this, tasks);
}

void ktContactManager::AddPair(void* proxyUserDataA, void* proxyUserDataB)
{
    ktFixtureProxy* proxyA = static_cast<ktFixtureProxy*>(proxyUserDataA);
    ktFixtureProxy* proxyB = static_cast<ktFixtureProxy*>(proxyUserDataB);

    ktFixture* fixtureA = proxyA->fixture;
    ktFixture* fixtureB = proxyB->fixture;
    int indexA = proxyA->childIndex;
    int indexB = proxyB->childIndex;
    ktBody* bodyA = fixtureA->GetBody();
    ktBody* bodyB = fixtureB->GetBody();

    if (bodyA == bodyB)
    {
        return;
    }

    // The pair may already have a contact, in either order; body B's list suffices because every
    // contact between the two bodies is on both lists.
    for (ktContactEdge* edge = bodyB->GetContactList(); edge; edge = edge->next)
    {
        if (edge->other != bodyA)
        {
            continue;
        }
        const ktContact* c = edge->contact;
        const ktFixture* fA = c->GetFixtureA();
        const ktFixture* fB = c->GetFixtureB();
        int iA = c->GetChildIndexA();
        int iB = c->GetChildIndexB();
        if (fA == fixtureA && fB == fixtureB && iA == indexA && iB == indexB)
        {
            return;
        }
        if (fA == fixtureB && fB == fixtureA && iA == indexB && iB == indexA)
        {
            return;
        }
    }

    if (bodyB->ShouldCollide(bodyA) == false)
    {
        return;
    }
    if (m_contactFilter && m_contactFilter->ShouldCollide(fixtureA, fixtureB) == false)
    {
        return;
    }

    ktContact* c = ktContact::Create(fixtureA, indexA, fixtureB, indexB, m_allocator);
    if (c == nullptr)
    {
        return;
    }

    Insert(c);

    // Creation may have swapped the sides.
    c->GetFixtureA()->GetBody()->SetAwake(true);
    c->GetFixtureB()->GetBody()->SetAwake(true);
}

void ktContactManager::Insert(ktContact* c)
{
    ktBody* bodyA = c->GetFixtureA()->GetBody();
    ktBody* bodyB = c->GetFixtureB()->GetBody();

    c->m_prev = nullptr;
    c->m_next = m_contactList;
    if (m_contactList != nullptr)
    {
        m_contactList->m_prev = c;
    }
    m_contactList = c;

    // Both lists grow at the head, so the candidate list keeps the world list's order.
    if (c->m_flags & ktContact::e_toiCandidateFlag)
    {
        ktContactTOI& toi = c->TOI();
        toi.prev = nullptr;
        toi.next = m_toiList;
        if (m_toiList != nullptr)
        {
            m_toiList->TOI().prev = c;
        }
        m_toiList = c;
    }

    ktLinkEdge(&c->m_nodeA, c, bodyA, bodyB);
    ktLinkEdge(&c->m_nodeB, c, bodyB, bodyA);

    ++m_contactCount;
    m_circlePairCount += ktIsCirclePair(c) ? 1 : 0;
}
