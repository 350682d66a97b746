// The contact solver: turns the touching, enabled contacts of one island into velocity and
// position constraints and solves them by sequential impulses - restitution and friction with
// warm starting and a two-point block solver on velocities, then a Baumgarte-style correction of
// positions (with its own variant for time-of-impact sub-steps).
//
// Sections: solver definition - constraint records - solver.
#ifndef KT_CONTACT_SOLVER_H
#define KT_CONTACT_SOLVER_H

#include "collision/ktManifold.h"
#include "dynamics/ktTimeStep.h"
#include "foundation/ktMath.h"

#include <cstdint>

class ktContact;
class ktStackAllocator;

// ----------------------------------------------------------------------------- solver definition

/// What the island hands the solver: the step, its contacts and its body state arrays.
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
    int pointCount;   ///< 1 or 2; lowered to 1 when the two-point block is ill-conditioned
    int contactIndex; ///< index of the contact in the solver's contact array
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
};

/// The rotation of an island body at the angle it was last taken at: building a body's transform
/// for a constraint costs a sine and a cosine, and a body usually meets several constraints at one
/// angle (in the initialisation, and in position passes that leave it unturned).
struct ktBodyRotation
{
    uint32_t
        angleBits; ///< the angle's bit pattern; a pattern compare tells -0 from 0 and NaNs apart
    ktRotation q;
};

// ---------------------------------------------------------------------------------------- solver

/// Lives for one island solve. Its arrays (the two constraint arrays and the rotation cache) come
/// from the stack allocator and go back in reverse order when the solver is destroyed, so it must
/// be destroyed before the island frees its own arrays.
class ktContactSolver
{
public:
    explicit ktContactSolver(ktContactSolverDef* def);
    ~ktContactSolver();

    ktContactSolver(const ktContactSolver&) = delete;
    ktContactSolver& operator=(const ktContactSolver&) = delete;

    /// World-space anchors, effective masses, restitution targets and the two-point block matrix.
    void InitializeVelocityConstraints();

    /// Applies the impulses carried over from the previous step.
    void WarmStart();

    /// One sequential-impulse iteration over all constraints: friction, then the normal.
    void SolveVelocityConstraints();

    /// Writes the accumulated impulses back into the contacts' manifolds.
    void StoreImpulses();

    /// One position iteration; true when the worst separation is at least -3 kt_linearSlop.
    bool SolvePositionConstraints();

    /// One position iteration of a time-of-impact sub-step: only the two event bodies (island
    /// indices toiIndexA and toiIndexB) move. True when the worst separation is at least
    /// -1.5 kt_linearSlop.
    bool SolveTOIPositionConstraints(int toiIndexA, int toiIndexB);

    ktTimeStep m_step;
    ktPosition* m_positions;
    ktVelocity* m_velocities;
    ktStackAllocator* m_allocator;
    ktContactPositionConstraint* m_positionConstraints;
    ktContactVelocityConstraint* m_velocityConstraints;
    ktBodyRotation* m_rotations; ///< one per island body that a constraint refers to
    ktContact** m_contacts;
    int m_count;
};

#endif
