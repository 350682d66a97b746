// The plan of a joint pass over a run of the visiting order: which entries are solved alone and
// which four in a row share SIMD lanes. The velocity and the position pass build on it.
#ifndef KT_JOINT_LANE_PLAN_H
#define KT_JOINT_LANE_PLAN_H

#include "ktRevoluteJointFour.h"

class ktJoint;

/// A run of the visiting order, joints[order[0]], ..., and its plan. An entry of the plan is an
/// order position k (solved alone), or -1 - f for the f-th group of four in `lanes`.
class ktJointLanePlan
{
public:
    /// The number of four-joint groups in the plan.
    int GetFourCount() const { return m_fourCount; }

protected:
    /// `plan` has room for as many entries as the run, `lanes` for a quarter as many.
    ktJointLanePlan(ktJoint* const* joints, const int* order, int* plan,
                    ktRevoluteJointLanes* lanes)
        : m_joints(joints), m_order(order), m_plan(plan), m_planCount(0), m_lanes(lanes),
          m_fourCount(0)
    {
    }

    /// Plans a run of `count` entries: a group of four starts at order position k whenever
    /// fill(k, f) accepts entries k ... k + 3 (and fills group f).
    template <typename Fill> void Plan(int count, Fill fill)
    {
        int k = 0;
        while (k < count)
        {
            if (KT_REVOLUTE_JOINT_FOUR && k + 4 <= count && fill(k, m_fourCount))
            {
                m_plan[m_planCount++] = -1 - m_fourCount++;
                k += 4;
            }
            else
            {
                m_plan[m_planCount++] = k++;
            }
        }
    }

    ktJoint* const* m_joints;      ///< the island's joints
    const int* m_order;            ///< the run of the visiting order: indices into m_joints
    int* m_plan;                   ///< the plan (see the class)
    int m_planCount;               ///< entries of the plan
    ktRevoluteJointLanes* m_lanes; ///< the groups of four
    int m_fourCount;               ///< groups of four in the plan
};

/// Whether the eight bodies of four lanes are all different.
inline bool ktLanesShareNoBody(const int indexA[4], const int indexB[4])
{
    for (int l = 0; l < 4; ++l)
    {
        for (int m = l + 1; m < 4; ++m)
        {
            if (indexA[l] == indexA[m] || indexA[l] == indexB[m] || indexB[l] == indexA[m] ||
                indexB[l] == indexB[m])
            {
                return false;
            }
        }
    }
    return true;
}

#endif
