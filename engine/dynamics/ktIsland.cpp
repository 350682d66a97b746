// Sections: life cycle - discrete solve - time-of-impact solve - shared steps.
//
// The discrete solve is a semi-implicit Euler step: velocities are integrated first (gravity,
// forces, damping), the constraints act on the new velocities, and positions are then integrated
// with the constrained velocities. Position drift left by the velocity solve is removed by the
// non-linear Gauss-Seidel position iterations of the contacts and joints.
#include "ktIsland.h"

#include "../foundation/ktStackAllocator.h"
#include "../foundation/ktTimer.h"
#include "../foundation/ktTrig.h"
#include "../joints/ktJoint.h"
#include "../joints/ktJointPositionPass.h"
#include "../joints/ktJointVelocityPass.h"
#include "../tasks/ktTaskSystem.h"
#include "contacts/ktContact.h"
#include "contacts/ktContactSolver.h"
#include "ktSolverOrder.h"
#include "ktStaticSlots.h"
#include "ktWorldCallbacks.h"

#include <atomic>

// ------------------------------------------------------------------------------------ life cycle

ktIsland::ktIsland(int bodyCapacity, int contactCapacity, int jointCapacity, int islandCapacity,
                   ktStackAllocator* allocator, ktContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_islandCapacity = islandCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;
    m_staticCount = 0;
    m_staticSlotCount = 0;
    m_islandCount = 0;

    m_allocator = allocator;
    m_listener = listener;
    m_contactSolver = nullptr;
    m_jointOrderBuilder = nullptr;
    m_gravity = nullptr;
    m_finish = nullptr;
    m_finishContext = nullptr;

    // The static slots share the bodies' block, since the allocator books only so many blocks
    // without the heap (kt_maxStackEntries); a static body takes a body slot too, so they never
    // outnumber them.
    m_bodies = static_cast<ktBody**>(
        allocator->Allocate(bodyCapacity * static_cast<int>(sizeof(ktBody*) + sizeof(int))));
    m_staticSlots = reinterpret_cast<int*>(m_bodies + bodyCapacity);
    m_contacts = allocator->AllocateArray<ktContact*>(contactCapacity);
    m_joints = allocator->AllocateArray<ktJoint*>(jointCapacity);

    m_velocities = allocator->AllocateArray<ktVelocity>(bodyCapacity);
    m_positions = allocator->AllocateArray<ktPosition>(bodyCapacity);

    m_ranges = allocator->AllocateArray<ktIslandRange>(islandCapacity);
    // Both float arrays in one block, since the allocator books only so many without the heap.
    m_minSeparations = allocator->AllocateArray<float>(2 * islandCapacity);
    m_minSleepTimes = m_minSeparations + islandCapacity;
    m_sleepAhead = false;
    m_jointIslands = allocator->AllocateArray<int>(jointCapacity);
    // The joints' visiting order, the joint passes' plan and their lanes share one block, since
    // the allocator books only so many blocks without the heap. Both int arrays are whole multiples
    // of 16 bytes, so the lanes after them stay aligned.
    const int orderInts = (jointCapacity + 3) / 4 * 4;
    const int laneInts =
        (jointCapacity / 4 + 1) * static_cast<int>(sizeof(ktRevoluteJointLanes) / sizeof(int));
    m_jointOrder = allocator->AllocateArray<int>(2 * orderInts + laneInts);
    m_jointPlan = m_jointOrder + orderInts;
    m_jointLanes = reinterpret_cast<ktRevoluteJointLanes*>(m_jointPlan + orderInts);
    m_solved = allocator->AllocateArray<bool>(islandCapacity);
    m_jointsOkay = allocator->AllocateArray<bool>(islandCapacity);
    m_initialised = allocator->AllocateArray<bool>(islandCapacity);
    m_defer = false;
    m_slotCount = 0;
}

ktIsland::~ktIsland()
{
    // Stack discipline: the reverse of the allocation order.
    m_allocator->Free(m_initialised);
    m_allocator->Free(m_jointsOkay);
    m_allocator->Free(m_solved);
    m_allocator->Free(m_jointOrder);
    m_allocator->Free(m_jointIslands);
    m_allocator->Free(m_minSeparations);
    m_allocator->Free(m_ranges);
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

// -------------------------------------------------------------------------------- discrete solve

void ktIsland::BeginStep(const ktTimeStep& step, const ktVec2* gravity,
                         ktContactSolver* contactSolver, ktSolverOrder* jointOrder, bool defer)
{
    Clear();
    m_islandCount = 0;
    m_step = step;
    m_gravity = gravity;
    m_contactSolver = contactSolver;
    m_jointOrderBuilder = jointOrder;
    m_defer = defer;
    m_slotCount = 0;
}

void ktIsland::EndIsland(ktProfile* profile)
{
    ktAssert(m_islandCount < m_islandCapacity, "the record was made with room for every island");
    int island = m_islandCount++;
    ktIslandRange* range = m_ranges + island;
    if (island == 0)
    {
        range->bodyBegin = 0;
        range->contactBegin = 0;
        range->jointBegin = 0;
    }
    else
    {
        range->bodyBegin = range[-1].bodyEnd;
        range->contactBegin = range[-1].contactEnd;
        range->jointBegin = range[-1].jointEnd;
    }
    range->bodyEnd = m_bodyCount;
    range->contactEnd = m_contactCount;
    range->jointEnd = m_jointCount;
    range->staticBegin = m_staticSlotCount - m_staticCount;
    range->staticCount = m_staticCount;
    m_staticCount = 0;

    // Joints find their bodies' slots through m_islandIndex, which a later island overwrites for
    // a shared static body, so an island with joints or with more static bodies than the lookup
    // holds is set up now; the others may wait for the parallel solve.
    m_initialised[island] = m_defer == false || range->jointBegin < range->jointEnd ||
                            range->staticCount > kt_maxStaticSlots;
    if (m_initialised[island] == false)
    {
        return;
    }

    // A lone body has nothing to initialise. Such islands are many while bodies fly free, so
    // they skip the clock, whose readings would cost more than the body's whole integration.
    if (range->contactBegin == range->contactEnd && range->jointBegin == range->jointEnd)
    {
        IntegrateVelocities(*range);
        return;
    }

    ktTimer timer;
    m_slotCount = ktMax(m_slotCount, InitIsland(island, ktStaticSlots()));
    for (int i = range->jointBegin; i < range->jointEnd; ++i)
    {
        OrderJoint(i);
    }
    profile->solveInit += timer.GetMilliseconds();
}

int ktIsland::InitIsland(int island, const ktStaticSlots& statics)
{
    const ktIslandRange& range = m_ranges[island];
    IntegrateVelocities(range);

    int first = range.contactBegin;
    int contactCount = range.contactEnd - first;
    int slotCount =
        m_contactSolver->WriteContacts(first, m_contacts + first, contactCount, island, statics);
    m_contactSolver->InitializeVelocityConstraints(first, first + contactCount);
    if (m_step.warmStarting)
    {
        m_contactSolver->WarmStart(first, first + contactCount);
    }

    ktSolverData solverData;
    solverData.step = m_step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;
    for (int i = range.jointBegin; i < range.jointEnd; ++i)
    {
        m_joints[i]->InitVelocityConstraints(solverData);
        m_jointIslands[i] = island;
    }
    return slotCount;
}

void ktIsland::OrderJoint(int i)
{
    // A gear joint also moves the bodies of the joints it couples: it keeps its place against
    // every other joint.
    ktJoint* joint = m_joints[i];
    if (joint->GetType() == e_gearJoint)
    {
        m_jointOrderBuilder->AddBarrier();
    }
    else
    {
        m_jointOrderBuilder->Add(joint->m_bodyA->m_islandIndex, joint->m_bodyB->m_islandIndex);
    }
}

int ktIsland::InitDeferred(int islandBegin, int islandEnd)
{
    int slotCount = 0;
    for (int r = islandBegin; r < islandEnd; ++r)
    {
        if (m_initialised[r])
        {
            continue;
        }
        const ktIslandRange& range = m_ranges[r];
        ktAssert(range.staticCount <= kt_maxStaticSlots, "EndIsland set up a larger island");
        ktStaticSlots statics;
        for (int k = 0; k < range.staticCount; ++k)
        {
            int slot = m_staticSlots[range.staticBegin + k];
            statics.bodies[k] = m_bodies[slot];
            statics.slots[k] = slot;
        }
        statics.count = range.staticCount;
        slotCount = ktMax(slotCount, InitIsland(r, statics));
    }
    return slotCount;
}

bool ktIsland::SolveStep(ktProfile* profile, const bool* allowSleep, ktTaskSystem* tasks)
{
    if (m_islandCount == 0)
    {
        return false;
    }

    ktSolverData solverData;
    solverData.step = m_step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    if (tasks != nullptr && m_islandCount > 1 && IsShareable())
    {
        // PostSolve and sleep follow island by island on the calling thread. Without a listener
        // nothing runs in between that could change what an island's sleep times are computed
        // from (its bodies' velocities and flags, the world's sleep setting), and no island's
        // sleep touches another's moving bodies, so each part updates its islands' sleep times
        // while their bodies are in its core's cache.
        m_sleepAhead = m_listener == nullptr && *allowSleep;
        SolveParts(profile, solverData, tasks);
        ReportAndSleep(allowSleep);
        return true;
    }

    if (m_defer)
    {
        ktTimer timer;
        m_slotCount = ktMax(m_slotCount, InitDeferred(0, m_islandCount));
        profile->solveInit += timer.GetMilliseconds();
    }
    m_contactSolver->SetCount(m_contactCount, m_slotCount);

    ktTimer timer;

    m_contactSolver->Order();
    m_jointOrderBuilder->Write(m_jointOrder);

    SolveVelocities(solverData, 0, m_jointCount, nullptr);
    float velocityEnd = timer.GetMilliseconds();
    profile->solveVelocity += velocityEnd;

    IntegratePositions(0, m_bodyCount, m_step.dt);
    SolvePositions(solverData, 0, m_islandCount, 0, m_jointCount, nullptr,
                   PositionState{m_solved, m_jointsOkay, m_minSeparations});
    StoreBodies(0, m_bodyCount);

    profile->solvePosition += timer.GetMilliseconds() - velocityEnd;

    ReportAndSleep(allowSleep);
    return false;
}

void ktIsland::ReportAndSleep(const bool* allowSleep)
{
    // Island by island, as if each had been solved alone: its contacts' PostSolve, then its sleep.
    for (int r = 0; r < m_islandCount; ++r)
    {
        const ktIslandRange& range = m_ranges[r];
        Report(*m_contactSolver, range.contactBegin, range.contactEnd);
        if (*allowSleep)
        {
            float minSleepTime = m_sleepAhead ? m_minSleepTimes[r] : UpdateSleepTimes(range);
            Sleep(range, minSleepTime, m_solved[r]);
        }
    }
    m_sleepAhead = false;

    m_contactSolver->Clear();
    m_jointOrderBuilder->Restart(m_bodyCount);
    Clear();
    m_islandCount = 0;
    m_slotCount = 0;
}

void ktIsland::SolveVelocities(const ktSolverData& solverData, int jointOrderBegin,
                               int jointOrderEnd, ktContactSolverPart* contacts)
{
    // A part's plan and lanes lie within its share of the order, so parts never meet there.
    ktJointVelocityPass joints(m_joints, m_jointOrder + jointOrderBegin,
                               jointOrderEnd - jointOrderBegin, m_jointPlan + jointOrderBegin,
                               m_jointLanes + jointOrderBegin / 4);
    for (int i = 0; i < m_step.velocityIterations; ++i)
    {
        joints.Solve(solverData);

        if (contacts)
        {
            m_contactSolver->SolveVelocityConstraints(contacts);
        }
        else
        {
            m_contactSolver->SolveVelocityConstraints();
        }
    }

    // Kept for warm starting the next step and for PostSolve.
    joints.Finish();
    if (contacts)
    {
        m_contactSolver->StoreImpulses(contacts);
    }
    else
    {
        m_contactSolver->StoreImpulses();
    }
}

void ktIsland::SolvePositions(const ktSolverData& solverData, int islandBegin, int islandEnd,
                              int jointOrderBegin, int jointOrderEnd, ktContactSolverPart* contacts,
                              const PositionState& state)
{
    bool* solved = state.solved;
    bool* jointsOkay = state.jointsOkay;
    float* minSeparations = state.minSeparations;
    for (int r = islandBegin; r < islandEnd; ++r)
    {
        solved[r] = false;
    }

    // The plan may take the velocity pass's: that pass is over.
    ktJointPositionPass joints(m_joints, m_jointOrder + jointOrderBegin,
                               jointOrderEnd - jointOrderBegin, m_jointPlan + jointOrderBegin,
                               m_jointLanes + jointOrderBegin / 4);
    int unsolved = islandEnd - islandBegin;
    for (int i = 0; i < m_step.positionIterations && unsolved > 0; ++i)
    {
        for (int r = islandBegin; r < islandEnd; ++r)
        {
            minSeparations[r] = 0.0f;
            jointsOkay[r] = true;
        }

        if (contacts)
        {
            m_contactSolver->SolvePositionConstraints(contacts, solved, minSeparations);
        }
        else
        {
            m_contactSolver->SolvePositionConstraints(solved, minSeparations);
        }

        // Every joint of an unsolved island is corrected in every iteration, whatever the others
        // report.
        joints.Solve(solverData, m_jointIslands, solved, jointsOkay);

        for (int r = islandBegin; r < islandEnd; ++r)
        {
            if (solved[r] == false && ktContactSolver::IsPositionSolved(minSeparations[r]) &&
                jointsOkay[r])
            {
                solved[r] = true;
                --unsolved;
            }
        }
    }
}

long ktIsland::IslandWork(int r) const
{
    // The work of an island grows with its constraints, which the iterations visit many times,
    // and a little with its bodies, which are integrated and stored once.
    const ktIslandRange& range = m_ranges[r];
    return 8L * (range.contactEnd - range.contactBegin + range.jointEnd - range.jointBegin) +
           (range.bodyEnd - range.bodyBegin);
}

bool ktIsland::IsShareable() const
{
    long total = 0;
    long widest = 0;
    for (int r = 0; r < m_islandCount; ++r)
    {
        long work = IslandWork(r);
        total += work;
        widest = ktMax(widest, work);
    }
    return total >= kt_minSharedWork && 4 * widest <= 3 * total;
}

int ktIsland::CutParts(Part* parts, ktContactSolverPart* contactParts, int capacity) const
{
    auto work = [this](int r) { return IslandWork(r); };
    long total = 0;
    for (int r = 0; r < m_islandCount; ++r)
    {
        total += work(r);
    }

    int count = 0;
    long done = 0;
    long partStart = 0;
    int begin = 0;
    for (int r = 0; r < m_islandCount; ++r)
    {
        done += work(r);
        bool last = r == m_islandCount - 1;
        if (last || (count < capacity - 1 && done * capacity >= total * (count + 1)))
        {
            Part* part = parts + count;
            part->islandBegin = begin;
            part->islandEnd = r + 1;
            part->contacts = contactParts + count;
            part->contacts->begin = m_ranges[begin].contactBegin;
            part->contacts->end = m_ranges[r].contactEnd;
            part->work = done - partStart;
            partStart = done;
            ++count;
            begin = r + 1;
        }
    }
    return count;
}

// A cache line, and the distance the parts' position states keep from one another and from the
// block's other data.
constexpr int kt_cacheLine = 64;

int ktIsland::PositionBlockSize(int islandCount, int partCount)
{
    // Per part its islands' worst separations and two flags, each array starting on a line of
    // its own, and a line more to align the first.
    const int perIsland = static_cast<int>(sizeof(float) + 2 * sizeof(bool));
    return islandCount * perIsland + (3 * partCount + 1) * kt_cacheLine + kt_cacheLine;
}

void ktIsland::PlacePositionStates(Part* parts, int partCount, char* block) const
{
    // Each array of each part starts on a line of its own and is indexed by island: its pointer
    // is offset by the part's first island.
    uintptr_t address = reinterpret_cast<uintptr_t>(block);
    address = (address + kt_cacheLine - 1) / kt_cacheLine * kt_cacheLine;
    auto take = [&address](int bytes)
    {
        uintptr_t start = address;
        address = (address + bytes + kt_cacheLine - 1) / kt_cacheLine * kt_cacheLine;
        return start;
    };
    for (int p = 0; p < partCount; ++p)
    {
        Part& part = parts[p];
        int begin = part.islandBegin;
        int count = part.islandEnd - begin;
        int floatBytes = count * static_cast<int>(sizeof(float));
        part.positions.minSeparations = reinterpret_cast<float*>(take(floatBytes)) - begin;
        part.positions.solved = reinterpret_cast<bool*>(take(count)) - begin;
        part.positions.jointsOkay = reinterpret_cast<bool*>(take(count)) - begin;
    }
    ktAssert(address <= reinterpret_cast<uintptr_t>(block) +
                            static_cast<uintptr_t>(PositionBlockSize(m_islandCount, partCount)),
             "the block holds every part's state");
}

void ktIsland::SortByWork(const Part* parts, int partCount, int* byWork)
{
    // Insertion sort: a few dozen parts, and ties keep their index order.
    for (int k = 0; k < partCount; ++k)
    {
        long work = parts[k].work;
        int j = k;
        for (; j > 0 && parts[byWork[j - 1]].work < work; --j)
        {
            byWork[j] = byWork[j - 1];
        }
        byWork[j] = k;
    }
}

void ktIsland::SolveParts(ktProfile* profile, const ktSolverData& solverData, ktTaskSystem* tasks)
{
    ktTimer timer;

    // A few parts per worker: the islands of a part still interleave in its passes (which keeps
    // a core busy, see the header), and a worker that starts late, or is held up by another
    // program, still finds parts left to take instead of leaving its one part to a thread that
    // has finished its own.
    int capacity = ktMin(m_islandCount, kt_partsPerWorker * tasks->GetWorkerCount());
    Part* parts = m_allocator->AllocateArray<Part>(capacity);
    ktContactSolverPart* contactParts = m_allocator->AllocateArray<ktContactSolverPart>(capacity);
    // The stack allocator books only so many blocks without the heap: each island's part, the
    // parts' order by work and their position states share one block.
    const int indexBytes = (m_islandCount + capacity) * static_cast<int>(sizeof(int));
    char* block = static_cast<char*>(
        m_allocator->Allocate(indexBytes + PositionBlockSize(m_islandCount, capacity)));
    int* islandPart = reinterpret_cast<int*>(block);
    int* byWork = islandPart + m_islandCount;
    int* jointOrder = m_allocator->AllocateArray<int>(m_jointCount);

    int partCount = CutParts(parts, contactParts, capacity);
    PlacePositionStates(parts, partCount, block + indexBytes);
    for (int p = 0; p < partCount; ++p)
    {
        for (int r = parts[p].islandBegin; r < parts[p].islandEnd; ++r)
        {
            islandPart[r] = p;
        }
    }

    // The joints' visiting order, distributed by part: each part's joints keep their sequence,
    // which is all the order a joint pass needs. Joints are set up as their islands are found, so
    // their islands are known here.
    m_jointOrderBuilder->Write(jointOrder);
    for (int p = 0; p < partCount; ++p)
    {
        // A part's joints are those of its islands, which the records hold side by side.
        parts[p].jointOrderBegin = m_ranges[parts[p].islandBegin].jointBegin;
        parts[p].jointOrderEnd = parts[p].jointOrderBegin;
    }
    for (int k = 0; k < m_jointCount; ++k)
    {
        Part& part = parts[islandPart[m_jointIslands[jointOrder[k]]]];
        m_jointOrder[part.jointOrderEnd++] = jointOrder[k];
    }

    uint64_t* slotState = m_allocator->AllocateArray<uint64_t>(m_bodyCount);
    int* scratch = m_allocator->AllocateArray<int>(2 * m_contactCount + partCount);
    m_contactSolver->SetCount(m_contactCount, m_bodyCount);

    // The parts are taken largest first, each by the next thread that is free, which keeps the
    // last part to finish a small one (the greedy schedule's bound: the slowest thread ends at
    // most one part after the average), and a thread that arrives late takes only what is left.
    // Splitting the loop itself would fix which thread gets which parts before knowing when each
    // starts. A part's results do not depend on the thread that solves it.
    SortByWork(parts, partCount, byWork);
    std::atomic<int> next{0};
    auto solve = [&](int, int, int)
    {
        // A part stays on one thread from its set-up to its store: its islands share no body
        // with another part's, so nothing waits for another part in between.
        for (int k = next.fetch_add(1, std::memory_order_relaxed); k < partCount;
             k = next.fetch_add(1, std::memory_order_relaxed))
        {
            Part* part = parts + byWork[k];
            SolvePart(part, solverData, slotState, scratch + 2 * part->contacts->begin + byWork[k]);
        }
    };
    ktParallelFor(tasks, ktMin(partCount, tasks->GetWorkerCount()), 1, solve);
    StoreStatics();

    // The phases of the slowest part; the rest of the wait counts as position work.
    float init = 0.0f;
    float velocity = 0.0f;
    for (int p = 0; p < partCount; ++p)
    {
        init = ktMax(init, parts[p].initTime);
        velocity = ktMax(velocity, parts[p].velocityTime);
    }
    profile->solveInit += init;
    profile->solveVelocity += velocity;
    profile->solvePosition += ktMax(0.0f, timer.GetMilliseconds() - init - velocity);

    m_allocator->Free(scratch);
    m_allocator->Free(slotState);
    m_allocator->Free(jointOrder);
    m_allocator->Free(block);
    m_allocator->Free(contactParts);
    m_allocator->Free(parts);
}

void ktIsland::SolvePart(Part* part, const ktSolverData& solverData, uint64_t* slotState,
                         int* scratch)
{
    ktTimer timer;
    int bodyBegin = m_ranges[part->islandBegin].bodyBegin;
    int bodyEnd = m_ranges[part->islandEnd - 1].bodyEnd;
    if (m_defer)
    {
        InitDeferred(part->islandBegin, part->islandEnd);
    }
    m_contactSolver->OrderPart(part->contacts, bodyBegin, bodyEnd, slotState, scratch);
    part->initTime = timer.GetMilliseconds();

    SolveVelocities(solverData, part->jointOrderBegin, part->jointOrderEnd, part->contacts);
    part->velocityTime = timer.GetMilliseconds() - part->initTime;

    IntegratePositions(bodyBegin, bodyEnd, m_step.dt);
    SolvePositions(solverData, part->islandBegin, part->islandEnd, part->jointOrderBegin,
                   part->jointOrderEnd, part->contacts, part->positions);
    for (int r = part->islandBegin; r < part->islandEnd; ++r)
    {
        m_solved[r] = part->positions.solved[r];
    }
    StoreBodies(bodyBegin, bodyEnd, true);
    if (m_sleepAhead)
    {
        for (int r = part->islandBegin; r < part->islandEnd; ++r)
        {
            m_minSleepTimes[r] = UpdateSleepTimes(m_ranges[r]);
        }
    }
    if (m_finish)
    {
        m_finish(m_bodies, bodyBegin, bodyEnd, m_finishContext);
    }
}

void ktIsland::StoreStatics()
{
    // Slot by slot in order, as the serial store writes them.
    for (int k = 0; k < m_staticSlotCount; ++k)
    {
        int slot = m_staticSlots[k];
        StoreBodies(slot, slot + 1);
    }
}

void ktIsland::IntegrateVelocities(const ktIslandRange& range)
{
    float h = m_step.dt;
    ktVec2 gravity = *m_gravity;

    // The sweep's start is the start of the step for the continuous pass.
    for (int i = range.bodyBegin; i < range.bodyEnd; ++i)
    {
        ktBody* b = m_bodies[i];
        ktVec2 c = b->m_sweep.c;
        float a = b->m_sweep.a;
        ktVec2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;

        // A static body's sweep never moves; it is left alone because islands set up on
        // different threads at once share it.
        if (b->m_type != kt_staticBody)
        {
            b->m_sweep.c0 = b->m_sweep.c;
            b->m_sweep.a0 = b->m_sweep.a;
        }

        if (b->m_type == kt_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;

            // Damping by 1 - h c, the first-order approximation of exp(-h c), clamped so that a
            // large coefficient stops the body within the step but never reverses it.
            v *= ktClamp(1.0f - h * b->m_linearDamping, 0.0f, 1.0f);
            w *= ktClamp(1.0f - h * b->m_angularDamping, 0.0f, 1.0f);
        }

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }
}

float ktIsland::UpdateSleepTimes(const ktIslandRange& range) const
{
    float h = m_step.dt;
    float minSleepTime = kt_maxFloat;

    const float linTolSqr = kt_linearSleepTolerance * kt_linearSleepTolerance;
    const float angTolSqr = kt_angularSleepTolerance * kt_angularSleepTolerance;

    for (int i = range.bodyBegin; i < range.bodyEnd; ++i)
    {
        ktBody* b = m_bodies[i];
        if (b->GetType() == kt_staticBody)
        {
            continue;
        }

        if ((b->m_flags & ktBody::e_autoSleepFlag) == 0 ||
            b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
            ktDot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
        {
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            b->m_sleepTime += h;
            minSleepTime = ktMin(minSleepTime, b->m_sleepTime);
        }
    }
    return minSleepTime;
}

void ktIsland::Sleep(const ktIslandRange& range, float minSleepTime, bool positionSolved)
{
    // The island sleeps as a whole, and only once its overlaps are resolved: a body left
    // penetrating would otherwise stay stuck in its neighbour.
    if (minSleepTime >= kt_timeToSleep && positionSolved)
    {
        for (int i = range.bodyBegin; i < range.bodyEnd; ++i)
        {
            m_bodies[i]->SetAwake(false);
        }
        return;
    }

    // An earlier island of the step that slept put its static bodies to sleep; had the islands
    // been found and solved one by one, this island's search would have woken the shared ones
    // again after that, and so it does here.
    for (int k = range.staticBegin; k < range.staticBegin + range.staticCount; ++k)
    {
        m_bodies[m_staticSlots[k]]->SetAwake(true);
    }
}

// ------------------------------------------------------------------------- time-of-impact solve

void ktIsland::SolveTOI(const ktTimeStep& subStep, int toiIndexA, int toiIndexB)
{
    for (int i = 0; i < m_bodyCount; ++i)
    {
        ktBody* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    ktContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    ktContactSolver contactSolver(&contactSolverDef);

    // Move the two event bodies out of overlap; everything else holds still.
    for (int i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
        {
            break;
        }
    }

    // The resolved poses are the new start of the motion for the rest of the step.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // No warm start and no stored impulses: the sub-step's impulses belong to this event only.
    contactSolver.InitializeVelocityConstraints();
    for (int i = 0; i < subStep.velocityIterations; ++i)
    {
        contactSolver.SolveVelocityConstraints();
    }

    IntegratePositions(0, m_bodyCount, subStep.dt);
    StoreBodies(0, m_bodyCount);

    Report(contactSolver, 0, m_contactCount);
}

// ---------------------------------------------------------------------------------- shared steps

void ktIsland::IntegratePositions(int begin, int end, float h)
{
    for (int i = begin; i < end; ++i)
    {
        ktVec2 c = m_positions[i].c;
        float a = m_positions[i].a;
        ktVec2 v = m_velocities[i].v;
        float w = m_velocities[i].w;

        // Bound the motion of one step; the solver is not stable for larger jumps.
        ktVec2 translation = h * v;
        if (ktDot(translation, translation) > kt_maxTranslationSquared)
        {
            float ratio = kt_maxTranslation / translation.Length();
            v *= ratio;
        }

        float rotation = h * w;
        if (rotation * rotation > kt_maxRotationSquared)
        {
            float ratio = kt_maxRotation / ktAbs(rotation);
            w *= ratio;
        }

        c += h * v;
        a += h * w;

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }
}

void ktIsland::StoreBodies(int begin, int end, bool skipStatic)
{
    // The bodies' rotations four at a time: ktSinCosFour gives the bits of the ktSinCos calls
    // that SynchronizeTransform would make body by body.
    ktBody* bodies[4];
    float angles[4];
    int count = 0;
    for (int i = begin; i < end; ++i)
    {
        ktBody* body = m_bodies[i];
        if (skipStatic && body->GetType() == kt_staticBody)
        {
            continue;
        }
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        bodies[count] = body;
        angles[count] = body->m_sweep.a;
        if (++count == 4)
        {
            float sines[4], cosines[4];
            ktSinCosFour(angles, sines, cosines);
            for (int k = 0; k < 4; ++k)
            {
                ktRotation q;
                q.s = sines[k];
                q.c = cosines[k];
                bodies[k]->SynchronizeTransform(q);
            }
            count = 0;
        }
    }
    for (int k = 0; k < count; ++k)
    {
        bodies[k]->SynchronizeTransform();
    }
}

void ktIsland::Report(const ktContactSolver& solver, int begin, int end)
{
    if (m_listener == nullptr)
    {
        return;
    }

    for (int i = begin; i < end; ++i)
    {
        ktContactImpulse impulse;
        solver.GetImpulse(i, &impulse);
        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}
