/*
 * Builds the plan, fills each group's lanes from its joints and links the groups, then runs
 * velocity iterations over that plan. While iterating, a grouped joint's accumulated impulses live
 * in its lanes, so Finish must follow the last Solve to bring them back.
 */
#include "ktJointVelocityPass.h"

#include "ktJointLaneLinks.h"
#include "ktRevoluteJoint.h"

// The type is checked before the cast; the joint's own state then decides, by a separate test for
// each kind of iteration.
ktRevoluteJoint* ktLaneJoint(ktJoint* joint, bool positions)
{
    if (joint->GetType() != e_revoluteJoint)
    {
        return nullptr;
    }
    ktRevoluteJoint* revolute = static_cast<ktRevoluteJoint*>(joint);
    bool pointOnly = positions ? revolute->CorrectsPointOnly() : revolute->HoldsPointOnly();
    return pointOnly ? revolute : nullptr;
}

ktJointVelocityPass::ktJointVelocityPass(ktJoint* const* joints, const int* order, int count,
                                         int* plan, ktRevoluteJointLanes* lanes)
    : ktJointLanePlan(joints, order, plan, lanes)
{
    // A static body's slot counts too: lanes read and write it like any.
    auto fill = [joints, order, lanes](int k, int f)
    {
        ktRevoluteJointFour* four = &lanes[f].velocity;
        for (int l = 0; l < 4; ++l)
        {
            four->joints[l] = ktLaneJoint(joints[order[k + l]], false);
            if (four->joints[l] == nullptr)
            {
                return false;
            }
            four->joints[l]->LoadLane(four, l);
        }
        // Checked last, because the body indices compared here come from the lanes just loaded.
        return ktLanesShareNoBody(four->indexA, four->indexB);
    };
    Plan(count, fill);
    // Needs the finished plan, since links depend on what lies between groups.
    LinkLanes();
}

void ktJointVelocityPass::LinkLanes()
{
#if KT_REVOLUTE_JOINT_FOUR
    ktJointLaneLinks links(m_lanes);
    for (int i = 0; i < m_planCount; ++i)
    {
        int entry = m_plan[i];
        if (entry >= 0)
        {
            // A joint solved alone updates velocities through the array, so no link may reach
            // across it.
            links.Break();
        }
        else
        {
            links.Link(-1 - entry);
        }
    }
#endif
}

void ktJointVelocityPass::Solve(const ktSolverData& data)
{
    for (int i = 0; i < m_planCount; ++i)
    {
        int entry = m_plan[i];
        if (entry >= 0)
        {
            m_joints[m_order[entry]]->SolveVelocityConstraints(data);
        }
#if KT_REVOLUTE_JOINT_FOUR
        else
        {
            ktSolveVelocityFour(&m_lanes[-1 - entry].velocity, data.velocities);
        }
#endif
    }
}

void ktJointVelocityPass::Finish()
{
    for (int f = 0; f < m_fourCount; ++f)
    {
        const ktRevoluteJointFour& four = m_lanes[f].velocity;
        for (int l = 0; l < 4; ++l)
        {
            four.joints[l]->StoreLane(four, l);
        }
    }
}
