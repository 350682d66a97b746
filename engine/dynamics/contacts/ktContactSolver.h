// The contact solver: turns the touching, enabled contacts of one island into velocity and
// position constraints and solves them by sequential impulses - restitution and friction with
// warm starting and a two-point block solver on velocities, then a Baumgarte-style correction of
// positions (with its own variant for time-of-impact sub-steps).
//
// One solver may hold the constraints of several islands, added island by island, so that their
// passes interleave (see ktSolverOrder); its position pass then reports each island's worst
// separation and leaves converged islands alone.
//
// Sections: solver definition - constraint records - solver.
#ifndef KT_CONTACT_SOLVER_H
#define KT_CONTACT_SOLVER_H

#include "../../collision/ktManifold.h"
#include "../../foundation/ktMath.h"
#include "../ktTimeStep.h"

#include <cstdint>

class ktContact;
class ktSolverOrder;
class ktStackAllocator;
struct ktContactImpulse;
struct ktStaticSlots;
struct ktPositionBlock;
struct ktVelocityBlock;

// ----------------------------------------------------------------------------- solver definition

/// A solver for one island: the step, its contacts and its body state arrays.
struct ktContactSolverDef
{
    ktTimeStep step;
    ktContact** contacts;
    int count;
    ktPosition* positions;
    ktVelocity* velocities;
    ktStackAllocator* allocator;
};

// ---------------------------------------------------------------------------- constraint records

/// One manifold point of a velocity constraint.
struct ktVelocityConstraintPoint
{
    ktVec2 rA; ///< from body A's centre of mass to the contact point
    ktVec2 rB; ///< from body B's centre of mass to the contact point
    float normalImpulse;
    float tangentImpulse;
    float normalMass;
    float tangentMass;
    float velocityBias; ///< target normal speed from restitution
};

struct ktContactVelocityConstraint
{
    ktVelocityConstraintPoint points[kt_maxManifoldPoints];
    ktVec2 normal;      ///< world normal, from A to B
    ktMat22 normalMass; ///< inverse of K (two-point block solver only)
    ktMat22 K;          ///< two-point effective mass matrix
    int indexA;
    int indexB;
    float invMassA, invMassB;
    float invIA, invIB;
    float friction;
    float restitution;
    float tangentSpeed;
    /// 0, 1 or 2; lowered to 1 when the two-point block is ill-conditioned. 0 when the contact
    /// touches without points (a sensor made solid since its last update): nothing acts then.
    int pointCount;
    int island; ///< the island the contact belongs to, from 0 in the order of adding
    ktContact* contact;
};

struct ktContactPositionConstraint
{
    ktVec2 localPoints[kt_maxManifoldPoints];
    ktVec2 localNormal;
    ktVec2 localPoint;
    int indexA;
    int indexB;
    float invMassA, invMassB;
    ktVec2 localCenterA, localCenterB;
    float invIA, invIB;
    ktManifold::Type type;
    float radiusA, radiusB;
    int pointCount;
    int island; ///< the island the contact belongs to, from 0 in the order of adding
    /// The velocity constraint's point count (it may be lower than the manifold's): the points
    /// whose impulses PostSolve reports. Not read by the position passes.
    int impulseCount;
    ktContact* contact; ///< not read by the position passes
};

// A step's position records take the room of its velocity records once the velocity pass is over
// (see ktContactSolver), record i within slot i.
static_assert(sizeof(ktContactPositionConstraint) <= sizeof(ktContactVelocityConstraint) &&
                  alignof(ktContactPositionConstraint) <= alignof(ktContactVelocityConstraint),
              "a position record fits in a velocity record's slot");

/// The rotation of an island body at the angle it was last taken at: building a body's transform
/// for a constraint costs a sine and a cosine, and a body usually meets several constraints at one
/// angle (in the initialisation, and in scalar position passes that leave it unturned; the
/// four-lane position pass, whose lookups nearly all missed, computes its rotations without it).
struct ktBodyRotation
{
    uint32_t
        angleBits; ///< the angle's bit pattern; a pattern compare tells -0 from 0 and NaNs apart
    ktRotation q;
};

/// What the room of a solver's (or a part's) velocity blocks holds: the velocity pass's blocks,
/// whose impulses the constraints may lack, or the position pass's blocks, packed when that pass
/// begins (the velocity pass is over then, and a later one packs its blocks again).
struct ktBlockRoom
{
    bool positions;      ///< the position pass's blocks
    bool impulsesStored; ///< the constraints hold the velocity blocks' impulses
};

/// A part of a solver's constraints for solving parts on different threads at once: the
/// constraints [begin, end) of whole islands, whose visiting order and plans OrderPart puts in
/// the same range of the solver's order and plan arrays.
struct ktContactSolverPart
{
    int begin;
    int end;
    int planCount;         ///< entries of the velocity plan; -1 while its blocks are to be packed
    int positionPlanCount; ///< entries of the position plan; -1 until the first velocity pass
    ktBlockRoom room;      ///< what the part's blocks hold
};

// ---------------------------------------------------------------------------------------- solver

/// The rotation at `angle` of body slot `index`, computed only when the slot's entry holds another
/// angle. The cached value is the one ktRotation::Set computes, so it is the same bits.
const ktRotation& ktCachedRotation(ktBodyRotation* cache, int index, float angle);

/// One velocity iteration of one constraint on velocities (friction, then the normal), the step
/// of the solver's velocity iterations.
void ktSolveVelocityOne(ktContactVelocityConstraint* vc, ktVelocity* velocities);

/// One position correction of one constraint at the current poses, lowering *minSeparation to the
/// worst separation found: the step of the position passes. Only the bodies in slots movingA and
/// movingB move, or all when movingA is negative.
void ktSolvePositionOne(const ktContactPositionConstraint* pc, ktPosition* positions,
                        ktBodyRotation* rotations, float baumgarte, int movingA, int movingB,
                        float* minSeparation);

/// Lives for one solve. Its arrays (the constraint arrays, the visiting order, the plans and the
/// rotation cache) come from the stack allocator and go back in reverse order when the solver is
/// destroyed, so it must be destroyed before the island frees its own arrays. The plans, sized for
/// the worst case and mostly used in part, are kept blocks (ktStackAllocator::AllocateKept).
class ktContactSolver
{
public:
    /// Holds the contacts of one island (island 0), ready for the passes in any sequence: the
    /// position passes may come first (the time-of-impact sub-step).
    explicit ktContactSolver(ktContactSolverDef* def);

    /// Room for `capacity` contacts on body slots [0, bodyCapacity); AddContacts fills it and
    /// Order readies it for the passes of a step: the velocity pass, then the impulses' store,
    /// which builds the position records in the room of the velocity records (the velocity pass
    /// is over then), then the position pass. A step's solver thus holds one record per
    /// constraint at a time.
    ktContactSolver(const ktTimeStep& step, int capacity, int bodyCapacity, ktPosition* positions,
                    ktVelocity* velocities, ktStackAllocator* allocator);
    ~ktContactSolver();

    ktContactSolver(const ktContactSolver&) = delete;
    ktContactSolver& operator=(const ktContactSolver&) = delete;

    /// Appends the constraints of `count` contacts of island `island`, with the island indices
    /// their bodies hold now; returns the index of the first.
    int AddContacts(ktContact** contacts, int count, int island);

    /// Writes the constraints [first, first + count) of `count` contacts of island `island`, with
    /// the slots `statics` gives their bodies, and nothing else: islands may be written on
    /// different threads at once. Returns one past the highest slot they use. SetCount then
    /// declares how many constraints there are.
    int WriteContacts(int first, ktContact** contacts, int count, int island,
                      const ktStaticSlots& statics);

    /// The constraints [0, count), written, on body slots [0, slotCount).
    void SetCount(int count, int slotCount);

    /// Builds the visiting order of the passes; after the last AddContacts, before the passes.
    void Order();

    /// Forgets every constraint, for constraints of other islands on the same body slots.
    void Clear();

    /// World-space anchors, effective masses, restitution targets and the two-point block matrix
    /// of constraints [begin, end), or of all. The initialisation may lower point counts, which the
    /// velocity plan depends on: after a range, Order must follow (ranges of different islands may
    /// be initialised on different threads at once); for all, the plan is rebuilt at the next
    /// velocity pass.
    void InitializeVelocityConstraints(int begin, int end);
    void InitializeVelocityConstraints()
    {
        InitializeVelocityConstraints(0, m_count);
        m_planCount = -1;
    }

    /// Applies the impulses carried over from the previous step to constraints [begin, end), or to
    /// all.
    void WarmStart(int begin, int end);
    void WarmStart() { WarmStart(0, m_count); }

    /// One sequential-impulse iteration over all constraints: friction, then the normal.
    void SolveVelocityConstraints();

    /// Writes the accumulated impulses back into the contacts' manifolds; a step's solver then
    /// builds its position records and the position plan.
    void StoreImpulses();

    /// Orders a part, in place of Order for the whole solver: the written constraints [begin, end)
    /// of whole islands, on body slots [slotBegin, slotEnd), as Order orders them, into the same
    /// range of the visiting order, where its plans are built at its first velocity pass. Each
    /// body meets its constraints in the sequence Order gives, so the part gets the bits the whole
    /// solver would give it. Touches nothing outside the part (slotState only in the slot range),
    /// so parts may be ordered and solved on different threads at once. `scratch` has room for
    /// 2 (end - begin) + 1 entries.
    void OrderPart(ktContactSolverPart* part, int slotBegin, int slotEnd, uint64_t* slotState,
                   int* scratch);

    /// The velocity pass, the impulses' store and the position pass of one part of OrderPart.
    void SolveVelocityConstraints(ktContactSolverPart* part);
    void StoreImpulses(ktContactSolverPart* part);
    void SolvePositionConstraints(ktContactSolverPart* part, const bool* solved,
                                  float* minSeparations);

    /// One position iteration over the islands not yet `solved`, lowering each one's
    /// minSeparations entry to the worst separation it finds.
    void SolvePositionConstraints(const bool* solved, float* minSeparations);

    /// One position iteration; true when the worst separation is at least -3 kt_linearSlop.
    bool SolvePositionConstraints();

    /// One position iteration of a time-of-impact sub-step: only the two event bodies (island
    /// indices toiIndexA and toiIndexB) move. True when the worst separation is at least
    /// -1.5 kt_linearSlop.
    bool SolveTOIPositionConstraints(int toiIndexA, int toiIndexB);

    /// Whether a worst separation counts as converged in the discrete position iterations: the
    /// solver keeps kt_linearSlop of overlap, so anything within three slops is.
    static bool IsPositionSolved(float minSeparation)
    {
        return minSeparation >= -3.0f * kt_linearSlop;
    }

    /// The impulses constraint i applied, for PostSolve; a step's solver knows them once they are
    /// stored.
    void GetImpulse(int i, ktContactImpulse* impulse) const;

    /// Position record i.
    const ktContactPositionConstraint* PositionConstraint(int i) const
    {
        return reinterpret_cast<const ktContactPositionConstraint*>(
            m_positionRecords + static_cast<long>(i) * m_positionStride);
    }

    /// Writes the constraints' impulses [begin, end) into their contacts' manifolds; a step's
    /// solver builds their position records in their slots as it goes.
    void StoreManifoldImpulses(int begin, int end);

    /// Position record of velocity record vc, as it is when vc is written (its point count may be
    /// lowered by the initialisation).
    static ktContactPositionConstraint
    MakePositionConstraint(const ktContactVelocityConstraint& vc);

    /// Adds constraints [begin, end) to an order, in sequence.
    void AddToOrder(ktSolverOrder* order, int begin, int end) const;

    /// Fills m_plan and m_velocityBlocks from m_order, m_levels and the constraints.
    void BuildPlan();

    /// The position pass's plan of the constraints [begin, end) of m_order (a part's or all) into
    /// m_positionPlan and m_positionGroups from begin on; returns its entries.
    int PlanPositions(int begin, int end);

    /// Packs the position plan of the solver (begin 0) or of the part at `begin` into its
    /// velocity blocks' room, whose impulses go to the constraints first unless `room` says they
    /// are there; the velocity plan is then to be packed again (*planCount becomes -1).
    void FillPositionRoom(int begin, int* planCount, int positionPlanCount, ktBlockRoom* room);

    /// One position iteration along a plan of ktPlanPass (the whole solver's or a part's), whose
    /// groups are packed at `blocks`.
    void RunPositionPlan(const int* plan, const ktPositionBlock* blocks, int planCount,
                         const bool* solved, float* minSeparations);

    ktTimeStep m_step;
    ktPosition* m_positions;
    ktVelocity* m_velocities;
    ktStackAllocator* m_allocator;
    ktContactVelocityConstraint* m_velocityConstraints;
    // Position record i is m_positionStride * i bytes into m_positionRecords: in an array of their
    // own (m_positionConstraints) when the position passes may come first, else in slot i of
    // m_velocityConstraints, built by the impulses' store (m_positionsAfterVelocities).
    ktContactPositionConstraint* m_positionConstraints;
    char* m_positionRecords;
    int m_positionStride;
    bool m_positionsAfterVelocities;
    int* m_order;                ///< constraint indices in visiting order
    int* m_levels;               ///< the level of each entry of m_order
    ktBodyRotation* m_rotations; ///< one per body slot
    // The velocity iteration's plan: per entry a constraint index, or -1 - g for group g of two to
    // four constraints of one level and one point count (indices 4g .. 4g + 3 of m_groups, -1 for
    // padding), solved side by side from block g of m_velocityBlocks, which holds their impulses
    // until StoreImpulses. Built at the first iteration after the point counts are final.
    int* m_plan;
    int* m_groups;
    ktVelocityBlock* m_velocityBlocks;
    int m_planCount;    ///< entries in m_plan; -1 while the plan is to be built
    ktBlockRoom m_room; ///< what m_velocityBlocks holds
    // The position pass's plan, in the same form, built with the order (groups also hold one
    // manifold type); its groups are packed into the velocity blocks' room when the pass begins.
    int* m_positionPlan;
    int* m_positionGroups;
    int m_positionPlanCount;
    int m_count;
    int m_capacity;
    int m_bodyCapacity;
    int m_slotCount; ///< body slots [0, m_slotCount) hold the constraints' bodies

private:
    ktContactSolver(const ktTimeStep& step, int capacity, int bodyCapacity, ktPosition* positions,
                    ktVelocity* velocities, ktStackAllocator* allocator,
                    bool positionsAfterVelocities);
};

#endif
