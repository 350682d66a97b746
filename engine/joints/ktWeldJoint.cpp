// Sections: definition - queries - solver - dump.
//
// Point rows:  C = pB - pA,  Cdot = vB + wB x rB - vA - wA x rA.
// Angle row:   C = aB - aA - referenceAngle,  Cdot = wB - wA.
// Rigid, the three rows are solved as one block. Soft, the angle row is a damped spring solved
// before the point rows, and the position phase corrects only the anchor separation.
#include "ktWeldJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

// ------------------------------------------------------------------------------------ definition

void ktWeldJointDef::Initialize(ktBody* bA, ktBody* bB, const ktVec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // Equals C = 0 at the current pose. Angles are subtracted without wrapping, here and in the
    // solver, so a full turn between the bodies counts as an error of 2 pi.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

ktWeldJoint::ktWeldJoint(const ktWeldJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;
    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    // Warm starting reads this before any solve has written it, so the first step must find zero.
    m_impulse.SetZero();
}

// ------------------------------------------------------------------------------------- queries

ktVec2 ktWeldJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktWeldJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktWeldJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * ktVec2(m_impulse.x, m_impulse.y);
}

float ktWeldJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}

// ---------------------------------------------------------------------------------------- solver

void ktWeldJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    // The velocity iterations reuse these arms unchanged, because positions stay fixed while they
    // run.
    m_rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    ktMat33 K = PointMass33(mA, mB, iA, iB, m_rA, m_rB);

    if (m_frequencyHz > 0.0f)
    {
        // Only the point rows are inverted here; col3.z is set below, once the spring's softness
        // is known.
        K.GetInverse22(&m_mass);

        float invM = iA + iB;
        float m = invM > 0.0f ? 1.0f / invM : 0.0f;

        float C = aB - aA - m_referenceAngle;

        float omega = 2.0f * kt_pi * m_frequencyHz;
        float d = 2.0f * m * m_dampingRatio * omega;
        float k = m * (omega * omega);

        float h = data.step.dt;
        // Implicit spring step: gamma softens the row and bias feeds back the angle error. With iA
        // = iB = 0.5, omega = 10, damping ratio 0.5 and h = 0.1: m = 1, d = 10, k = 100, so gamma
        // = 1 / (0.1 * (10 + 10)) = 0.5 and bias = 5 C. The softened mass is then 1 / (1 + 0.5) =
        // 0.667.
        m_gamma = h * (d + h * k);
        // If neither body can rotate, m, d and k are 0; the guards then leave gamma, bias and the
        // angular mass at 0.
        m_gamma = m_gamma != 0.0f ? 1.0f / m_gamma : 0.0f;
        m_bias = C * h * k * m_gamma;

        invM += m_gamma;
        m_mass.col3.z = invM != 0.0f ? 1.0f / invM : 0.0f;
    }
    else
    {
        K.GetSymInverse33(&m_mass);
        m_gamma = 0.0f;
        m_bias = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times time, so the carried-over total is rescaled when the step
        // length changes.
        m_impulse *= data.step.dtRatio;

        ktVec2 P(m_impulse.x, m_impulse.y);

        vA -= mA * P;
        wA -= iA * (ktCross(m_rA, P) + m_impulse.z);

        vB += mB * P;
        wB += iB * (ktCross(m_rB, P) + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktWeldJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Must take the same branch as InitVelocityConstraints, since m_mass is laid out differently
    // for each.
    if (m_frequencyHz > 0.0f)
    {
        float Cdot2 = wB - wA;

        // The gamma term uses the accumulated impulse, so iterating converges instead of adding
        // the spring again. Continuing the numbers above with C = 0.1, Cdot2 = 0 and no prior
        // impulse: impulse2 = -0.667 * 0.5 = -0.333, and the row then balances: -0.333 + 0.5 -
        // 0.167 = 0.
        float impulse2 = -m_mass.col3.z * (Cdot2 + m_bias + m_gamma * m_impulse.z);
        m_impulse.z += impulse2;

        wA -= iA * impulse2;
        wB += iB * impulse2;

        // Reads the angular velocities just changed by the spring, so the point rows have the last
        // word in each iteration.
        ktVec2 Cdot1 = vB + ktCross(wB, m_rB) - vA - ktCross(wA, m_rA);

        ktVec2 impulse1 = -ktMul22(m_mass, Cdot1);
        m_impulse.x += impulse1.x;
        m_impulse.y += impulse1.y;

        ktVec2 P = impulse1;

        vA -= mA * P;
        wA -= iA * ktCross(m_rA, P);

        vB += mB * P;
        wB += iB * ktCross(m_rB, P);
    }
    else
    {
        ktVec2 Cdot1 = vB + ktCross(wB, m_rB) - vA - ktCross(wA, m_rA);
        float Cdot2 = wB - wA;
        ktVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        ktVec3 impulse = -ktMul(m_mass, Cdot);
        // No clamping: a weld may push, pull and twist either way.
        m_impulse += impulse;

        ktVec2 P(impulse.x, impulse.y);

        vA -= mA * P;
        wA -= iA * (ktCross(m_rA, P) + impulse.z);

        vB += mB * P;
        wB += iB * (ktCross(m_rB, P) + impulse.z);
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktWeldJoint::SolvePositionConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Each pass moves the bodies, so rotations, arms and K are rebuilt from the current positions
    // instead of using the stored ones.
    ktRotation qA(aA), qB(aB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    float positionError, angularError;

    ktMat33 K = PointMass33(mA, mB, iA, iB, rA, rB);

    if (m_frequencyHz > 0.0f)
    {
        ktVec2 C1 = cB + rB - cA - rA;

        positionError = C1.Length();
        // The spring is meant to let the angle deviate, so that deviation must not hold back
        // convergence.
        angularError = 0.0f;

        ktVec2 P = -K.Solve22(C1);

        cA -= mA * P;
        aA -= iA * ktCross(rA, P);

        cB += mB * P;
        aB += iB * ktCross(rB, P);
    }
    else
    {
        ktVec2 C1 = cB + rB - cA - rA;
        float C2 = aB - aA - m_referenceAngle;

        // Both errors are measured before the correction, so the result describes the pose this
        // pass started from.
        positionError = C1.Length();
        angularError = ktAbs(C2);

        ktVec3 C(C1.x, C1.y, C2);

        ktVec3 impulse = -K.Solve33(C);
        ktVec2 P(impulse.x, impulse.y);

        cA -= mA * P;
        aA -= iA * (ktCross(rA, P) + impulse.z);

        cB += mB * P;
        aB += iB * (ktCross(rB, P) + impulse.z);
    }

    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    return positionError <= kt_linearSlop && angularError <= kt_angularSlop;
}

// ------------------------------------------------------------------------------------------ dump

void ktWeldJoint::Dump()
{
    DumpBegin("ktWeldJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpEnd();
}
