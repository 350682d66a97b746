// Sections: definition - queries - solver - dump.
//
// With u the unit vector from anchor A to anchor B and L the anchor distance:
//   C = L - length,  Cdot = dot(u, vB + wB x rB - vA - wA x rA),
//   J = [-u, -cross(rA, u), u, cross(rB, u)],  K = J M^-1 J^T.
// With a frequency the row becomes a soft constraint (a damped spring, implicit in time) and is
// not position-corrected.
#include "ktDistanceJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

// ------------------------------------------------------------------------------------ definition

void ktDistanceJointDef::Initialize(ktBody* b1, ktBody* b2, const ktVec2& anchor1,
                                    const ktVec2& anchor2)
{
    bodyA = b1;
    bodyB = b2;
    localAnchorA = bodyA->GetLocalPoint(anchor1);
    localAnchorB = bodyB->GetLocalPoint(anchor2);
    ktVec2 d = anchor2 - anchor1;
    length = d.Length();
}

ktDistanceJoint::ktDistanceJoint(const ktDistanceJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_length = def->length;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;
    m_impulse = 0.0f;
    m_gamma = 0.0f;
    m_bias = 0.0f;
    // Zeroed so that the reaction getters read 0, not stale block memory, before the first solve.
    m_u.SetZero();
}

// ------------------------------------------------------------------------------------- queries

ktVec2 ktDistanceJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktDistanceJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktDistanceJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float ktDistanceJoint::GetReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    return 0.0f;
}

// ---------------------------------------------------------------------------------------- solver

void ktDistanceJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    m_rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    m_u = cB + m_rB - cA - m_rA;

    // Anchors closer than the slop have no usable direction: the row then constrains nothing.
    float length = m_u.Length();
    if (length > kt_linearSlop)
    {
        m_u *= 1.0f / length;
    }
    else
    {
        m_u.Set(0.0f, 0.0f);
    }

    float crAu = ktCross(m_rA, m_u);
    float crBu = ktCross(m_rB, m_u);
    float invMass = m_invMassA + m_invIA * crAu * crAu + m_invMassB + m_invIB * crBu * crBu;

    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

    if (m_frequencyHz > 0.0f)
    {
        float C = length - m_length;
        float h = data.step.dt;

        float omega = 2.0f * kt_pi * m_frequencyHz;
        float d = 2.0f * m_mass * m_dampingRatio * omega;
        float k = m_mass * (omega * omega);

        m_gamma = h * (d + h * k);
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;

        invMass += m_gamma;
        m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;
    }
    else
    {
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        m_impulse *= data.step.dtRatio;

        ktVec2 P = m_impulse * m_u;
        vA -= m_invMassA * P;
        wA -= m_invIA * ktCross(m_rA, P);
        vB += m_invMassB * P;
        wB += m_invIB * ktCross(m_rB, P);
    }
    else
    {
        m_impulse = 0.0f;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktDistanceJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    ktVec2 vpA = vA + ktCross(wA, m_rA);
    ktVec2 vpB = vB + ktCross(wB, m_rB);
    float Cdot = ktDot(m_u, vpB - vpA);

    float impulse = -m_mass * (Cdot + m_bias + m_gamma * m_impulse);
    m_impulse += impulse;

    ktVec2 P = impulse * m_u;
    vA -= m_invMassA * P;
    wA -= m_invIA * ktCross(m_rA, P);
    vB += m_invMassB * P;
    wB += m_invIB * ktCross(m_rB, P);

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktDistanceJoint::SolvePositionConstraints(const ktSolverData& data)
{
    if (m_frequencyHz > 0.0f)
    {
        // A spring is allowed to stretch; there is no position error to correct.
        return true;
    }

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    ktRotation qA(aA), qB(aB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    ktVec2 u = cB + rB - cA - rA;

    float length = u.Normalize();
    float C = ktClamp(length - m_length, -kt_maxLinearCorrection, kt_maxLinearCorrection);

    float impulse = -m_mass * C;
    ktVec2 P = impulse * u;

    cA -= m_invMassA * P;
    aA -= m_invIA * ktCross(rA, P);
    cB += m_invMassB * P;
    aB += m_invIB * ktCross(rB, P);

    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    return ktAbs(C) < kt_linearSlop;
}

// ------------------------------------------------------------------------------------------ dump

void ktDistanceJoint::Dump()
{
    DumpBegin("ktDistanceJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("length", m_length);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpEnd();
}
