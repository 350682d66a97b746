// Sections: lifetime - bodies - joints - step - discrete solve - continuous pass - queries -
// settings and statistics - debug drawing - dump.
#include "ktWorld.h"

#include "../collision/ktBroadPhase.h"
#include "../collision/ktTimeOfImpact.h"
#include "../collision/shapes/ktChainShape.h"
#include "../collision/shapes/ktCircleShape.h"
#include "../collision/shapes/ktEdgeShape.h"
#include "../collision/shapes/ktPolygonShape.h"
#include "../foundation/ktTimer.h"
#include "../joints/ktGearJoint.h"
#include "../joints/ktJoint.h"
#include "../joints/ktPulleyJoint.h"
#include "contacts/ktContact.h"
#include "contacts/ktContactSolver.h"
#include "ktBody.h"
#include "ktFixture.h"
#include "ktIsland.h"
#include "ktSolverOrder.h"

#include <algorithm>
#include <new>

// -------------------------------------------------------------------------------------- lifetime

ktWorld::ktWorld(const ktVec2& gravity)
{
    m_destructionListener = nullptr;
    m_debugDraw = nullptr;
    m_taskSystem = nullptr;

    m_bodyList = nullptr;
    m_jointList = nullptr;

    m_bodyCount = 0;
    m_jointCount = 0;

    m_warmStarting = true;
    m_constraintOrder = kt_colourOrder;
    m_continuousPhysics = true;
    m_subStepping = false;

    m_stepComplete = true;

    m_allowSleep = true;
    m_gravity = gravity;

    m_flags = e_clearForces;

    m_inv_dt0 = 0.0f;

    m_toiStateReset = false;
    m_toiResetHead = nullptr;

    m_contactManager.m_allocator = &m_blockAllocator;

    m_profile = ktProfile();
}

ktWorld::~ktWorld()
{
    // Only the shapes own memory outside the block allocator (a chain's vertices); the broad-phase
    // dies with the contact manager and the allocators free every remaining block at once.
    for (ktBody* b = m_bodyList; b; b = b->m_next)
    {
        ktFixture* f = b->m_fixtureList;
        while (f)
        {
            ktFixture* next = f->m_next;
            f->m_proxyCount = 0;
            f->Destroy(&m_blockAllocator);
            f = next;
        }
    }
}

// ---------------------------------------------------------------------------------------- bodies

ktBody* ktWorld::CreateBody(const ktBodyDef* def)
{
    if (IsLocked())
    {
        return nullptr;
    }

    void* memory = m_blockAllocator.Allocate(sizeof(ktBody));
    ktBody* b = new (memory) ktBody(def, this);

    b->m_prev = nullptr;
    b->m_next = m_bodyList;
    if (m_bodyList)
    {
        m_bodyList->m_prev = b;
    }
    m_bodyList = b;
    ++m_bodyCount;

    return b;
}

void ktWorld::DestroyBody(ktBody* b)
{
    ktAssert(b->m_world == this && m_bodyCount > 0, "a body is destroyed once, by its own world");
    if (IsLocked())
    {
        return;
    }

    // Joints first: each is reported, then destroyed (which unlinks it from both bodies). The
    // gears coupling a joint go before it, and may take other edges of this list with them, so
    // the list is taken from its head each time.
    while (b->m_jointList)
    {
        ktJoint* joint = b->m_jointList->joint;
        DestroyGearsCoupling(joint);

        if (m_destructionListener)
        {
            m_destructionListener->SayGoodbye(joint);
        }

        DestroyJoint(joint);
    }

    ktContactEdge* ce = b->m_contactList;
    while (ce)
    {
        ktContactEdge* current = ce;
        ce = ce->next;
        m_contactManager.Destroy(current->contact);
    }
    b->m_contactList = nullptr;

    ktFixture* f = b->m_fixtureList;
    while (f)
    {
        ktFixture* current = f;
        f = f->m_next;

        if (m_destructionListener)
        {
            m_destructionListener->SayGoodbye(current);
        }

        current->DestroyProxies(&m_contactManager.m_broadPhase);
        current->Destroy(&m_blockAllocator);
        current->~ktFixture();
        m_blockAllocator.Free(current, sizeof(ktFixture));

        b->m_fixtureList = f;
        b->m_fixtureCount -= 1;
    }
    b->m_fixtureList = nullptr;
    b->m_fixtureCount = 0;

    if (b->m_prev)
    {
        b->m_prev->m_next = b->m_next;
    }
    if (b->m_next)
    {
        b->m_next->m_prev = b->m_prev;
    }
    if (b == m_bodyList)
    {
        m_bodyList = b->m_next;
    }

    --m_bodyCount;
    b->~ktBody();
    m_blockAllocator.Free(b, sizeof(ktBody));
}

// ---------------------------------------------------------------------------------------- joints

namespace
{

// Pushes an edge at the head of a body's joint list.
void ktLinkJointEdge(ktJointEdge* edge, ktJoint* joint, ktBody* body, ktBody* other)
{
    edge->joint = joint;
    edge->other = other;
    edge->prev = nullptr;
    edge->next = body->m_jointList;
    if (body->m_jointList)
    {
        body->m_jointList->prev = edge;
    }
    body->m_jointList = edge;
}

// Removes an edge from a body's joint list, fixing the head, and clears its links.
void ktUnlinkJointEdge(ktJointEdge* edge, ktBody* body)
{
    if (edge->prev)
    {
        edge->prev->next = edge->next;
    }
    if (edge->next)
    {
        edge->next->prev = edge->prev;
    }
    if (edge == body->m_jointList)
    {
        body->m_jointList = edge->next;
    }
    edge->prev = nullptr;
    edge->next = nullptr;
}

} // namespace

void ktWorld::FlagContactsBetween(ktBody* body, ktBody* other)
{
    for (ktContactEdge* edge = body->GetContactList(); edge; edge = edge->next)
    {
        if (edge->other == other)
        {
            edge->contact->FlagForFiltering();
        }
    }
}

ktJoint* ktWorld::CreateJoint(const ktJointDef* def)
{
    if (IsLocked())
    {
        return nullptr;
    }

    ktJoint* j = ktJoint::Create(def, &m_blockAllocator);
    if (j == nullptr)
    {
        return nullptr;
    }

    j->m_prev = nullptr;
    j->m_next = m_jointList;
    if (m_jointList)
    {
        m_jointList->m_prev = j;
    }
    m_jointList = j;
    ++m_jointCount;

    // The joint's own bodies: a gear joint chooses them itself.
    ktLinkJointEdge(&j->m_edgeA, j, j->m_bodyA, j->m_bodyB);
    ktLinkJointEdge(&j->m_edgeB, j, j->m_bodyB, j->m_bodyA);

    // Existing contacts between the bodies are ended by the next Collide. The joint's bodies are
    // used rather than the definition's: a gear definition need not name any.
    if (def->collideConnected == false)
    {
        FlagContactsBetween(j->m_bodyB, j->m_bodyA);
    }

    return j;
}

ktGearJoint* ktWorld::FindGearCoupling(const ktJoint* joint)
{
    // A gear is linked to the bodies B of the joints it couples.
    for (const ktBody* body : {joint->m_bodyA, joint->m_bodyB})
    {
        for (ktJointEdge* edge = body->m_jointList; edge; edge = edge->next)
        {
            if (edge->joint->GetType() != e_gearJoint)
            {
                continue;
            }
            ktGearJoint* gear = static_cast<ktGearJoint*>(edge->joint);
            if (gear->GetJoint1() == joint || gear->GetJoint2() == joint)
            {
                return gear;
            }
        }
    }
    return nullptr;
}

void ktWorld::DestroyGearsCoupling(ktJoint* joint)
{
    while (ktGearJoint* gear = FindGearCoupling(joint))
    {
        if (m_destructionListener)
        {
            m_destructionListener->SayGoodbye(gear);
        }
        DestroyJoint(gear);
    }
}

void ktWorld::DestroyJoint(ktJoint* j)
{
    if (IsLocked())
    {
        return;
    }

    // A gear reads its coupled joints and their bodies at every step: it cannot outlive them.
    DestroyGearsCoupling(j);

    bool collideConnected = j->m_collideConnected;

    if (j->m_prev)
    {
        j->m_prev->m_next = j->m_next;
    }
    if (j->m_next)
    {
        j->m_next->m_prev = j->m_prev;
    }
    if (j == m_jointList)
    {
        m_jointList = j->m_next;
    }

    ktBody* bodyA = j->m_bodyA;
    ktBody* bodyB = j->m_bodyB;

    bodyA->SetAwake(true);
    bodyB->SetAwake(true);

    ktUnlinkJointEdge(&j->m_edgeA, bodyA);
    ktUnlinkJointEdge(&j->m_edgeB, bodyB);

    ktJoint::Destroy(j, &m_blockAllocator);
    --m_jointCount;

    // The pairs are re-examined; they are found again once a proxy of either body is buffered.
    if (collideConnected == false)
    {
        FlagContactsBetween(bodyB, bodyA);
    }
}

// ------------------------------------------------------------------------------------------ step

void ktWorld::Step(float dt, int velocityIterations, int positionIterations)
{
    ktTimer stepTimer;

    // Fixtures created since the last step need their contacts before anything collides.
    if (m_flags & e_newFixture)
    {
        m_contactManager.FindNewContacts(StepTasks());
        m_flags &= ~e_newFixture;
    }

    m_flags |= e_locked;

    ktTimeStep step;
    step.dt = dt;
    step.velocityIterations = velocityIterations;
    step.positionIterations = positionIterations;
    if (dt > 0.0f)
    {
        step.inv_dt = 1.0f / dt;
    }
    else
    {
        step.inv_dt = 0.0f;
    }
    step.dtRatio = m_inv_dt0 * dt;
    step.warmStarting = m_warmStarting;
    step.constraintOrder = m_constraintOrder;

    {
        ktTimer timer;
        m_contactManager.Collide(StepTasks(), &m_stackAllocator);
        m_profile.collide = timer.GetMilliseconds();
    }

    // An unfinished sub-stepped pass cannot be continued once the continuous pass is switched
    // off: its bodies already stand at consistent poses, so the world resumes discrete stepping
    // instead of waiting forever for the pass to complete.
    if (m_continuousPhysics == false)
    {
        m_stepComplete = true;
    }

    // While a sub-stepped continuous pass is unfinished, the bodies are still inside the previous
    // step and must not be integrated again.
    if (m_stepComplete && step.dt > 0.0f)
    {
        ktTimer timer;
        Solve(step);
        m_profile.solve = timer.GetMilliseconds();
    }

    if (m_continuousPhysics && step.dt > 0.0f)
    {
        ktTimer timer;
        SolveTOI(step);
        m_profile.solveTOI = timer.GetMilliseconds();
    }

    if (step.dt > 0.0f)
    {
        m_inv_dt0 = step.inv_dt;
    }

    if (m_flags & e_clearForces)
    {
        ClearForces();
    }

    m_flags &= ~e_locked;

    m_profile.step = stepTimer.GetMilliseconds();
}

void ktWorld::ClearForces()
{
    for (ktBody* body = m_bodyList; body; body = body->GetNext())
    {
        body->m_force.SetZero();
        body->m_torque = 0.0f;
    }
}

// ------------------------------------------------------------------------------- discrete solve

namespace
{

// A fresh continuous pass starts with no cached time of impact and no sub-steps taken.
void ktResetTOIState(ktContact* c)
{
    c->m_flags &= ~(ktContact::e_toiFlag | ktContact::e_toiAheadFlag | ktContact::e_islandFlag);
    if (c->m_flags & ktContact::e_toiCandidateFlag)
    {
        c->TOI().count = 0;
        c->TOI().toi = 1.0f;
    }
}

// What a parallel solve's parts do next with their moving bodies (see ktPartFinish).
// What a part leaves for the tree's update of one body slot.
struct ktTreeMove
{
    ktVec2 displacement; ///< of the fixture boxes
    int listRank;        ///< the body's place in the list when the tree needs a move, else -1
};

struct ktPartFinishState
{
    ktTreeMove* moves; ///< by body slot (one array: the step's stack allocations are few)
    bool prepareTOI;   ///< whether the continuous pass follows
};

void ktComputeTOIAhead(ktBody* body);

// The fixtures' swept boxes, which the tree's updates in body-list order then take from
// displacements, whether the tree needs them at all (most boxes stay inside their fat boxes), the
// continuous pass's reset of the body (Solve reset every sweep's alpha0 already; nothing reads
// the island flag of a moving body between here and the pass) and the pass's first round against
// static bodies.
void ktFinishPart(ktBody* const* bodies, int begin, int end, void* context)
{
    const ktPartFinishState* state = static_cast<const ktPartFinishState*>(context);
    for (int i = begin; i < end; ++i)
    {
        ktBody* b = bodies[i];
        ktTreeMove* move = state->moves + i;
        if (b->m_type == kt_staticBody)
        {
            move->listRank = -1;
            continue;
        }
        move->displacement = b->ComputeFixtureBoxes();
        move->listRank = b->LeftFatBoxes() ? b->m_listRank : -1;
        if (state->prepareTOI)
        {
            b->m_flags &= ~ktBody::e_islandFlag;
            ktComputeTOIAhead(b);
        }
    }
}

// The tree's updates after a parallel solve, for the bodies whose parts found that the tree needs
// them, in body-list order as the serial step makes them, so that the tree comes out the same.
void ktMovePartProxies(ktBody* const* bodies, int slotCount, const ktPartFinishState& finish,
                       ktStackAllocator* allocator)
{
    struct Ranked
    {
        int rank;
        int slot;
    };
    int count = 0;
    for (int i = 0; i < slotCount; ++i)
    {
        count += finish.moves[i].listRank >= 0 ? 1 : 0;
    }
    Ranked* ranked = allocator->AllocateArray<Ranked>(count);
    int n = 0;
    for (int i = 0; i < slotCount; ++i)
    {
        if (finish.moves[i].listRank >= 0)
        {
            ranked[n++] = {finish.moves[i].listRank, i};
        }
    }
    std::sort(ranked, ranked + count,
              [](const Ranked& a, const Ranked& b) { return a.rank < b.rank; });
    for (int i = 0; i < count; ++i)
    {
        const int slot = ranked[i].slot;
        bodies[slot]->MoveFixtureProxies(finish.moves[slot].displacement);
    }
    allocator->Free(ranked);
}

// Whether the joint is a gear with an inactive body among the bodies A of its coupled joints
// (its C and D). An active one joins the island through its coupled joint, whose other body is
// the gear's, so a gear that is taken always finds all four of its bodies in its island; an
// inactive one is outside every island and has no solver state, so the gear is left out too.
bool ktCouplesInactiveBody(ktJoint* joint)
{
    if (joint->GetType() != e_gearJoint)
    {
        return false;
    }
    ktGearJoint* gear = static_cast<ktGearJoint*>(joint);
    return gear->GetJoint1()->GetBodyA()->IsActive() == false ||
           gear->GetJoint2()->GetBodyA()->IsActive() == false;
}

// Adds the island of `seed` to the record by a depth-first search over touching enabled contacts
// and joints, flagging what it adds; `stack` has room for every body of the world, each of which
// is pushed at most once per island.
void ktAddIsland(ktBody* seed, ktBody** stack, ktIsland* island)
{
    int stackCount = 0;
    stack[stackCount++] = seed;
    seed->m_flags |= ktBody::e_islandFlag;

    while (stackCount > 0)
    {
        ktBody* b = stack[--stackCount];
        island->Add(b);

        // A sleeping body reached through a constraint wakes and joins.
        b->SetAwake(true);

        if (b->GetType() == kt_staticBody)
        {
            continue;
        }

        for (ktContactEdge* ce = b->m_contactList; ce; ce = ce->next)
        {
            ktContact* contact = ce->contact;

            if (contact->m_flags & ktContact::e_islandFlag)
            {
                continue;
            }
            if (contact->IsEnabled() == false || contact->IsTouching() == false)
            {
                continue;
            }
            // Sensors never constrain anything.
            if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
            {
                continue;
            }

            island->Add(contact);
            contact->m_flags |= ktContact::e_islandFlag;

            ktBody* other = ce->other;
            if (other->m_flags & ktBody::e_islandFlag)
            {
                continue;
            }
            stack[stackCount++] = other;
            other->m_flags |= ktBody::e_islandFlag;
        }

        for (ktJointEdge* je = b->m_jointList; je; je = je->next)
        {
            if (je->joint->m_islandFlag)
            {
                continue;
            }

            ktBody* other = je->other;
            if (other->IsActive() == false || ktCouplesInactiveBody(je->joint))
            {
                continue;
            }

            island->Add(je->joint);
            je->joint->m_islandFlag = true;

            if (other->m_flags & ktBody::e_islandFlag)
            {
                continue;
            }
            stack[stackCount++] = other;
            other->m_flags |= ktBody::e_islandFlag;
        }
    }
}

} // namespace

bool ktWorld::SolvesIslandByIsland() const
{
    const ktContactListener* listener = m_contactManager.m_contactListener;
    return listener != nullptr && listener != &kt_defaultListener;
}

ktContactListener* ktWorld::IslandListener() const
{
    // The default listener's PostSolve does nothing: an island without one skips the report.
    return SolvesIslandByIsland() ? m_contactManager.m_contactListener : nullptr;
}

void ktWorld::Solve(const ktTimeStep& step)
{
    m_profile.solveInit = 0.0f;
    m_profile.solveVelocity = 0.0f;
    m_profile.solvePosition = 0.0f;

    // Solve runs only at the start of a fresh continuous pass, so with continuous physics on the
    // pass follows. Its reset of every body and contact is folded into walks made here anyway
    // (nothing between here and the pass reads that state), which spares the pass two walks over
    // lists whose every element is a cache miss. The island flags this search sets are cleared
    // island by island, so that the pass finds them clear as its own reset would leave them.
    bool prepareTOI = m_continuousPhysics;

    // The record is sized to what the search can add, so adding can never overflow: only touching
    // enabled contacts join an island; every body takes a slot, and a static body one more in each
    // island it touches, which a touching contact or a joint on it links it to; at most one island
    // per body. Contacts that are not touching (most of a pile's) take no room.
    const uint32_t solverFlags = ktContact::e_touchingFlag | ktContact::e_enabledFlag;
    int contactCount = 0;
    // Only the continuous pass's candidates carry time-of-impact state (the pass reads and sets it
    // on them alone), so the others keep their record's later cache lines untouched.
    for (ktContact* c = m_contactManager.m_contactList; c; c = c->m_next)
    {
        contactCount += (c->m_flags & solverFlags) == solverFlags ? 1 : 0;
        if (prepareTOI && (c->m_flags & ktContact::e_toiCandidateFlag))
        {
            ktResetTOIState(c);
        }
        else
        {
            c->m_flags &= ~ktContact::e_islandFlag;
        }
    }
    int slotCount = m_bodyCount;
    int listRank = 0;
    for (ktBody* b = m_bodyList; b; b = b->m_next)
    {
        b->m_flags &= ~ktBody::e_islandFlag;
        b->m_listRank = listRank++;
        if (prepareTOI)
        {
            b->m_sweep.alpha0 = 0.0f;
        }
        if (b->m_type != kt_staticBody)
        {
            continue;
        }
        for (ktContactEdge* ce = b->m_contactList; ce; ce = ce->next)
        {
            slotCount += (ce->contact->m_flags & solverFlags) == solverFlags ? 1 : 0;
        }
        for (ktJointEdge* je = b->m_jointList; je; je = je->next)
        {
            ++slotCount;
        }
    }
    ktIsland island(slotCount, contactCount, m_jointCount, m_bodyCount, &m_stackAllocator,
                    IslandListener());
    m_toiStateReset = prepareTOI;
    m_toiResetHead = m_contactManager.m_contactList;

    for (ktJoint* j = m_jointList; j; j = j->m_next)
    {
        j->m_islandFlag = false;
    }

    int stackSize = m_bodyCount;
    ktBody** stack = m_stackAllocator.AllocateArray<ktBody*>(stackSize);
    // A parallel solve computes the fixture boxes of each part on its worker.
    ktPartFinishState finish = {nullptr, prepareTOI};
    bool finished = false;
    int usedSlots = 0;
    if (StepTasks() != nullptr)
    {
        finish.moves = m_stackAllocator.AllocateArray<ktTreeMove>(slotCount);
        island.SetPartFinish(ktFinishPart, &finish);
    }
    {
        // The step's one contact solver and joint order, younger than the record and the stack and
        // so gone before them.
        ktContactSolver contactSolver(step, contactCount, slotCount, island.m_positions,
                                      island.m_velocities, &m_stackAllocator);
        ktSolverOrder jointOrder(slotCount, m_jointCount, &m_stackAllocator);
        // With a task system every island is solved before the first PostSolve, so that the
        // islands can be solved side by side: a PostSolve listener's changes take effect from the
        // next step. Their set-up waits for the workers too.
        bool islandByIsland = SolvesIslandByIsland() && StepTasks() == nullptr;
        island.BeginStep(step, &m_gravity, &contactSolver, &jointOrder, StepTasks() != nullptr);
        for (ktBody* seed = m_bodyList; seed; seed = seed->m_next)
        {
            if (seed->m_flags & ktBody::e_islandFlag)
            {
                continue;
            }
            if (seed->IsAwake() == false || seed->IsActive() == false)
            {
                continue;
            }
            // A static body never starts an island: it does not move and must not link islands.
            if (seed->GetType() == kt_staticBody)
            {
                continue;
            }

            ktAddIsland(seed, stack, &island);

            island.EndIsland(&m_profile);

            // Static bodies may take part in other islands.
            const ktIslandRange& range = island.m_ranges[island.m_islandCount - 1];
            for (int k = range.staticBegin; k < range.staticBegin + range.staticCount; ++k)
            {
                island.m_bodies[island.m_staticSlots[k]]->m_flags &= ~ktBody::e_islandFlag;
            }

            if (prepareTOI)
            {
                for (int i = range.contactBegin; i < range.contactEnd; ++i)
                {
                    island.m_contacts[i]->m_flags &= ~ktContact::e_islandFlag;
                }
            }

            // The island's PostSolve comes before the next island is searched.
            if (islandByIsland && range.contactBegin < range.contactEnd)
            {
                island.SolveStep(&m_profile, &m_allowSleep);
            }
        }

        // The solve empties the record; its bodies stay in their slots for the tree's updates.
        usedSlots = island.m_bodyCount;
        finished = island.SolveStep(&m_profile, &m_allowSleep, StepTasks());
    }

    {
        ktTimer timer;

        if (finished)
        {
            ktMovePartProxies(island.m_bodies, usedSlots, finish, &m_stackAllocator);
        }
        else
        {
            SynchronizeMovedFixtures(prepareTOI);
        }
        if (finish.moves != nullptr)
        {
            m_stackAllocator.Free(finish.moves);
        }
        m_stackAllocator.Free(stack);
        m_contactManager.FindNewContacts(StepTasks());
        m_profile.broadphase = timer.GetMilliseconds();
    }
}

void ktWorld::SynchronizeMovedFixtures(bool prepareTOI)
{
    // Fewer bodies than two ranges of boxes are not worth gathering for the workers.
    constexpr int boxRange = 512;
    ktTaskSystem* tasks = StepTasks();
    if (tasks == nullptr || m_bodyCount < 2 * boxRange)
    {
        // Only the simulated bodies moved.
        for (ktBody* b = m_bodyList; b; b = b->GetNext())
        {
            if ((b->m_flags & ktBody::e_islandFlag) && b->GetType() != kt_staticBody)
            {
                b->SynchronizeFixtures();
            }
            if (prepareTOI)
            {
                b->m_flags &= ~ktBody::e_islandFlag;
            }
        }
        return;
    }

    ktBody** moved = m_stackAllocator.AllocateArray<ktBody*>(m_bodyCount);
    ktVec2* displacements = m_stackAllocator.AllocateArray<ktVec2>(m_bodyCount);
    int count = 0;
    for (ktBody* b = m_bodyList; b; b = b->GetNext())
    {
        if ((b->m_flags & ktBody::e_islandFlag) && b->GetType() != kt_staticBody)
        {
            moved[count++] = b;
        }
        if (prepareTOI)
        {
            b->m_flags &= ~ktBody::e_islandFlag;
        }
    }

    // The boxes in parallel; the tree's updates in body-list order, as the serial step makes them,
    // so that the tree comes out the same.
    auto computeBoxes = [moved, displacements](int begin, int end, int)
    {
        for (int i = begin; i < end; ++i)
        {
            displacements[i] = moved[i]->ComputeFixtureBoxes();
        }
    };
    ktParallelFor(tasks, count, boxRange, computeBoxes);
    for (int i = 0; i < count; ++i)
    {
        moved[i]->MoveFixtureProxies(displacements[i]);
    }

    m_stackAllocator.Free(displacements);
    m_stackAllocator.Free(moved);
}

// ------------------------------------------------------------------------------ continuous pass

namespace
{

// Whether the pair can tunnel at all: a moving body against a static or kinematic one, or a
// bullet against anything. Two ordinary dynamic bodies are left to the discrete solver.
bool ktNeedsContinuous(const ktBody* bA, const ktBody* bB)
{
    bool activeA = bA->IsAwake() && bA->GetType() != kt_staticBody;
    bool activeB = bB->IsAwake() && bB->GetType() != kt_staticBody;
    if (activeA == false && activeB == false)
    {
        return false;
    }

    bool collideA = bA->IsBullet() || bA->GetType() != kt_dynamicBody;
    bool collideB = bB->IsBullet() || bB->GetType() != kt_dynamicBody;
    return collideA || collideB;
}

// The time of impact of the contact's children moving along sweepA and sweepB, both at alpha0,
// as a step fraction in [alpha0, 1]; 1 when none.
float ktImpactTime(ktContact* c, const ktSweep& sweepA, const ktSweep& sweepB, float alpha0)
{
    ktTOIInput input;
    input.proxyA.Set(c->GetFixtureA()->GetShape(), c->GetChildIndexA());
    input.proxyB.Set(c->GetFixtureB()->GetShape(), c->GetChildIndexB());
    input.sweepA = sweepA;
    input.sweepB = sweepB;
    input.tMax = 1.0f;

    ktTOIOutput output;
    ktTimeOfImpact(&output, &input);

    // Any other outcome counts as no impact within the step.
    if (output.state == ktTOIOutput::e_touching)
    {
        return ktMin(alpha0 + (1.0f - alpha0) * output.t, 1.0f);
    }
    return 1.0f;
}

// The contact's time of impact in the step, as a step fraction in [alpha0, 1]; 1 when none.
float ktComputeTOI(ktContact* c)
{
    ktBody* bA = c->GetFixtureA()->GetBody();
    ktBody* bB = c->GetFixtureB()->GetBody();

    // Put both sweeps on the same time.
    float alpha0 = bA->m_sweep.alpha0;
    if (bA->m_sweep.alpha0 < bB->m_sweep.alpha0)
    {
        alpha0 = bB->m_sweep.alpha0;
        bA->m_sweep.Advance(alpha0);
    }
    else if (bB->m_sweep.alpha0 < bA->m_sweep.alpha0)
    {
        alpha0 = bA->m_sweep.alpha0;
        bB->m_sweep.Advance(alpha0);
    }
    return ktImpactTime(c, bA->m_sweep, bB->m_sweep, alpha0);
}

// The continuous pass's first round for the candidates between `body` and static bodies, computed
// on a worker by the solve's part finish. The round visits every candidate before any event moves
// a body, so it sees the sweeps the solve leaves, from the pass's start (alpha0 = 0 after Solve's
// reset; the time of impact itself reads only the poses): the very
// inputs used here. Whether the pass needs the time at all (enabled, sensors, awake after the
// island's sleep) the round still decides itself.
void ktComputeTOIAhead(ktBody* body)
{
    for (ktContactEdge* ce = body->m_contactList; ce; ce = ce->next)
    {
        ktContact* c = ce->contact;
        if ((c->m_flags & ktContact::e_toiCandidateFlag) == 0 ||
            ce->other->m_type != kt_staticBody || c->IsEnabled() == false ||
            c->m_fixtureA->m_isSensor || c->m_fixtureB->m_isSensor)
        {
            continue;
        }
        c->TOI().toi = ktImpactTime(c, c->GetFixtureA()->GetBody()->m_sweep,
                                    c->GetFixtureB()->GetBody()->m_sweep, 0.0f);
        c->m_flags |= ktContact::e_toiAheadFlag;
    }
}

} // namespace

void ktWorld::SolveTOI(const ktTimeStep& step)
{
    ktIsland island(2 * kt_maxTOIContacts, kt_maxTOIContacts, 0, 0, &m_stackAllocator,
                    IslandListener());

    if (m_stepComplete)
    {
        // Solve did the reset already, except for the contacts its pair search created.
        ktContact* resetEnd = nullptr;
        if (m_toiStateReset == false)
        {
            for (ktBody* b = m_bodyList; b; b = b->m_next)
            {
                b->m_flags &= ~ktBody::e_islandFlag;
                b->m_sweep.alpha0 = 0.0f;
            }
        }
        else
        {
            resetEnd = m_toiResetHead;
        }

        for (ktContact* c = m_contactManager.m_contactList; c != resetEnd; c = c->m_next)
        {
            ktResetTOIState(c);
        }
    }
    m_toiStateReset = false;

    // Resolve the earliest event, one at a time, until none remains before the step's end.
    for (;;)
    {
        ktContact* minContact = nullptr;
        float minAlpha = 1.0f;

        // Only the pairs that can tunnel: every other contact would be skipped below with no
        // effect, and the candidate list keeps the world list's order, so ties (the first
        // contact wins) and the order of the sweep advances are those of the full list.
        for (ktContact* c = m_contactManager.m_toiList; c; c = c->TOI().next)
        {
            ktContactTOI& toi = c->TOI();
            // A time the solve computed ahead holds for the first round only (ktComputeTOIAhead),
            // which visits every candidate.
            bool ahead = (c->m_flags & ktContact::e_toiAheadFlag) != 0;
            c->m_flags &= ~ktContact::e_toiAheadFlag;

            if (c->IsEnabled() == false)
            {
                continue;
            }

            // Bounds the work a single contact can cause in one step.
            if (toi.count > kt_maxSubSteps)
            {
                continue;
            }

            // A sensor never causes an event, not even through a time cached before its fixture
            // became a sensor (a sub-stepped pass keeps its caches across steps): its contact has
            // no manifold for the sub-step's solver.
            ktFixture* fA = c->GetFixtureA();
            ktFixture* fB = c->GetFixtureB();
            if (fA->IsSensor() || fB->IsSensor())
            {
                continue;
            }

            float alpha = 1.0f;
            if (c->m_flags & ktContact::e_toiFlag)
            {
                alpha = toi.toi;
            }
            else
            {
                if (ktNeedsContinuous(fA->GetBody(), fB->GetBody()) == false)
                {
                    continue;
                }

                alpha = ahead ? toi.toi : ktComputeTOI(c);
                toi.toi = alpha;
                c->m_flags |= ktContact::e_toiFlag;
            }

            if (alpha < minAlpha)
            {
                minContact = c;
                minAlpha = alpha;
            }
        }

        if (minContact == nullptr || 1.0f - 10.0f * kt_epsilon < minAlpha)
        {
            m_stepComplete = true;
            break;
        }

        ktBody* bA = minContact->GetFixtureA()->GetBody();
        ktBody* bB = minContact->GetFixtureB()->GetBody();

        ktSweep backup1 = bA->m_sweep;
        ktSweep backup2 = bB->m_sweep;

        bA->Advance(minAlpha);
        bB->Advance(minAlpha);

        // The contact may have been created or changed by earlier events.
        minContact->Update(m_contactManager.m_contactListener);
        minContact->m_flags &= ~ktContact::e_toiFlag;
        ++minContact->TOI().count;

        if (minContact->IsEnabled() == false || minContact->IsTouching() == false)
        {
            // Ignored for the rest of the step (until its next regular update).
            minContact->SetEnabled(false);
            bA->m_sweep = backup1;
            bB->m_sweep = backup2;
            bA->SynchronizeTransform();
            bB->SynchronizeTransform();
            continue;
        }

        bA->SetAwake(true);
        bB->SetAwake(true);

        island.Clear();
        island.Add(bA);
        island.Add(bB);
        island.Add(minContact);

        bA->m_flags |= ktBody::e_islandFlag;
        bB->m_flags |= ktBody::e_islandFlag;
        minContact->m_flags |= ktContact::e_islandFlag;

        // Gather the static, kinematic (and, for bullets, dynamic) neighbours touching at the
        // event, so the sub-step does not push an event body into them.
        ktBody* bodies[2] = {bA, bB};
        for (int i = 0; i < 2; ++i)
        {
            ktBody* body = bodies[i];
            if (body->m_type != kt_dynamicBody)
            {
                continue;
            }

            for (ktContactEdge* ce = body->m_contactList; ce; ce = ce->next)
            {
                if (island.m_bodyCount == island.m_bodyCapacity)
                {
                    break;
                }
                if (island.m_contactCount == island.m_contactCapacity)
                {
                    break;
                }

                ktContact* contact = ce->contact;
                if (contact->m_flags & ktContact::e_islandFlag)
                {
                    continue;
                }

                ktBody* other = ce->other;
                if (other->m_type == kt_dynamicBody && body->IsBullet() == false &&
                    other->IsBullet() == false)
                {
                    continue;
                }

                if (contact->m_fixtureA->m_isSensor || contact->m_fixtureB->m_isSensor)
                {
                    continue;
                }

                ktSweep backup = other->m_sweep;
                if ((other->m_flags & ktBody::e_islandFlag) == 0)
                {
                    other->Advance(minAlpha);
                }

                contact->Update(m_contactManager.m_contactListener);

                if (contact->IsEnabled() == false || contact->IsTouching() == false)
                {
                    other->m_sweep = backup;
                    other->SynchronizeTransform();
                    continue;
                }

                contact->m_flags |= ktContact::e_islandFlag;
                island.Add(contact);

                if (other->m_flags & ktBody::e_islandFlag)
                {
                    continue;
                }

                other->m_flags |= ktBody::e_islandFlag;
                if (other->m_type != kt_staticBody)
                {
                    other->SetAwake(true);
                }
                island.Add(other);
            }
        }

        ktTimeStep subStep;
        subStep.dt = (1.0f - minAlpha) * step.dt;
        subStep.inv_dt = 1.0f / subStep.dt;
        subStep.dtRatio = 1.0f;
        subStep.positionIterations = 20;
        subStep.velocityIterations = step.velocityIterations;
        subStep.warmStarting = false;
        subStep.constraintOrder = step.constraintOrder;
        island.SolveTOI(subStep, bA->m_islandIndex, bB->m_islandIndex);

        // The moved bodies invalidate the cached times of all their contacts.
        for (int i = 0; i < island.m_bodyCount; ++i)
        {
            ktBody* body = island.m_bodies[i];
            body->m_flags &= ~ktBody::e_islandFlag;

            if (body->m_type != kt_dynamicBody)
            {
                continue;
            }

            body->SynchronizeFixtures();

            for (ktContactEdge* ce = body->m_contactList; ce; ce = ce->next)
            {
                ce->contact->m_flags &= ~(ktContact::e_toiFlag | ktContact::e_islandFlag);
            }
        }

        // Also creates contacts for the moved proxies, which later events may need.
        m_contactManager.FindNewContacts();

        if (m_subStepping)
        {
            m_stepComplete = false;
            break;
        }
    }
}

// --------------------------------------------------------------------------------------- queries

namespace
{

struct ktWorldQueryWrapper
{
    bool QueryCallback(int proxyId)
    {
        ktFixtureProxy* proxy = static_cast<ktFixtureProxy*>(broadPhase->GetUserData(proxyId));
        return callback->ReportFixture(proxy->fixture);
    }

    const ktBroadPhase* broadPhase;
    ktQueryCallback* callback;
};

struct ktWorldRayCastWrapper
{
    float RayCastCallback(const ktRayCastInput& input, int proxyId)
    {
        ktFixtureProxy* proxy = static_cast<ktFixtureProxy*>(broadPhase->GetUserData(proxyId));
        ktFixture* fixture = proxy->fixture;
        ktRayCastOutput output;
        bool hit = fixture->RayCast(&output, input, proxy->childIndex);

        if (hit)
        {
            float fraction = output.fraction;
            ktVec2 point = (1.0f - fraction) * input.p1 + fraction * input.p2;
            return callback->ReportFixture(fixture, point, output.normal, fraction);
        }

        // A miss leaves the segment as it is.
        return input.maxFraction;
    }

    const ktBroadPhase* broadPhase;
    ktRayCastCallback* callback;
};

} // namespace

void ktWorld::QueryAABB(ktQueryCallback* callback, const ktAABB& aabb) const
{
    ktWorldQueryWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    m_contactManager.m_broadPhase.Query(&wrapper, aabb);
}

void ktWorld::RayCast(ktRayCastCallback* callback, const ktVec2& point1, const ktVec2& point2) const
{
    ktWorldRayCastWrapper wrapper;
    wrapper.broadPhase = &m_contactManager.m_broadPhase;
    wrapper.callback = callback;
    ktRayCastInput input;
    input.maxFraction = 1.0f;
    input.p1 = point1;
    input.p2 = point2;
    m_contactManager.m_broadPhase.RayCast(&wrapper, input);
}

// ------------------------------------------------------------------------ settings and statistics

void ktWorld::SetAllowSleeping(bool flag)
{
    if (flag == m_allowSleep)
    {
        return;
    }

    m_allowSleep = flag;
    if (m_allowSleep == false)
    {
        for (ktBody* b = m_bodyList; b; b = b->m_next)
        {
            b->SetAwake(true);
        }
    }
}

int ktWorld::GetProxyCount() const
{
    return m_contactManager.m_broadPhase.GetProxyCount();
}

int ktWorld::GetTreeHeight() const
{
    return m_contactManager.m_broadPhase.GetTreeHeight();
}

int ktWorld::GetTreeBalance() const
{
    return m_contactManager.m_broadPhase.GetTreeBalance();
}

float ktWorld::GetTreeQuality() const
{
    return m_contactManager.m_broadPhase.GetTreeQuality();
}

// -------------------------------------------------------------------------------- debug drawing

void ktWorld::DrawShape(ktFixture* fixture, const ktTransform& xf, const ktColor& color)
{
    switch (fixture->GetType())
    {
    case ktShape::e_circle:
    {
        ktCircleShape* circle = static_cast<ktCircleShape*>(fixture->GetShape());
        ktVec2 center = ktMul(xf, circle->m_p);
        ktVec2 axis = ktMul(xf.q, ktVec2(1.0f, 0.0f));
        m_debugDraw->DrawSolidCircle(center, circle->m_radius, axis, color);
        break;
    }
    case ktShape::e_edge:
    {
        ktEdgeShape* edge = static_cast<ktEdgeShape*>(fixture->GetShape());
        m_debugDraw->DrawSegment(ktMul(xf, edge->m_vertex1), ktMul(xf, edge->m_vertex2), color);
        break;
    }
    case ktShape::e_chain:
    {
        // Segments and a mark at each segment's start; ghost vertices are not drawn.
        ktChainShape* chain = static_cast<ktChainShape*>(fixture->GetShape());
        ktVec2 v1 = ktMul(xf, chain->m_vertices[0]);
        for (int i = 1; i < chain->m_count; ++i)
        {
            ktVec2 v2 = ktMul(xf, chain->m_vertices[i]);
            m_debugDraw->DrawSegment(v1, v2, color);
            m_debugDraw->DrawCircle(v1, 0.05f, color);
            v1 = v2;
        }
        break;
    }
    case ktShape::e_polygon:
    {
        ktPolygonShape* poly = static_cast<ktPolygonShape*>(fixture->GetShape());
        int vertexCount = poly->m_count;
        ktVec2 vertices[kt_maxPolygonVertices];
        for (int i = 0; i < vertexCount; ++i)
        {
            vertices[i] = ktMul(xf, poly->m_vertices[i]);
        }
        m_debugDraw->DrawSolidPolygon(vertices, vertexCount, color);
        break;
    }
    default:
        break;
    }
}

void ktWorld::DrawJoint(ktJoint* joint)
{
    ktVec2 x1 = joint->GetBodyA()->GetTransform().p;
    ktVec2 x2 = joint->GetBodyB()->GetTransform().p;
    ktVec2 p1 = joint->GetAnchorA();
    ktVec2 p2 = joint->GetAnchorB();

    ktColor color(0.5f, 0.8f, 0.8f);

    switch (joint->GetType())
    {
    case e_distanceJoint:
        m_debugDraw->DrawSegment(p1, p2, color);
        break;

    case e_pulleyJoint:
    {
        ktPulleyJoint* pulley = static_cast<ktPulleyJoint*>(joint);
        ktVec2 s1 = pulley->GetGroundAnchorA();
        ktVec2 s2 = pulley->GetGroundAnchorB();
        m_debugDraw->DrawSegment(s1, p1, color);
        m_debugDraw->DrawSegment(s2, p2, color);
        m_debugDraw->DrawSegment(s1, s2, color);
        break;
    }

    case e_mouseJoint:
        // The dragging line is the application's to draw.
        break;

    default:
        m_debugDraw->DrawSegment(x1, p1, color);
        m_debugDraw->DrawSegment(p1, p2, color);
        m_debugDraw->DrawSegment(x2, p2, color);
        break;
    }
}

void ktWorld::DrawDebugData()
{
    if (m_debugDraw == nullptr)
    {
        return;
    }

    uint32_t flags = m_debugDraw->GetFlags();

    if (flags & ktDraw::e_shapeBit)
    {
        for (ktBody* b = m_bodyList; b; b = b->GetNext())
        {
            const ktTransform& xf = b->GetTransform();
            for (ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
            {
                if (b->IsActive() == false)
                {
                    DrawShape(f, xf, ktColor(0.5f, 0.5f, 0.3f));
                }
                else if (b->GetType() == kt_staticBody)
                {
                    DrawShape(f, xf, ktColor(0.5f, 0.9f, 0.5f));
                }
                else if (b->GetType() == kt_kinematicBody)
                {
                    DrawShape(f, xf, ktColor(0.5f, 0.5f, 0.9f));
                }
                else if (b->IsAwake() == false)
                {
                    DrawShape(f, xf, ktColor(0.6f, 0.6f, 0.6f));
                }
                else
                {
                    DrawShape(f, xf, ktColor(0.9f, 0.7f, 0.7f));
                }
            }
        }
    }

    if (flags & ktDraw::e_jointBit)
    {
        for (ktJoint* j = m_jointList; j; j = j->GetNext())
        {
            DrawJoint(j);
        }
    }

    if (flags & ktDraw::e_pairBit)
    {
        // Each broad-phase pair that became a contact: a line between its two fat boxes' centres.
        ktColor color(0.3f, 0.9f, 0.9f);
        const ktBroadPhase* bp = &m_contactManager.m_broadPhase;
        for (const ktContact* c = m_contactManager.m_contactList; c; c = c->GetNext())
        {
            const ktFixture* fixtureA = c->GetFixtureA();
            const ktFixture* fixtureB = c->GetFixtureB();
            const int proxyA = fixtureA->m_proxies[c->GetChildIndexA()].proxyId;
            const int proxyB = fixtureB->m_proxies[c->GetChildIndexB()].proxyId;
            const ktVec2 cA = bp->GetFatAABB(proxyA).GetCenter();
            const ktVec2 cB = bp->GetFatAABB(proxyB).GetCenter();
            m_debugDraw->DrawSegment(cA, cB, color);
        }
    }

    if (flags & ktDraw::e_aabbBit)
    {
        ktColor color(0.9f, 0.3f, 0.9f);
        const ktBroadPhase* bp = &m_contactManager.m_broadPhase;

        for (ktBody* b = m_bodyList; b; b = b->GetNext())
        {
            if (b->IsActive() == false)
            {
                continue;
            }

            for (ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
            {
                for (int i = 0; i < f->m_proxyCount; ++i)
                {
                    const ktAABB& aabb = bp->GetFatAABB(f->m_proxies[i].proxyId);
                    ktVec2 vs[4];
                    vs[0].Set(aabb.lowerBound.x, aabb.lowerBound.y);
                    vs[1].Set(aabb.upperBound.x, aabb.lowerBound.y);
                    vs[2].Set(aabb.upperBound.x, aabb.upperBound.y);
                    vs[3].Set(aabb.lowerBound.x, aabb.upperBound.y);

                    m_debugDraw->DrawPolygon(vs, 4, color);
                }
            }
        }
    }

    if (flags & ktDraw::e_centerOfMassBit)
    {
        for (ktBody* b = m_bodyList; b; b = b->GetNext())
        {
            ktTransform xf = b->GetTransform();
            xf.p = b->GetWorldCenter();
            m_debugDraw->DrawTransform(xf);
        }
    }
}

// ------------------------------------------------------------------------------------------ dump

void ktWorld::Dump()
{
    if (IsLocked())
    {
        return;
    }

    ktLog("ktVec2 g(%.15lef, %.15lef);\n", m_gravity.x, m_gravity.y);
    ktLog("m_world->SetGravity(g);\n");

    ktLog("ktBody** bodies = (ktBody**)ktAlloc(%d * sizeof(ktBody*));\n", m_bodyCount);
    ktLog("ktJoint** joints = (ktJoint**)ktAlloc(%d * sizeof(ktJoint*));\n", m_jointCount);
    int i = 0;
    for (ktBody* b = m_bodyList; b; b = b->m_next)
    {
        b->m_islandIndex = i;
        b->Dump();
        ++i;
    }

    // Every joint is numbered before any is written: a gear joint refers to others by index.
    i = 0;
    for (ktJoint* j = m_jointList; j; j = j->m_next)
    {
        j->m_index = i;
        ++i;
    }

    // Gear joints last, after the joints they couple exist.
    for (int pass = 0; pass < 2; ++pass)
    {
        bool wantGear = pass == 1;
        for (ktJoint* j = m_jointList; j; j = j->m_next)
        {
            if ((j->m_type == e_gearJoint) != wantGear)
            {
                continue;
            }

            ktLog("{\n");
            j->Dump();
            ktLog("}\n");
        }
    }

    ktLog("ktFree(joints);\n");
    ktLog("ktFree(bodies);\n");
    ktLog("joints = NULL;\n");
    ktLog("bodies = NULL;\n");
}
