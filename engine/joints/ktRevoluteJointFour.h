// The velocity iteration and the position correction of four revolute joints at once, one per
// lane of a 4-wide SIMD register, for joints whose motor and limit are idle in the step (the
// position correction needs only the limit idle): only the two point rows act, which is all a
// chain or a ragdoll of free hinges asks of them. The four share no body. Every lane performs
// ktRevoluteJoint::SolveVelocityConstraints' or SolvePositionConstraints' operations on single
// floats in that function's order (lane-wise adds, products, quotients and square roots are the
// same IEEE operations, the sines and cosines come from the same scalar function), so the results
// are the scalar joint's bits.
#ifndef KT_REVOLUTE_JOINT_FOUR_H
#define KT_REVOLUTE_JOINT_FOUR_H

#include "../dynamics/ktTimeStep.h"

#if defined(__SSE2__)
#define KT_REVOLUTE_JOINT_FOUR 1
#else
#define KT_REVOLUTE_JOINT_FOUR 0
#endif

class ktRevoluteJoint;

/// What the velocity iterations of four joints read and accumulate, lane l from joints[l]: loaded
/// once before the iterations (ktRevoluteJoint::LoadLane), the impulses stored back once after
/// them (ktRevoluteJoint::StoreLane).
struct ktRevoluteJointFour
{
    /// Inverse masses (1/kg) and inertias (1/(kg m^2)) of the bodies.
    ///@{
    alignas(16) float mA[4], mB[4], iA[4], iB[4];
    ///@}
    /// The anchors relative to the centres of mass, world axes (m).
    ///@{
    alignas(16) float rAx[4], rAy[4], rBx[4], rBy[4];
    ///@}
    /// The point rows' matrix K (k12 in row 1, column 2) and 1 / det K, or 0 for a singular K.
    ///@{
    alignas(16) float k11[4], k12[4], k21[4], k22[4], invDet[4];
    ///@}
    /// The accumulated point impulse (N s).
    ///@{
    alignas(16) float impulseX[4], impulseY[4];
    ///@}
    /// The bodies' island indices.
    ///@{
    int indexA[4], indexB[4];
    ///@}
    ktRevoluteJoint* joints[4]; ///< the joints of the lanes

    /// One side's (A's or B's) velocities in lanes, kept for a later group (ktJointLaneLinks).
    struct Kept
    {
        /// The velocities (m/s, rad/s).
        ///@{
        alignas(16) float vx[4], vy[4], w[4];
        ///@}
    };
    Kept kept[2];        ///< side A's and side B's lanes, where keep[side] is set
    const Kept* from[2]; ///< the lanes side A and side B start from, or null to gather them
    bool keep[2];        ///< whether side A, side B is kept instead of written back
};

/// One velocity iteration of the four joints of `four` on velocities.
void ktSolveVelocityFour(ktRevoluteJointFour* four, ktVelocity* velocities);

/// What the position correction of four joints reads, lane l from joint l
/// (ktRevoluteJoint::LoadPositionLane).
struct ktRevoluteJointPositionFour
{
    /// Inverse masses (1/kg) and inertias (1/(kg m^2)) of the bodies.
    ///@{
    alignas(16) float mA[4], mB[4], iA[4], iB[4];
    ///@}
    /// The anchors relative to the centres of mass, in the bodies' own axes (m).
    ///@{
    alignas(16) float lAx[4], lAy[4], lBx[4], lBy[4];
    ///@}
    /// The bodies' island indices.
    ///@{
    int indexA[4], indexB[4];
    ///@}
    int order[4]; ///< the joints' positions in the visiting order
};

/// The lanes of one group of four, for the velocity or the position iterations: one pass at a
/// time uses them.
union ktRevoluteJointLanes
{
    ktRevoluteJointFour velocity;         ///< the velocity iterations' lanes
    ktRevoluteJointPositionFour position; ///< the position iterations' lanes
};

/// One position correction of the four joints of `four` on positions; the lanes whose `skip` is
/// set are left alone. okay[l] receives whether lane l's anchors were within the linear slop.
void ktSolvePositionFour(const ktRevoluteJointPositionFour& four, const bool skip[4],
                         ktPosition* positions, bool okay[4]);

#endif
