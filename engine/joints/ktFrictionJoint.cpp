// Sections: definition - queries - solver - dump.
//
// Two friction rows at the anchor: a linear one (the relative point velocity, capped in length by
// h * maxForce) and an angular one (the relative angular velocity, capped by h * maxTorque). The
// joint only removes velocity; it has no position to restore.
#include "ktFrictionJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

// ------------------------------------------------------------------------------------ definition

void ktFrictionJointDef::Initialize(ktBody* bA, ktBody* bB, const ktVec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    // The bodies must be assigned first, because the conversion goes through them. Both anchors
    // come from the same world point, so they coincide at this moment; nothing later pulls them
    // back together.
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
}

ktFrictionJoint::ktFrictionJoint(const ktFrictionJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;

    // Zero totals make the first warm start apply nothing and let the reaction getters read 0
    // before any solve.
    m_linearImpulse.SetZero();
    m_angularImpulse = 0.0f;

    m_maxForce = def->maxForce;
    m_maxTorque = def->maxTorque;
}

// ------------------------------------------------------------------------------------- queries

ktVec2 ktFrictionJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktFrictionJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktFrictionJoint::GetReactionForce(float inv_dt) const
{
    // An impulse total divided by the step time is the mean force: 0.5 N*s at inv_dt = 60 reads as
    // 30 N.
    return inv_dt * m_linearImpulse;
}

float ktFrictionJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_angularImpulse;
}

// ---------------------------------------------------------------------------------------- solver

void ktFrictionJoint::InitVelocityConstraints(const ktSolverData& data)
{
    // Must run before LoadBodies, which takes the indices and inverse masses filled in here.
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    // The arms run from each centre of mass to its anchor and stay fixed for all velocity
    // iterations of the step.
    m_rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    m_linearMass = PointMass22(mA, mB, iA, iB, m_rA, m_rB).GetInverse();

    // This is an inverse mass until the division below: 0.5 + 1.5 gives 2, then 0.5. If neither
    // body can rotate it stays 0, and the angular row then yields no impulse.
    m_angularMass = iA + iB;
    if (m_angularMass > 0.0f)
    {
        m_angularMass = 1.0f / m_angularMass;
    }

    if (data.step.warmStarting)
    {
        m_linearImpulse *= data.step.dtRatio;
        m_angularImpulse *= data.step.dtRatio;

        ktVec2 P = m_linearImpulse;

        vA -= mA * P;
        wA -= iA * (ktCross(m_rA, P) + m_angularImpulse);

        vB += mB * P;
        wB += iB * (ktCross(m_rB, P) + m_angularImpulse);
    }
    else
    {
        // Clears the old totals, since the solver clamps against them and would otherwise count
        // impulses never applied in this step.
        m_linearImpulse.SetZero();
        m_angularImpulse = 0.0f;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktFrictionJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    float h = data.step.dt;

    // Angular friction.
    {
        // The angular row goes first; the linear row below reads the wA and wB it leaves behind.
        float Cdot = wB - wA;
        float impulse = -m_angularMass * Cdot;

        float oldImpulse = m_angularImpulse;
        float maxImpulse = h * m_maxTorque;
        // The running total is clamped, not the increment, so a later iteration can take back
        // impulse. With a limit of 2, a total of 1.5 and a new impulse of 1, the total becomes 2
        // and only 0.5 is applied.
        m_angularImpulse = ktClamp(m_angularImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_angularImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Linear friction: the accumulated impulse is scaled back onto the friction circle, which
    // keeps its direction.
    {
        ktVec2 Cdot = vB + ktCross(wB, m_rB) - vA - ktCross(wA, m_rA);

        ktVec2 impulse = -ktMul(m_linearMass, Cdot);
        ktVec2 oldImpulse = m_linearImpulse;
        m_linearImpulse += impulse;

        float maxImpulse = h * m_maxForce;

        // Comparing squares avoids a square root when within the limit. With a limit of 2.5, (3,
        // 4) has length 5 and becomes (1.5, 2). A zero impulse never passes the strict test, so it
        // is never normalized.
        if (m_linearImpulse.LengthSquared() > maxImpulse * maxImpulse)
        {
            m_linearImpulse.Normalize();
            m_linearImpulse *= maxImpulse;
        }

        impulse = m_linearImpulse - oldImpulse;

        vA -= mA * impulse;
        wA -= iA * ktCross(m_rA, impulse);

        vB += mB * impulse;
        wB += iB * ktCross(m_rB, impulse);
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktFrictionJoint::SolvePositionConstraints(const ktSolverData& data)
{
    (void)data;
    // Reports convergence at once, so this joint never asks for more position iterations.
    return true;
}

// ------------------------------------------------------------------------------------------ dump

void ktFrictionJoint::Dump()
{
    DumpBegin("ktFrictionJointDef");
    // Only the definition's settings are written; the accumulated impulses are left out, and the
    // constructor starts them at zero.
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("maxForce", m_maxForce);
    DumpFloat("maxTorque", m_maxTorque);
    DumpEnd();
}
