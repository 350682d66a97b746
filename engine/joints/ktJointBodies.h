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
    float mA, mB, iA, iB;
    ktVec2 cA;
    float aA;
    ktVec2 vA;
    float wA;
    ktVec2 cB;
    float aB;
    ktVec2 vB;
    float wB;
};

#endif
