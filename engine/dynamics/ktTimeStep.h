// The records shared by the world step, the island solver, the contact solver and the joints: the
// step itself, the per-phase timing profile, and the body state arrays the solvers work on.
#ifndef KT_TIME_STEP_H
#define KT_TIME_STEP_H

#include "../foundation/ktMath.h"
#include "ktSolverOrder.h"

/// Timings of the last world step, in milliseconds. The solve sub-phases are summed over islands.
struct ktProfile
{
    float step;          ///< whole step
    float collide;       ///< contact update (narrow phase)
    float solve;         ///< discrete solve
    float solveInit;     ///< constraint initialisation
    float solveVelocity; ///< velocity iterations
    float solvePosition; ///< position integration and iterations
    float broadphase;    ///< proxy synchronisation and pair search after the solve
    float solveTOI;      ///< continuous pass
};

/// One world step as the solvers see it.
struct ktTimeStep
{
    float dt;     ///< seconds
    float inv_dt; ///< 1 / dt, or 0 when dt is 0
    /// Previous step's inverse step times this dt: scales warm-starting impulses when the step size
    /// changes.
    float dtRatio;
    int velocityIterations; ///< velocity iterations of the step
    int positionIterations; ///< most position iterations of the step; fewer when the error is small
    bool warmStarting;      ///< whether the solvers start from the last step's impulses
    ktConstraintOrder constraintOrder; ///< how the contact passes order their constraints
};

/// A body's centre of mass and angle, indexed by the body's island index.
struct ktPosition
{
    ktVec2 c; ///< centre of mass, world (m)
    float a;  ///< angle (rad)
};

/// A body's linear and angular velocity, indexed by the body's island index.
struct ktVelocity
{
    ktVec2 v; ///< linear velocity of the centre of mass (m/s)
    float w;  ///< angular velocity (rad/s)
};

/// What every joint receives from the island solver. Joints read and write body state only through
/// these arrays, so that a whole island's state stays contiguous during the iterations.
struct ktSolverData
{
    ktTimeStep step;        ///< the step being solved
    ktPosition* positions;  ///< the island's positions, owned by the island
    ktVelocity* velocities; ///< the island's velocities, owned by the island
};

#endif
