// Bodies A and B of a two-body joint as one solver call works on them.
#ifndef KT_JOINT_BODIES_H
#define KT_JOINT_BODIES_H

#include "../foundation/ktMath.h"

/// The inverse masses and inertias captured for the step, and copies of both bodies' positions
/// and velocities from the step's arrays. A solver call unpacks it into locals named as in its
/// formulas, works on them, and stores back what it changed; the members are in that unpacking
/// order.
struct ktJointBodies
{
    /// Inverse masses (1/kg) and inverse rotational inertias (1/(kg m^2)) of A and B; 0 for a
    /// static body.
    ///@{
    float mA, mB, iA, iB;
    ///@}
    ktVec2 cA; ///< A's centre of mass in world coordinates (m)
    float aA;  ///< A's angle (rad)
    ktVec2 vA; ///< A's linear velocity (m/s)
    float wA;  ///< A's angular velocity (rad/s)
    ktVec2 cB; ///< B's centre of mass in world coordinates (m)
    float aB;  ///< B's angle (rad)
    ktVec2 vB; ///< B's linear velocity (m/s)
    float wB;  ///< B's angular velocity (rad/s)
};

#endif
