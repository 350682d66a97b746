// The velocity iteration and the position pass of four contact constraints at once, one per lane
// of a 4-wide SIMD register. The four have one point count (and, for the position pass, one
// manifold type) and share no moving body. Every lane performs the scalar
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

/// One velocity iteration of constraints c[0..3] (one point count, no shared moving body) on
/// velocities.
void ktSolveVelocityFour(ktContactVelocityConstraint* const c[4], ktVelocity* velocities);

/// One position correction of constraints c[0..3] (one point count, one manifold type, no shared
/// moving body) on positions, every body free to move; the lanes whose `skip` is set are left
/// alone. separations[j][l] receives the separation lane l found at point j (for one point, both
/// rows the same).
void ktSolvePositionFour(const ktContactPositionConstraint* const c[4], const bool skip[4],
                         ktPosition* positions, ktBodyRotation* rotations, float baumgarte,
                         float separations[2][4]);

#endif
