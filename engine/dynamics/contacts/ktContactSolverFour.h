// The velocity iteration and the position pass of four two-point contact constraints at once, one
// per lane of a 4-wide SIMD register. The four must share no body. Every lane performs the scalar
// solver's operations on single floats in the scalar solver's order (lane-wise adds, products,
// minima and maxima are the same IEEE operations), and the case choice of the block solver is a
// lane mask instead of a branch, so the results are the scalar solver's bits.
#ifndef KT_CONTACT_SOLVER_FOUR_H
#define KT_CONTACT_SOLVER_FOUR_H

#include "ktContactSolver.h"

#if defined(__SSE2__)
#define KT_CONTACT_SOLVER_FOUR 1
#else
#define KT_CONTACT_SOLVER_FOUR 0
#endif

/// One velocity iteration of constraints c[0..3] (two points each, no shared body) on velocities.
void ktSolveVelocityFour(ktContactVelocityConstraint* const c[4], ktVelocity* velocities);

/// One position correction of constraints c[0..3] (two points each, one manifold type, no shared
/// body) on positions, every body free to move; the lanes whose `skip` is set are left alone.
/// separations[j][l] receives the separation lane l found at point j.
void ktSolvePositionFour(const ktContactPositionConstraint* const c[4], const bool skip[4],
                         ktPosition* positions, ktBodyRotation* rotations, float baumgarte,
                         float separations[2][4]);

#endif
