// The joints' share of the velocity iterations over a run of the visiting order. Revolute joints
// that only hold their point (ktRevoluteJoint::HoldsPointOnly), four in a row of the order with
// eight different bodies, are solved together in SIMD lanes (ktRevoluteJointFour); every other
// joint by its own call. Four joints on different bodies commute exactly, so the pass gives the
// bits of calling every joint in order. A group that works on the bodies an earlier group just
// moved, in the same lanes, takes their velocities from that group's registers' copy rather than
// from the array.
#ifndef KT_JOINT_VELOCITY_PASS_H
#define KT_JOINT_VELOCITY_PASS_H

#include "../dynamics/ktTimeStep.h"
#include "ktJointLanePlan.h"

class ktJoint;
class ktRevoluteJoint;

/// `joint` as a revolute joint whose point rows alone act in the velocity iterations, or in the
/// position iterations when `positions` is set; null for any other joint.
ktRevoluteJoint* ktLaneJoint(ktJoint* joint, bool positions);

/// The joints' velocity iterations over one run of the visiting order (see above).
class ktJointVelocityPass : public ktJointLanePlan
{
public:
    /// Plans the pass over joints[order[0]], ..., joints[order[count - 1]], whose
    /// InitVelocityConstraints have run, and loads the lanes. `plan` has room for count entries,
    /// `lanes` for count / 4; both stay the pass's until Finish.
    ktJointVelocityPass(ktJoint* const* joints, const int* order, int count, int* plan,
                        ktRevoluteJointLanes* lanes);

    ktJointVelocityPass(const ktJointVelocityPass&) = delete;
    ktJointVelocityPass& operator=(const ktJointVelocityPass&) = delete;

    /// One velocity iteration of every joint of the run, in order.
    void Solve(const ktSolverData& data);

    /// Gives the lanes' accumulated impulses back to their joints, for warm starting and the
    /// reaction queries.
    void Finish();

private:
    /// Links each group of the plan to the earlier ones (ktJointLaneLinks).
    void LinkLanes();
};

#endif
