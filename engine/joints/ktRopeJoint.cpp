// Sections: construction and queries - solver - dump.
//
// With u the unit vector from anchor A to anchor B and L the anchor distance:
//   C = L - maxLength <= 0,  Cdot = dot(u, vB + wB x rB - vA - wA x rA),
// an inequality: the accumulated impulse may only pull (stay <= 0). While slack the constraint is
// predictive: it acts only on the part of the approach speed that would use up the slack within
// the step, so a rope snaps taut without overshooting and without sticking while slack.
#include "ktRopeJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

// ---------------------------------------------------------------------- construction and queries

ktRopeJoint::ktRopeJoint(const ktRopeJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;

    m_maxLength = def->maxLength;

    m_mass = 0.0f;
    m_impulse = 0.0f;
    m_state = e_inactiveLimit;
    m_length = 0.0f;
    // Zeroed so that the reaction getters read 0, not stale block memory, before the first solve.
    m_u.SetZero();
}

ktVec2 ktRopeJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktRopeJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktRopeJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_u;
}

float ktRopeJoint::GetReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    return 0.0f;
}

// ---------------------------------------------------------------------------------------- solver

void ktRopeJoint::InitVelocityConstraints(const ktSolverData& data)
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

    m_length = m_u.Length();

    float C = m_length - m_maxLength;
    m_state = C > 0.0f ? e_atUpperLimit : e_inactiveLimit;

    if (m_length > kt_linearSlop)
    {
        m_u *= 1.0f / m_length;
    }
    else
    {
        // Coincident anchors give no direction to pull along: sit this step out.
        m_u.SetZero();
        m_mass = 0.0f;
        m_impulse = 0.0f;
        return;
    }

    float crA = ktCross(m_rA, m_u);
    float crB = ktCross(m_rB, m_u);
    float invMass = m_invMassA + m_invIA * crA * crA + m_invMassB + m_invIB * crB * crB;

    m_mass = invMass != 0.0f ? 1.0f / invMass : 0.0f;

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

void ktRopeJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    ktVec2 vpA = vA + ktCross(wA, m_rA);
    ktVec2 vpB = vB + ktCross(wB, m_rB);
    float C = m_length - m_maxLength;
    float Cdot = ktDot(m_u, vpB - vpA);

    if (C < 0.0f)
    {
        Cdot += data.step.inv_dt * C;
    }

    float impulse = -m_mass * Cdot;
    float oldImpulse = m_impulse;
    m_impulse = ktMin(0.0f, m_impulse + impulse);
    impulse = m_impulse - oldImpulse;

    ktVec2 P = impulse * m_u;
    vA -= m_invMassA * P;
    wA -= m_invIA * ktCross(m_rA, P);
    vB += m_invMassB * P;
    wB += m_invIB * ktCross(m_rB, P);

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktRopeJoint::SolvePositionConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    ktRotation qA(aA), qB(aB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    ktVec2 u = cB + rB - cA - rA;

    float length = u.Normalize();
    float C = length - m_maxLength;

    C = ktClamp(C, 0.0f, kt_maxLinearCorrection);

    float impulse = -m_mass * C;
    ktVec2 P = impulse * u;

    cA -= m_invMassA * P;
    aA -= m_invIA * ktCross(rA, P);
    cB += m_invMassB * P;
    aB += m_invIB * ktCross(rB, P);

    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    return length - m_maxLength < kt_linearSlop;
}

// ------------------------------------------------------------------------------------------ dump

void ktRopeJoint::Dump()
{
    DumpBegin("ktRopeJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("maxLength", m_maxLength);
    DumpEnd();
}
