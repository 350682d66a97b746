// The joints' share of the position iterations over a run of the visiting order. Revolute joints
// whose limit is idle (ktRevoluteJoint::CorrectsPointOnly), four in a row of the order with eight
// different bodies, are corrected together in SIMD lanes (ktRevoluteJointFour); every other joint
// by its own call. Four joints on different bodies commute exactly, so the pass gives the bits of
// calling every joint in order.
#ifndef KT_JOINT_POSITION_PASS_H
#define KT_JOINT_POSITION_PASS_H

#include "../dynamics/ktTimeStep.h"
#include "ktJointLanePlan.h"

class ktJoint;

/// The joints' position iterations over one run of the visiting order (see above).
class ktJointPositionPass : public ktJointLanePlan
{
public:
    /// Plans the pass over joints[order[0]], ..., joints[order[count - 1]], whose
    /// InitVelocityConstraints have run, and loads the lanes. `plan` has room for count entries,
    /// `lanes` for count / 4; both stay the pass's while it is used.
    ktJointPositionPass(ktJoint* const* joints, const int* order, int count, int* plan,
                        ktRevoluteJointLanes* lanes);

    ktJointPositionPass(const ktJointPositionPass&) = delete;
    ktJointPositionPass& operator=(const ktJointPositionPass&) = delete;

    /// One position iteration of the run's joints, in order, skipping those of the islands whose
    /// `solved` is set (islands[j] is joint j's island); a joint that finds its error above the
    /// slops clears its island's `okay`.
    void Solve(const ktSolverData& data, const int* islands, const bool* solved, bool* okay);
};

#endif
