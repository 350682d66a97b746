// Sections: construction and queries - solver - dump.
//
// A soft point constraint on body B alone: C = pB - target, Cdot = vB + wB x rB. The spring is
// parameterised by frequency and damping ratio with body B's mass, so the feel does not depend on
// how heavy the dragged body is; the accumulated impulse is capped at h * maxForce.
#include "ktMouseJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

// ---------------------------------------------------------------------- construction and queries

ktMouseJoint::ktMouseJoint(const ktMouseJointDef* def) : ktJoint(def)
{
    m_targetA = def->target;
    m_localAnchorB = m_bodyB->GetLocalPoint(m_targetA);

    m_maxForce = def->maxForce;
    m_impulse.SetZero();

    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_beta = 0.0f;
    m_gamma = 0.0f;
}

void ktMouseJoint::SetTarget(const ktVec2& target)
{
    if (m_bodyB->IsAwake() == false)
    {
        m_bodyB->SetAwake(true);
    }
    m_targetA = target;
}

ktVec2 ktMouseJoint::GetAnchorA() const
{
    return m_targetA;
}

ktVec2 ktMouseJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktMouseJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * m_impulse;
}

float ktMouseJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * 0.0f;
}

// ---------------------------------------------------------------------------------------- solver

void ktMouseJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    ktVec2 cB = data.positions[m_indexB].c;
    ktVec2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;

    const ktRotation& qB = StartRotation(m_bodyB);

    float mass = m_bodyB->GetMass();

    float omega = 2.0f * kt_pi * m_frequencyHz;
    float d = 2.0f * mass * m_dampingRatio * omega;
    float k = mass * (omega * omega);

    // Implicit spring: gamma softens the row, beta feeds the position error back.
    float h = data.step.dt;
    m_gamma = h * (d + h * k);
    if (m_gamma != 0.0f)
    {
        m_gamma = 1.0f / m_gamma;
    }
    m_beta = h * k * m_gamma;

    m_rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    // K = [(1/mB) I + iB skew(rB)^T skew(rB)] + gamma I.
    ktMat22 K;
    K.col1.x = m_invMassB + m_invIB * (m_rB.y * m_rB.y) + m_gamma;
    K.col1.y = -m_invIB * m_rB.x * m_rB.y;
    K.col2.x = K.col1.y;
    K.col2.y = m_invMassB + m_invIB * (m_rB.x * m_rB.x) + m_gamma;

    m_mass = K.GetInverse();

    m_C = cB + m_rB - m_targetA;
    m_C *= m_beta;

    // A little angular damping keeps a dragged body from spinning up around the grab point.
    wB *= 0.98f;

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;
        vB += m_invMassB * m_impulse;
        wB += m_invIB * ktCross(m_rB, m_impulse);
    }
    else
    {
        m_impulse.SetZero();
    }

    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

void ktMouseJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    ktVec2 vB = data.velocities[m_indexB].v;
    float wB = data.velocities[m_indexB].w;

    ktVec2 Cdot = vB + ktCross(wB, m_rB);
    ktVec2 impulse = ktMul(m_mass, -(Cdot + m_C + m_gamma * m_impulse));

    ktVec2 oldImpulse = m_impulse;
    m_impulse += impulse;
    float maxImpulse = data.step.dt * m_maxForce;
    if (m_impulse.LengthSquared() > maxImpulse * maxImpulse)
    {
        m_impulse *= maxImpulse / m_impulse.Length();
    }
    impulse = m_impulse - oldImpulse;

    vB += m_invMassB * impulse;
    wB += m_invIB * ktCross(m_rB, impulse);

    data.velocities[m_indexB].v = vB;
    data.velocities[m_indexB].w = wB;
}

bool ktMouseJoint::SolvePositionConstraints(const ktSolverData& data)
{
    (void)data;
    return true;
}

// ------------------------------------------------------------------------------------------ dump

void ktMouseJoint::Dump()
{
    ktLog("Mouse joint dumping is not supported.\n");
}
