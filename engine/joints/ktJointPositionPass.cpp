/*
 * Groups qualifying joints by four when constructed, then walks the plan in order, correcting
 * single joints by their own call and groups in SIMD lanes. A group whose joints fail a check is
 * dropped and its first joint goes alone. Solve only ever clears flags in `okay`, so they must
 * hold their starting value on entry.
 */
#include "ktJointPositionPass.h"

#include "ktJointVelocityPass.h"
#include "ktRevoluteJoint.h"

ktJointPositionPass::ktJointPositionPass(ktJoint* const* joints, const int* order, int count,
                                         int* plan, ktRevoluteJointLanes* lanes)
    : ktJointLanePlan(joints, order, plan, lanes)
{
    auto fill = [joints, order, lanes](int k, int f)
    {
        ktRevoluteJointPositionFour* four = &lanes[f].position;
        for (int l = 0; l < 4; ++l)
        {
            ktRevoluteJoint* joint = ktLaneJoint(joints[order[k + l]], true);
            if (joint == nullptr)
            {
                return false;
            }
            joint->LoadPositionLane(four, l);
            four->order[l] = order[k + l];
        }
        // Lanes filled before a refusal do no harm: the group count has not advanced, so the next
        // attempt overwrites group f.
        return ktLanesShareNoBody(four->indexA, four->indexB);
    };
    Plan(count, fill);
}

void ktJointPositionPass::Solve(const ktSolverData& data, const int* islands, const bool* solved,
                                bool* okay)
{
    for (int i = 0; i < m_planCount; ++i)
    {
        int entry = m_plan[i];
        if (entry >= 0)
        {
            int j = m_order[entry];
            int island = islands[j];
            if (solved[island])
            {
                continue;
            }
            // Solved before the flags are combined: inside the && the call would be skipped once
            // the island had failed.
            bool jointOkay = m_joints[j]->SolvePositionConstraints(data);
            okay[island] = okay[island] && jointOkay;
            continue;
        }
#if KT_REVOLUTE_JOINT_FOUR
        // Undoes the plan's encoding: entry -3 is group 2.
        const ktRevoluteJointPositionFour& four = m_lanes[-1 - entry].position;
        bool skip[4];
        for (int l = 0; l < 4; ++l)
        {
            skip[l] = solved[islands[four.order[l]]];
        }
        if (skip[0] && skip[1] && skip[2] && skip[3])
        {
            continue;
        }
        bool laneOkay[4];
        ktSolvePositionFour(four, skip, data.positions, laneOkay);
        for (int l = 0; l < 4; ++l)
        {
            int island = islands[four.order[l]];
            if (!skip[l])
            {
                okay[island] = okay[island] && laneOkay[l];
            }
        }
#endif
    }
}
