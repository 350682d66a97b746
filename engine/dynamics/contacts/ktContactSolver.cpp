// Sections: construction - velocity constraints - warm start and velocity iterations - impulses
// back to the manifolds - position correction.
#include "ktContactSolver.h"

#include "../../collision/shapes/ktShape.h"
#include "../../foundation/ktStackAllocator.h"
#include "../ktBody.h"
#include "../ktFixture.h"
#include "../ktSolverOrder.h"
#include "../ktStaticSlots.h"
#include "../ktWorldCallbacks.h"
#include "ktContact.h"
#include "ktContactSolverFour.h"

#include <cmath>
#include <cstring>

namespace
{

// A bit pattern no cache entry has been looked up with yet; the entries start with it and with
// its rotation, which is what a lookup at that pattern would compute, so no entry is ever wrong.
constexpr uint32_t kt_unusedAngleBits = 0x7fc0cafe; // a quiet NaN

ktBodyRotation ktUnusedRotation()
{
    ktBodyRotation unused;
    unused.angleBits = kt_unusedAngleBits;
    float angle;
    memcpy(&angle, &unused.angleBits, sizeof angle);
    unused.q.Set(angle);
    return unused;
}

// The transform of a body whose centre of mass c and rotation q are known.
ktTransform ktTransformFromCenter(const ktVec2& c, const ktRotation& q, const ktVec2& localCenter)
{
    ktTransform xf;
    xf.q = q;
    xf.p = c - ktMul(xf.q, localCenter);
    return xf;
}

bool ktIsPositiveZero(float x)
{
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits == 0;
}

// Whether the point v of a body whose centre of mass is at localCenter, both in the body's frame,
// is the centre's own position at every rotation: with both +0 (bit patterns of zero) every
// product with them is a zero, and c - zero + zero is c + 0 (c itself, or +0 for either zero) for
// any finite rotation, which a finite angle has. The four-lane position pass has the same test.
bool ktTurnFree(const ktVec2& localCenter, const ktVec2& v, float angle)
{
    return ktIsPositiveZero(localCenter.x) && ktIsPositiveZero(localCenter.y) &&
           ktIsPositiveZero(v.x) && ktIsPositiveZero(v.y) && std::isfinite(angle);
}

// Effective mass of an impulse along direction d applied at rA and rB; 0 when degenerate.
float ktInverseEffectiveMass(float mA, float mB, float iA, float iB, const ktVec2& rA,
                             const ktVec2& rB, const ktVec2& d)
{
    float rdA = ktCross(rA, d);
    float rdB = ktCross(rB, d);
    float k = mA + mB + iA * rdA * rdA + iB * rdB * rdB;
    return k > 0.0f ? 1.0f / k : 0.0f;
}

// Relative velocity of B's contact point with respect to A's.
ktVec2 ktRelativeVelocity(const ktVec2& vA, float wA, const ktVec2& rA, const ktVec2& vB, float wB,
                          const ktVec2& rB)
{
    return vB + ktCross(wB, rB) - vA - ktCross(wA, rA);
}

} // namespace

const ktRotation& ktCachedRotation(ktBodyRotation* cache, int index, float angle)
{
    uint32_t bits;
    memcpy(&bits, &angle, sizeof bits);
    ktBodyRotation* entry = cache + index;
    if (entry->angleBits != bits)
    {
        entry->angleBits = bits;
        entry->q.Set(angle);
    }
    return entry->q;
}

// ---------------------------------------------------------------------------------- construction

namespace
{

// The number of body slots the contacts' bodies reach with their island indices.
int ktSlotCount(ktContact* const* contacts, int count)
{
    int slotCount = 0;
    for (int i = 0; i < count; ++i)
    {
        const ktContact* contact = contacts[i];
        int indexA = contact->m_fixtureA->GetBody()->m_islandIndex;
        int indexB = contact->m_fixtureB->GetBody()->m_islandIndex;
        slotCount = ktMax(slotCount, ktMax(indexA, indexB) + 1);
    }
    return slotCount;
}

} // namespace

ktContactSolver::ktContactSolver(ktContactSolverDef* def)
    : ktContactSolver(def->step, def->count, ktSlotCount(def->contacts, def->count), def->positions,
                      def->velocities, def->allocator, false)
{
    AddContacts(def->contacts, def->count, 0);
    Order();
}

ktContactSolver::ktContactSolver(const ktTimeStep& step, int capacity, int bodyCapacity,
                                 ktPosition* positions, ktVelocity* velocities,
                                 ktStackAllocator* allocator)
    : ktContactSolver(step, capacity, bodyCapacity, positions, velocities, allocator, true)
{
}

ktContactSolver::ktContactSolver(const ktTimeStep& step, int capacity, int bodyCapacity,
                                 ktPosition* positions, ktVelocity* velocities,
                                 ktStackAllocator* allocator, bool positionsAfterVelocities)
{
    m_step = step;
    m_allocator = allocator;
    m_positions = positions;
    m_velocities = velocities;
    m_count = 0;
    m_capacity = capacity;
    m_bodyCapacity = bodyCapacity;
    m_slotCount = 0;
    m_positionsAfterVelocities = positionsAfterVelocities;
    m_positionConstraints = positionsAfterVelocities
                                ? nullptr
                                : m_allocator->AllocateArray<ktContactPositionConstraint>(capacity);
    m_velocityConstraints = m_allocator->AllocateArray<ktContactVelocityConstraint>(capacity);
    m_positionRecords = positionsAfterVelocities ? reinterpret_cast<char*>(m_velocityConstraints)
                                                 : reinterpret_cast<char*>(m_positionConstraints);
    m_positionStride =
        static_cast<int>(positionsAfterVelocities ? sizeof(ktContactVelocityConstraint)
                                                  : sizeof(ktContactPositionConstraint));
    m_order = m_allocator->AllocateArray<int>(capacity);
    m_levels = m_allocator->AllocateArray<int>(capacity);
    // A group holds at least kt_minGroupLanes constraints, so a range of n constraints has at
    // most n / 2 groups in 2 n group entries. Full groups of four are the rule, so the plans use
    // a fraction of these bounds: kept blocks, whose unwritten pages stay untouched.
    m_plan = m_allocator->AllocateKeptArray<int>(capacity);
    m_groups = m_allocator->AllocateKeptArray<int>(2 * capacity);
    m_velocityBlocks = m_allocator->AllocateKeptArray<ktVelocityBlock>(capacity / 2);
    m_positionPlan = m_allocator->AllocateKeptArray<int>(capacity);
    m_positionGroups = m_allocator->AllocateKeptArray<int>(2 * capacity);
    m_planCount = -1;
    m_room = {false, true};
    m_positionPlanCount = 0;
    m_rotations = m_allocator->AllocateArray<ktBodyRotation>(bodyCapacity);
    if (bodyCapacity > 0)
    {
        static const ktBodyRotation unused = ktUnusedRotation();
        for (int i = 0; i < bodyCapacity; ++i)
        {
            m_rotations[i] = unused;
        }
    }
}

ktContactSolver::~ktContactSolver()
{
    m_allocator->Free(m_rotations);
    m_allocator->Free(m_positionGroups);
    m_allocator->Free(m_positionPlan);
    m_allocator->Free(m_velocityBlocks);
    m_allocator->Free(m_groups);
    m_allocator->Free(m_plan);
    m_allocator->Free(m_levels);
    m_allocator->Free(m_order);
    m_allocator->Free(m_velocityConstraints);
    if (m_positionConstraints != nullptr)
    {
        m_allocator->Free(m_positionConstraints);
    }
}

int ktContactSolver::AddContacts(ktContact** contacts, int count, int island)
{
    int first = m_count;
    int slotCount = WriteContacts(first, contacts, count, island, ktStaticSlots());
    SetCount(first + count, ktMax(m_slotCount, slotCount));
    return first;
}

void ktContactSolver::SetCount(int count, int slotCount)
{
    ktAssert(count <= m_capacity, "the contact solver was made with room for every contact");
    m_count = count;
    m_slotCount = slotCount;
}

int ktContactSolver::WriteContacts(int first, ktContact** contacts, int count, int island,
                                   const ktStaticSlots& statics)
{
    ktAssert(first + count <= m_capacity,
             "the contact solver was made with room for every contact");
    int slotCount = 0;
    for (int i = 0; i < count; ++i)
    {
        ktContact* contact = contacts[i];

        const ktBody* bodyA = contact->m_fixtureA->GetBody();
        const ktBody* bodyB = contact->m_fixtureB->GetBody();
        const ktManifold* manifold = contact->GetManifold();
        int pointCount = manifold->pointCount;

        int indexA = statics.SlotOf(bodyA);
        int indexB = statics.SlotOf(bodyB);

        ktContactVelocityConstraint* vc = m_velocityConstraints + first + i;
        vc->friction = contact->m_friction;
        vc->restitution = contact->m_restitution;
        vc->tangentSpeed = contact->m_tangentSpeed;
        vc->indexA = indexA;
        vc->indexB = indexB;
        vc->invMassA = bodyA->m_invMass;
        vc->invMassB = bodyB->m_invMass;
        vc->invIA = bodyA->m_invI;
        vc->invIB = bodyB->m_invI;
        vc->contact = contact;
        vc->pointCount = pointCount;
        vc->island = island;
        vc->K.SetZero();
        vc->normalMass.SetZero();

        slotCount = ktMax(slotCount, ktMax(indexA, indexB) + 1);

        for (int j = 0; j < pointCount; ++j)
        {
            const ktManifoldPoint* cp = manifold->points + j;
            ktVelocityConstraintPoint* vcp = vc->points + j;

            if (m_step.warmStarting)
            {
                // Scaled so that a change of step size keeps the impulses' forces.
                vcp->normalImpulse = m_step.dtRatio * cp->normalImpulse;
                vcp->tangentImpulse = m_step.dtRatio * cp->tangentImpulse;
            }
            else
            {
                vcp->normalImpulse = 0.0f;
                vcp->tangentImpulse = 0.0f;
            }

            vcp->rA.SetZero();
            vcp->rB.SetZero();
            vcp->normalMass = 0.0f;
            vcp->tangentMass = 0.0f;
            vcp->velocityBias = 0.0f;
        }

        if (m_positionsAfterVelocities == false)
        {
            m_positionConstraints[first + i] = MakePositionConstraint(*vc);
        }
    }
    return slotCount;
}

ktContactPositionConstraint
ktContactSolver::MakePositionConstraint(const ktContactVelocityConstraint& vc)
{
    const ktContact* contact = vc.contact;
    const ktFixture* fixtureA = contact->m_fixtureA;
    const ktFixture* fixtureB = contact->m_fixtureB;
    const ktBody* bodyA = fixtureA->GetBody();
    const ktBody* bodyB = fixtureB->GetBody();
    const ktManifold* manifold = contact->GetManifold();

    ktContactPositionConstraint pc;
    pc.indexA = vc.indexA;
    pc.indexB = vc.indexB;
    pc.invMassA = vc.invMassA;
    pc.invMassB = vc.invMassB;
    pc.localCenterA = bodyA->m_sweep.localCenter;
    pc.localCenterB = bodyB->m_sweep.localCenter;
    pc.invIA = vc.invIA;
    pc.invIB = vc.invIB;
    pc.localNormal = manifold->localNormal;
    pc.localPoint = manifold->localPoint;
    pc.pointCount = manifold->pointCount;
    pc.radiusA = fixtureA->GetShape()->m_radius;
    pc.radiusB = fixtureB->GetShape()->m_radius;
    pc.type = manifold->type;
    pc.island = vc.island;
    pc.impulseCount = vc.pointCount;
    pc.contact = vc.contact;
    for (int j = 0; j < manifold->pointCount; ++j)
    {
        pc.localPoints[j] = manifold->points[j].localPoint;
    }
    return pc;
}

namespace
{

// The lane classes of a pass: constraints the four-lane kernels take together.
constexpr int kt_laneClassCount = 6;

// A level's last constraints of a lane class, fewer than four, still go to the four-lane kernels
// when they are at least this many: padding lanes cost less than a second scalar constraint.
constexpr int kt_minGroupLanes = 2;

// Lays a pass out from the visiting order: within each level the constraints of one lane class
// (laneClass(i) in [0, kt_laneClassCount); -1 for none) four at a time as groups, a last group of
// fewer lanes (padded with -1) when there are kt_minGroupLanes, and the rest one by one; within a
// level any order gives the same bits. Writes plan entries (a constraint index, or -1 - g for group
// g, whose constraints are groups[4g .. 4g + 3]) and returns their number.
template <typename LaneClass>
int ktPlanPass(const int* order, const int* levels, int count, LaneClass laneClass, int* plan,
               int* groups)
{
    int planCount = 0;
    int groupCount = 0;
    auto addGroup = [&](const int* lanes, int laneCount)
    {
        for (int l = 0; l < 4; ++l)
        {
            groups[4 * groupCount + l] = l < laneCount ? lanes[l] : -1;
        }
        plan[planCount++] = -1 - groupCount;
        ++groupCount;
    };
    int k = 0;
    while (k < count)
    {
        int level = levels[k];
        int pending[kt_laneClassCount][4];
        int pendingCount[kt_laneClassCount] = {};
        for (; k < count && levels[k] == level; ++k)
        {
            int i = order[k];
            int lane = KT_CONTACT_SOLVER_FOUR ? laneClass(i) : -1;
            if (lane < 0)
            {
                plan[planCount++] = i;
                continue;
            }
            pending[lane][pendingCount[lane]++] = i;
            if (pendingCount[lane] == 4)
            {
                addGroup(pending[lane], 4);
                pendingCount[lane] = 0;
            }
        }
        for (int lane = 0; lane < kt_laneClassCount; ++lane)
        {
            if (pendingCount[lane] >= kt_minGroupLanes)
            {
                addGroup(pending[lane], pendingCount[lane]);
                continue;
            }
            for (int l = 0; l < pendingCount[lane]; ++l)
            {
                plan[planCount++] = pending[lane][l];
            }
        }
    }
    return planCount;
}

} // namespace

namespace
{
// The lane classes of the two passes' plans (see ktPlanPass): a velocity group holds one point
// count; a position group holds one point count and one manifold type.
struct ktVelocityLanes
{
    const ktContactVelocityConstraint* vcs;
    int operator()(int i) const { return vcs[i].pointCount - 1; }
};
struct ktPositionLanes
{
    const ktContactSolver* solver;
    int operator()(int i) const
    {
        const ktContactPositionConstraint* pc = solver->PositionConstraint(i);
        return pc->pointCount < 1 ? -1 : 2 * static_cast<int>(pc->type) + pc->pointCount - 1;
    }
};

// The constraints of group entry `group` (four indices, -1 for padding) as lanes, constraint i
// being at(i); a padding lane repeats lane 0. Returns the number of real lanes.
template <typename Constraint, typename At>
int ktGroupLanes(At at, const int* group, Constraint* lanes[4])
{
    int laneCount = 0;
    for (int l = 0; l < 4; ++l)
    {
        laneCount += group[l] >= 0 ? 1 : 0;
        lanes[l] = at(group[l] >= 0 ? group[l] : group[0]);
    }
    return laneCount;
}

// Constraint i of a velocity record array.
struct ktVelocityRecords
{
    ktContactVelocityConstraint* records;
    ktContactVelocityConstraint* operator()(int i) const { return records + i; }
};

// Lays out a velocity plan and packs its groups into blocks, one after the other in plan order
// at the strides of their point counts; `groups` is scratch for the plan's group entries.
int ktPlanVelocities(const int* order, const int* levels, int count,
                     ktContactVelocityConstraint* constraints, int* plan, int* groups,
                     ktVelocityBlock* blocks)
{
    int planCount = ktPlanPass(order, levels, count, ktVelocityLanes{constraints}, plan, groups);
#if KT_CONTACT_SOLVER_FOUR
    ktVelocityBlock* block = blocks;
    for (int k = 0; k < planCount; ++k)
    {
        if (plan[k] < 0)
        {
            int g = -1 - plan[k];
            ktContactVelocityConstraint* lanes[4];
            int laneCount = ktGroupLanes(ktVelocityRecords{constraints}, groups + 4 * g, lanes);
            ktPackVelocityFour(lanes, laneCount, block);
            block = ktNextVelocityBlock(block);
        }
    }
#else
    (void)blocks;
#endif
    return planCount;
}

// Writes the impulses of a velocity plan's blocks back into their constraints.
void ktUnpackVelocities(const int* plan, int planCount, const ktVelocityBlock* blocks,
                        ktContactVelocityConstraint* constraints, const int* groups)
{
#if KT_CONTACT_SOLVER_FOUR
    const ktVelocityBlock* block = blocks;
    for (int k = 0; k < planCount; ++k)
    {
        if (plan[k] < 0)
        {
            int g = -1 - plan[k];
            ktContactVelocityConstraint* lanes[4];
            ktGroupLanes(ktVelocityRecords{constraints}, groups + 4 * g, lanes);
            ktUnpackImpulsesFour(*block, lanes);
            block = ktNextVelocityBlock(block);
        }
    }
#else
    (void)plan;
    (void)planCount;
    (void)blocks;
    (void)constraints;
    (void)groups;
#endif
}

// Packs the groups of a position plan into blocks at `room`, one after the other in plan order at
// the strides of their point counts; constraint i is at(i).
template <typename At>
void ktPackPositions(const int* plan, int planCount, const int* groups, At at, void* room)
{
#if KT_CONTACT_SOLVER_FOUR
    char* next = static_cast<char*>(room);
    for (int k = 0; k < planCount; ++k)
    {
        if (plan[k] < 0)
        {
            const ktContactPositionConstraint* lanes[4];
            int laneCount = ktGroupLanes(at, groups + 4 * (-1 - plan[k]), lanes);
            next += ktPositionBlockSize(ktPackPositionFour(lanes, laneCount, next)->pointCount);
        }
    }
#else
    (void)plan;
    (void)planCount;
    (void)groups;
    (void)at;
    (void)room;
#endif
}
} // namespace

void ktContactSolver::Order()
{
    ktSolverOrder order(m_slotCount, m_count, m_allocator, m_step.constraintOrder);
    AddToOrder(&order, 0, m_count);
    order.Write(m_order, m_levels);
    m_planCount = -1;
    m_room = {false, true};

    // Position constraints keep their point counts, so their plan can be made now when they are.
    m_positionPlanCount = m_positionsAfterVelocities ? 0 : PlanPositions(0, m_count);
}

int ktContactSolver::PlanPositions(int begin, int end)
{
    return ktPlanPass(m_order + begin, m_levels + begin, end - begin, ktPositionLanes{this},
                      m_positionPlan + begin, m_positionGroups + 2 * begin);
}

void ktContactSolver::AddToOrder(ktSolverOrder* order, int begin, int end) const
{
    // A body without inverse mass or inertia keeps its state through every constraint on it, so
    // it orders nothing: a shared ground does not serialise the contacts standing on it.
    for (int i = begin; i < end; ++i)
    {
        const ktContactVelocityConstraint* vc = m_velocityConstraints + i;
        bool movesA = vc->invMassA > 0.0f || vc->invIA > 0.0f;
        bool movesB = vc->invMassB > 0.0f || vc->invIB > 0.0f;
        order->Add(movesA ? vc->indexA : -1, movesB ? vc->indexB : -1);
    }
}

void ktContactSolver::OrderPart(ktContactSolverPart* part, int slotBegin, int slotEnd,
                                uint64_t* slotState, int* scratch)
{
    int begin = part->begin;
    int count = part->end - begin;
    ktSolverOrder order(slotState, slotBegin, slotEnd, scratch, m_step.constraintOrder);
    AddToOrder(&order, begin, part->end);
    order.Write(m_order + begin, m_levels + begin, scratch + count);
    for (int k = begin; k < part->end; ++k)
    {
        m_order[k] += begin;
    }
    part->planCount = -1;
    part->positionPlanCount = -1;
    part->room = {false, true};
}

void ktContactSolver::Clear()
{
    // The rotation cache stays: an entry is right for any body at its angle.
    m_count = 0;
    m_slotCount = 0;
    m_planCount = -1;
    m_positionPlanCount = 0;
    m_room = {false, true};
}

void ktContactSolver::BuildPlan()
{
    m_planCount = ktPlanVelocities(m_order, m_levels, m_count, m_velocityConstraints, m_plan,
                                   m_groups, m_velocityBlocks);
    m_room = {false, true};
}

void ktContactSolver::FillPositionRoom(int begin, int* planCount, int positionPlanCount,
                                       ktBlockRoom* room)
{
    ktVelocityBlock* blocks = m_velocityBlocks + begin / 2;
    if (*planCount >= 0 && room->impulsesStored == false)
    {
        ktUnpackVelocities(m_plan + begin, *planCount, blocks, m_velocityConstraints,
                           m_groups + 2 * begin);
    }
    *planCount = -1;
    ktPackPositions(
        m_positionPlan + begin, positionPlanCount, m_positionGroups + 2 * begin,
        [this](int i) { return PositionConstraint(i); }, blocks);
    *room = {true, true};
}
// -------------------------------------------------------------------------- velocity constraints

void ktContactSolver::InitializeVelocityConstraints(int begin, int end)
{
    // Stands for the rotation of a turn-free body (see ktTurnFree), whose value does not matter.
    ktRotation identity;
    identity.SetIdentity();

    for (int i = begin; i < end; ++i)
    {
        ktContactVelocityConstraint* vc = m_velocityConstraints + i;
        const ktContact* contact = vc->contact;
        const ktFixture* fixtureA = contact->m_fixtureA;
        const ktFixture* fixtureB = contact->m_fixtureB;
        const ktManifold* manifold = contact->GetManifold();
        ktVec2 localCenterA = fixtureA->GetBody()->m_sweep.localCenter;
        ktVec2 localCenterB = fixtureB->GetBody()->m_sweep.localCenter;

        int indexA = vc->indexA;
        int indexB = vc->indexB;
        float mA = vc->invMassA;
        float mB = vc->invMassB;
        float iA = vc->invIA;
        float iB = vc->invIB;

        ktVec2 cA = m_positions[indexA].c;
        float aA = m_positions[indexA].a;
        ktVec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;

        ktVec2 cB = m_positions[indexB].c;
        float aB = m_positions[indexB].a;
        ktVec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        // A circle centred on its body's centre of mass lands there at any rotation.
        bool circles = manifold->type == ktManifold::e_circles;
        bool turnFreeA = circles && ktTurnFree(localCenterA, manifold->localPoint, aA);
        bool turnFreeB = circles && ktTurnFree(localCenterB, manifold->points[0].localPoint, aB);
        ktTransform xfA = ktTransformFromCenter(
            cA, turnFreeA ? identity : ktCachedRotation(m_rotations, indexA, aA), localCenterA);
        ktTransform xfB = ktTransformFromCenter(
            cB, turnFreeB ? identity : ktCachedRotation(m_rotations, indexB, aB), localCenterB);

        ktWorldManifold worldManifold;
        worldManifold.normal.SetZero(); // what a contact without points keeps
        worldManifold.Initialize(manifold, xfA, fixtureA->GetShape()->m_radius, xfB,
                                 fixtureB->GetShape()->m_radius);

        vc->normal = worldManifold.normal;
        ktVec2 normal = vc->normal;
        ktVec2 tangent(normal.y, -normal.x);

        for (int j = 0; j < vc->pointCount; ++j)
        {
            ktVelocityConstraintPoint* vcp = vc->points + j;

            vcp->rA = worldManifold.points[j] - cA;
            vcp->rB = worldManifold.points[j] - cB;

            vcp->normalMass = ktInverseEffectiveMass(mA, mB, iA, iB, vcp->rA, vcp->rB, normal);
            vcp->tangentMass = ktInverseEffectiveMass(mA, mB, iA, iB, vcp->rA, vcp->rB, tangent);

            // Restitution only above the threshold: slow contacts are inelastic, which lets
            // resting bodies settle instead of jittering.
            vcp->velocityBias = 0.0f;
            float vRel = ktDot(normal, ktRelativeVelocity(vA, wA, vcp->rA, vB, wB, vcp->rB));
            if (vRel < -kt_velocityThreshold)
            {
                vcp->velocityBias = -vc->restitution * vRel;
            }
        }

        if (vc->pointCount == 2)
        {
            ktVelocityConstraintPoint* vcp1 = vc->points + 0;
            ktVelocityConstraintPoint* vcp2 = vc->points + 1;

            float rn1A = ktCross(vcp1->rA, normal);
            float rn1B = ktCross(vcp1->rB, normal);
            float rn2A = ktCross(vcp2->rA, normal);
            float rn2B = ktCross(vcp2->rB, normal);

            float k11 = mA + mB + iA * rn1A * rn1A + iB * rn1B * rn1B;
            float k22 = mA + mB + iA * rn2A * rn2A + iB * rn2B * rn2B;
            float k12 = mA + mB + iA * rn1A * rn2A + iB * rn1B * rn2B;

            // Bound the condition number so that inverting K stays accurate.
            const float maxConditionNumber = 1000.0f;
            if (k11 * k11 < maxConditionNumber * (k11 * k22 - k12 * k12))
            {
                vc->K.col1.Set(k11, k12);
                vc->K.col2.Set(k12, k22);
                vc->normalMass = vc->K.GetInverse();
            }
            else
            {
                // The two points are nearly redundant: solve the first one only.
                vc->pointCount = 1;
            }
        }
    }
}

// ---------------------------------------------------------- warm start and velocity iterations

void ktContactSolver::WarmStart(int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        const ktContactVelocityConstraint* vc = m_velocityConstraints + i;

        int indexA = vc->indexA;
        int indexB = vc->indexB;
        float mA = vc->invMassA;
        float iA = vc->invIA;
        float mB = vc->invMassB;
        float iB = vc->invIB;

        ktVec2 vA = m_velocities[indexA].v;
        float wA = m_velocities[indexA].w;
        ktVec2 vB = m_velocities[indexB].v;
        float wB = m_velocities[indexB].w;

        ktVec2 normal = vc->normal;
        ktVec2 tangent(normal.y, -normal.x);

        for (int j = 0; j < vc->pointCount; ++j)
        {
            const ktVelocityConstraintPoint* vcp = vc->points + j;
            ktVec2 P = vcp->normalImpulse * normal + vcp->tangentImpulse * tangent;
            wA -= iA * ktCross(vcp->rA, P);
            vA -= mA * P;
            wB += iB * ktCross(vcp->rB, P);
            vB += mB * P;
        }

        m_velocities[indexA].v = vA;
        m_velocities[indexA].w = wA;
        m_velocities[indexB].v = vB;
        m_velocities[indexB].w = wB;
    }
}

void ktSolveVelocityOne(ktContactVelocityConstraint* vc, ktVelocity* velocities)
{
    int indexA = vc->indexA;
    int indexB = vc->indexB;
    float mA = vc->invMassA;
    float iA = vc->invIA;
    float mB = vc->invMassB;
    float iB = vc->invIB;
    int pointCount = vc->pointCount;

    ktVec2 vA = velocities[indexA].v;
    float wA = velocities[indexA].w;
    ktVec2 vB = velocities[indexB].v;
    float wB = velocities[indexB].w;

    ktVec2 normal = vc->normal;
    ktVec2 tangent(normal.y, -normal.x);
    float friction = vc->friction;

    // Friction first: its bound depends on the normal impulse, and solving the normal last
    // gives non-penetration the final word in each iteration.
    for (int j = 0; j < pointCount; ++j)
    {
        ktVelocityConstraintPoint* vcp = vc->points + j;

        ktVec2 dv = ktRelativeVelocity(vA, wA, vcp->rA, vB, wB, vcp->rB);
        float vt = ktDot(dv, tangent) - vc->tangentSpeed;
        float lambda = vcp->tangentMass * (-vt);

        // Coulomb's law: the accumulated friction stays inside the cone.
        float maxFriction = friction * vcp->normalImpulse;
        float newImpulse = ktClamp(vcp->tangentImpulse + lambda, -maxFriction, maxFriction);
        lambda = newImpulse - vcp->tangentImpulse;
        vcp->tangentImpulse = newImpulse;

        ktVec2 P = lambda * tangent;
        vA -= mA * P;
        wA -= iA * ktCross(vcp->rA, P);
        vB += mB * P;
        wB += iB * ktCross(vcp->rB, P);
    }

    if (pointCount == 1)
    {
        ktVelocityConstraintPoint* vcp = vc->points + 0;

        ktVec2 dv = ktRelativeVelocity(vA, wA, vcp->rA, vB, wB, vcp->rB);
        float vn = ktDot(dv, normal);
        float lambda = -vcp->normalMass * (vn - vcp->velocityBias);

        // Accumulated impulses may only push.
        float newImpulse = ktMax(vcp->normalImpulse + lambda, 0.0f);
        lambda = newImpulse - vcp->normalImpulse;
        vcp->normalImpulse = newImpulse;

        ktVec2 P = lambda * normal;
        vA -= mA * P;
        wA -= iA * ktCross(vcp->rA, P);
        vB += mB * P;
        wB += iB * ktCross(vcp->rB, P);
    }
    // With no point (a contact that touched as a sensor when it was last updated) nothing acts.
    else if (pointCount == 2)
    {
        // Block solver: the linear complementarity problem of both points at once,
        //   vn = K x + b,  x >= 0,  vn >= 0,  x_i vn_i = 0,
        // solved by enumerating its four cases (both points pushing, only the first, only the
        // second, neither) and taking the first admissible one. Solving the two points
        // together keeps a resting box from rocking between its corners.
        ktVelocityConstraintPoint* cp1 = vc->points + 0;
        ktVelocityConstraintPoint* cp2 = vc->points + 1;

        ktVec2 a(cp1->normalImpulse, cp2->normalImpulse);

        ktVec2 dv1 = ktRelativeVelocity(vA, wA, cp1->rA, vB, wB, cp1->rB);
        ktVec2 dv2 = ktRelativeVelocity(vA, wA, cp2->rA, vB, wB, cp2->rB);
        float vn1 = ktDot(dv1, normal);
        float vn2 = ktDot(dv2, normal);

        ktVec2 b(vn1 - cp1->velocityBias, vn2 - cp2->velocityBias);
        b -= ktMul(vc->K, a);

        ktVec2 x;
        bool solved = false;

        // Case 1: both points push, both relative normal speeds reach zero.
        x = -ktMul(vc->normalMass, b);
        if (x.x >= 0.0f && x.y >= 0.0f)
        {
            solved = true;
        }

        // Case 2: only the first point pushes; the second separates.
        if (solved == false)
        {
            x.x = -cp1->normalMass * b.x;
            x.y = 0.0f;
            vn2 = vc->K.col1.y * x.x + b.y;
            solved = x.x >= 0.0f && vn2 >= 0.0f;
        }

        // Case 3: only the second point pushes.
        if (solved == false)
        {
            x.x = 0.0f;
            x.y = -cp2->normalMass * b.y;
            vn1 = vc->K.col2.x * x.y + b.x;
            solved = x.y >= 0.0f && vn1 >= 0.0f;
        }

        // Case 4: neither pushes; both separate.
        if (solved == false)
        {
            x.x = 0.0f;
            x.y = 0.0f;
            solved = b.x >= 0.0f && b.y >= 0.0f;
        }

        // With no admissible case (only possible through round-off) nothing is applied.
        if (solved)
        {
            ktVec2 d = x - a;
            ktVec2 P1 = d.x * normal;
            ktVec2 P2 = d.y * normal;
            vA -= mA * (P1 + P2);
            wA -= iA * (ktCross(cp1->rA, P1) + ktCross(cp2->rA, P2));
            vB += mB * (P1 + P2);
            wB += iB * (ktCross(cp1->rB, P1) + ktCross(cp2->rB, P2));

            cp1->normalImpulse = x.x;
            cp2->normalImpulse = x.y;
        }
    }

    velocities[indexA].v = vA;
    velocities[indexA].w = wA;
    velocities[indexB].v = vB;
    velocities[indexB].w = wB;
}

namespace
{
// Runs a velocity plan of ktPlanVelocities: entries of single constraints and of blocks.
void ktRunVelocityPlan(const int* plan, ktVelocityBlock* blocks, int planCount,
                       ktContactVelocityConstraint* constraints, ktVelocity* velocities)
{
    ktVelocityBlock* block = blocks;
    for (int k = 0; k < planCount; ++k)
    {
        int entry = plan[k];
#if KT_CONTACT_SOLVER_FOUR
        if (entry < 0)
        {
            ktSolveVelocityFour(block, velocities);
            block = ktNextVelocityBlock(block);
            continue;
        }
#else
        (void)block;
#endif
        // Left a call: inlined into this loop, the kernel measured slower (register pressure).
        ktSolveVelocityOne(constraints + entry, velocities);
    }
}
} // namespace

void ktContactSolver::SolveVelocityConstraints()
{
    if (m_planCount < 0)
    {
        BuildPlan();
    }
    m_room.impulsesStored = false;
    ktRunVelocityPlan(m_plan, m_velocityBlocks, m_planCount, m_velocityConstraints, m_velocities);
}

void ktContactSolver::SolveVelocityConstraints(ktContactSolverPart* part)
{
    int begin = part->begin;
    int count = part->end - part->begin;
    // A part of n constraints has at most n / 2 groups (see the constructor), so the parts' blocks
    // and group entries do not overlap.
    ktVelocityBlock* blocks = m_velocityBlocks + begin / 2;
    if (part->planCount < 0)
    {
        // The point counts are final once the islands are initialised.
        part->planCount =
            ktPlanVelocities(m_order + begin, m_levels + begin, count, m_velocityConstraints,
                             m_plan + begin, m_groups + 2 * begin, blocks);
        part->room = {false, true};
    }
    part->room.impulsesStored = false;
    ktRunVelocityPlan(m_plan + begin, blocks, part->planCount, m_velocityConstraints, m_velocities);
}

// -------------------------------------------------------------------- impulses back to manifolds

void ktContactSolver::StoreImpulses()
{
    if (m_room.impulsesStored == false)
    {
        ktUnpackVelocities(m_plan, m_planCount, m_velocityBlocks, m_velocityConstraints, m_groups);
        m_room.impulsesStored = true;
    }
    StoreManifoldImpulses(0, m_count);
    if (m_positionsAfterVelocities)
    {
        m_positionPlanCount = PlanPositions(0, m_count);
        m_room.positions = false;
    }
}

void ktContactSolver::StoreImpulses(ktContactSolverPart* part)
{
    ktAssert(m_positionsAfterVelocities, "parts belong to a step's solver");
    if (part->room.impulsesStored == false)
    {
        ktUnpackVelocities(m_plan + part->begin, part->planCount,
                           m_velocityBlocks + part->begin / 2, m_velocityConstraints,
                           m_groups + 2 * part->begin);
        part->room.impulsesStored = true;
    }
    StoreManifoldImpulses(part->begin, part->end);
    part->positionPlanCount = PlanPositions(part->begin, part->end);
}

void ktContactSolver::StoreManifoldImpulses(int begin, int end)
{
    for (int i = begin; i < end; ++i)
    {
        const ktContactVelocityConstraint* vc = m_velocityConstraints + i;
        ktManifold* manifold = vc->contact->GetManifold();

        for (int j = 0; j < vc->pointCount; ++j)
        {
            manifold->points[j].normalImpulse = vc->points[j].normalImpulse;
            manifold->points[j].tangentImpulse = vc->points[j].tangentImpulse;
        }

        if (m_positionsAfterVelocities)
        {
            // Slot i holds the position record from here on. The copy is a byte copy, after
            // every read of the velocity record, so no access of the record's type follows a
            // write of the other's in the slot.
            ktContactPositionConstraint pc = MakePositionConstraint(*vc);
            memcpy(m_positionRecords + static_cast<long>(i) * m_positionStride, &pc, sizeof pc);
        }
    }
}

void ktContactSolver::GetImpulse(int i, ktContactImpulse* impulse) const
{
    if (m_positionsAfterVelocities)
    {
        // Stored into the manifold, which holds them until the next update.
        const ktContactPositionConstraint* pc = PositionConstraint(i);
        const ktManifold* manifold = pc->contact->GetManifold();
        impulse->count = pc->impulseCount;
        for (int j = 0; j < pc->impulseCount; ++j)
        {
            impulse->normalImpulses[j] = manifold->points[j].normalImpulse;
            impulse->tangentImpulses[j] = manifold->points[j].tangentImpulse;
        }
        return;
    }
    const ktContactVelocityConstraint* vc = m_velocityConstraints + i;
    impulse->count = vc->pointCount;
    for (int j = 0; j < vc->pointCount; ++j)
    {
        impulse->normalImpulses[j] = vc->points[j].normalImpulse;
        impulse->tangentImpulses[j] = vc->points[j].tangentImpulse;
    }
}

// --------------------------------------------------------------------------- position correction

namespace
{

// One point of a position constraint at the current poses: the normal from A to B, the point
// where the correction acts and the signed separation of the two surfaces.
struct ktPositionSolverManifold
{
    void Initialize(const ktContactPositionConstraint* pc, const ktTransform& xfA,
                    const ktTransform& xfB, int index)
    {
        if (pc->type == ktManifold::e_circles)
        {
            ktVec2 pointA = ktMul(xfA, pc->localPoint);
            ktVec2 pointB = ktMul(xfB, pc->localPoints[0]);
            normal = pointB - pointA;
            normal.Normalize();
            point = 0.5f * (pointA + pointB);
            separation = ktDot(pointB - pointA, normal) - pc->radiusA - pc->radiusB;
        }
        else if (pc->type == ktManifold::e_faceA)
        {
            normal = ktMul(xfA.q, pc->localNormal);
            ktVec2 planePoint = ktMul(xfA, pc->localPoint);
            ktVec2 clipPoint = ktMul(xfB, pc->localPoints[index]);
            separation = ktDot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;
        }
        else // e_faceB
        {
            normal = ktMul(xfB.q, pc->localNormal);
            ktVec2 planePoint = ktMul(xfB, pc->localPoint);
            ktVec2 clipPoint = ktMul(xfA, pc->localPoints[index]);
            separation = ktDot(clipPoint - planePoint, normal) - pc->radiusA - pc->radiusB;
            point = clipPoint;

            // Point the normal from A to B.
            normal = -normal;
        }
    }

    ktVec2 normal;
    ktVec2 point;
    float separation;
};

// Island indices of the bodies that may move in a position pass; every body when indexA is
// negative.
struct ktMovingBodies
{
    int indexA;
    int indexB;

    bool Moves(int index) const { return indexA < 0 || index == indexA || index == indexB; }
};

// Each point's correction is capped and aims at kt_linearSlop of overlap, so that resting contacts
// stay touching from step to step.
KT_FORCE_INLINE void ktPositionKernel(const ktContactPositionConstraint* pc, ktPosition* positions,
                                      ktBodyRotation* rotations, float baumgarte,
                                      ktMovingBodies moving, float* minSeparationOut)
{
    float minSeparation = *minSeparationOut;
    int indexA = pc->indexA;
    int indexB = pc->indexB;
    ktVec2 localCenterA = pc->localCenterA;
    ktVec2 localCenterB = pc->localCenterB;

    float mA = 0.0f;
    float iA = 0.0f;
    if (moving.Moves(indexA))
    {
        mA = pc->invMassA;
        iA = pc->invIA;
    }

    float mB = 0.0f;
    float iB = 0.0f;
    if (moving.Moves(indexB))
    {
        mB = pc->invMassB;
        iB = pc->invIB;
    }

    ktVec2 cA = positions[indexA].c;
    float aA = positions[indexA].a;
    ktVec2 cB = positions[indexB].c;
    float aB = positions[indexB].a;

    for (int j = 0; j < pc->pointCount; ++j)
    {
        ktTransform xfA =
            ktTransformFromCenter(cA, ktCachedRotation(rotations, indexA, aA), localCenterA);
        ktTransform xfB =
            ktTransformFromCenter(cB, ktCachedRotation(rotations, indexB, aB), localCenterB);

        ktPositionSolverManifold psm;
        psm.Initialize(pc, xfA, xfB, j);
        ktVec2 normal = psm.normal;
        ktVec2 point = psm.point;
        float separation = psm.separation;

        ktVec2 rA = point - cA;
        ktVec2 rB = point - cB;

        minSeparation = ktMin(minSeparation, separation);

        float C = ktClamp(baumgarte * (separation + kt_linearSlop), -kt_maxLinearCorrection, 0.0f);

        float rnA = ktCross(rA, normal);
        float rnB = ktCross(rB, normal);
        float K = mA + mB + iA * rnA * rnA + iB * rnB * rnB;
        float impulse = K > 0.0f ? -C / K : 0.0f;

        ktVec2 P = impulse * normal;

        cA -= mA * P;
        aA -= iA * ktCross(rA, P);
        cB += mB * P;
        aB += iB * ktCross(rB, P);
    }

    positions[indexA].c = cA;
    positions[indexA].a = aA;
    positions[indexB].c = cB;
    positions[indexB].a = aB;
    *minSeparationOut = minSeparation;
}

} // namespace

void ktSolvePositionOne(const ktContactPositionConstraint* pc, ktPosition* positions,
                        ktBodyRotation* rotations, float baumgarte, int movingA, int movingB,
                        float* minSeparation)
{
    ktPositionKernel(pc, positions, rotations, baumgarte, ktMovingBodies{movingA, movingB},
                     minSeparation);
}

void ktContactSolver::SolvePositionConstraints(const bool* solved, float* minSeparations)
{
    if (m_room.positions == false)
    {
        FillPositionRoom(0, &m_planCount, m_positionPlanCount, &m_room);
    }
    RunPositionPlan(m_positionPlan, reinterpret_cast<const ktPositionBlock*>(m_velocityBlocks),
                    m_positionPlanCount, solved, minSeparations);
}

void ktContactSolver::SolvePositionConstraints(ktContactSolverPart* part, const bool* solved,
                                               float* minSeparations)
{
    if (part->room.positions == false)
    {
        FillPositionRoom(part->begin, &part->planCount, part->positionPlanCount, &part->room);
    }
    RunPositionPlan(m_positionPlan + part->begin,
                    reinterpret_cast<const ktPositionBlock*>(m_velocityBlocks + part->begin / 2),
                    part->positionPlanCount, solved, minSeparations);
}

void ktContactSolver::RunPositionPlan(const int* plan, const ktPositionBlock* blocks, int planCount,
                                      const bool* solved, float* minSeparations)
{
    const ktPositionBlock* block = blocks;
    for (int k = 0; k < planCount; ++k)
    {
        int entry = plan[k];
#if KT_CONTACT_SOLVER_FOUR
        if (entry < 0)
        {
            const ktPositionBlock& four = *block;
            block = ktNextPositionBlock(block);
            bool skip[4];
            float separations[2][4];
            if (four.flags & ktPositionBlock::e_oneIsland)
            {
                // The common case: the lanes are solved or not together, and their separations
                // meet one minimum, taken in the lane order of the general case.
                float& minSeparation = minSeparations[four.island[0]];
                if (solved[four.island[0]])
                {
                    continue;
                }
                for (int l = 0; l < 4; ++l)
                {
                    skip[l] = l >= four.laneCount;
                }
                ktSolvePositionFour(four, skip, m_positions, kt_baumgarte, separations);
                float m = minSeparation;
                for (int l = 0; l < four.laneCount; ++l)
                {
                    m = ktMin(m, separations[0][l]);
                    m = ktMin(m, separations[1][l]);
                }
                minSeparation = m;
                continue;
            }
            int skipped = 0;
            for (int l = 0; l < 4; ++l)
            {
                skip[l] = l >= four.laneCount || solved[four.island[l]];
                skipped += skip[l] ? 1 : 0;
            }
            if (skipped == 4)
            {
                continue;
            }
            ktSolvePositionFour(four, skip, m_positions, kt_baumgarte, separations);
            for (int l = 0; l < 4; ++l)
            {
                if (skip[l] == false)
                {
                    float& minSeparation = minSeparations[four.island[l]];
                    minSeparation = ktMin(minSeparation, separations[0][l]);
                    minSeparation = ktMin(minSeparation, separations[1][l]);
                }
            }
            continue;
        }
#else
        (void)block;
#endif
        const ktContactPositionConstraint* pc = PositionConstraint(entry);
        if (solved[pc->island] == false)
        {
            ktPositionKernel(pc, m_positions, m_rotations, kt_baumgarte, ktMovingBodies{-1, -1},
                             minSeparations + pc->island);
        }
    }
}

bool ktContactSolver::SolvePositionConstraints()
{
    const bool solved = false;
    float minSeparation = 0.0f;
    SolvePositionConstraints(&solved, &minSeparation);
    return IsPositionSolved(minSeparation);
}

bool ktContactSolver::SolveTOIPositionConstraints(int toiIndexA, int toiIndexB)
{
    float minSeparation = 0.0f;
    for (int k = 0; k < m_count; ++k)
    {
        ktPositionKernel(PositionConstraint(m_order[k]), m_positions, m_rotations, kt_toiBaumgarte,
                         ktMovingBodies{toiIndexA, toiIndexB}, &minSeparation);
    }

    // The time of impact aims at a separation of 3 slops, so half that counts as converged.
    return minSeparation >= -1.5f * kt_linearSlop;
}
