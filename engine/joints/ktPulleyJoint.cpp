// Sections: definition - queries - solver - dump.
//
// With uA, uB the unit vectors from the ground anchors to the body anchors:
//   C = constant - lengthA - ratio * lengthB,
//   Cdot = -dot(uA, vA + wA x rA) - ratio * dot(uB, vB + wB x rB).
// The idealised rope is an equality: it pushes as well as pulls.
#include "ktPulleyJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

namespace
{

// A segment shorter than this has no reliable direction and constrains nothing.
constexpr float kt_minPulleyLength = 10.0f * kt_linearSlop;

// Normalises a segment vector in place, or zeroes it when the segment is too short.
void ktPulleyDirection(ktVec2* u, float length)
{
    // The strict test keeps zero and near-zero lengths out of the division.
    if (length > kt_minPulleyLength)
    {
        *u *= 1.0f / length;
    }
    else
    {
        // With a zero direction, impulses along this segment vanish and its body is not moved,
        // while the other segment can still act.
        u->SetZero();
    }
}

// The rope row's inverse effective mass.
float ktPulleyInvMass(float mA, float mB, float iA, float iB, float ratio, const ktVec2& rA,
                      const ktVec2& rB, const ktVec2& uA, const ktVec2& uB)
{
    // Lever arm of the rope's pull about the centre of mass; it is zero when the rope's line
    // passes through the centre, and then inertia plays no part.
    float ruA = ktCross(rA, uA);
    float ruB = ktCross(rB, uB);
    float mAeff = mA + iA * ruA * ruA;
    float mBeff = mB + iB * ruB * ruB;
    // The ratio is squared because it scales both B's share of Cdot and the impulse B receives.
    // With inverse masses of 1, no lever arms and ratio 2 this gives 1 + 4 = 5.
    return mAeff + ratio * ratio * mBeff;
}

} // namespace

// ------------------------------------------------------------------------------------ definition

void ktPulleyJointDef::Initialize(ktBody* bA, ktBody* bB, const ktVec2& groundA,
                                  const ktVec2& groundB, const ktVec2& anchorA,
                                  const ktVec2& anchorB, float r)
{
    bodyA = bA;
    bodyB = bB;
    groundAnchorA = groundA;
    groundAnchorB = groundB;
    // The anchors are converted with the bodies' current poses, so place both bodies before
    // calling this.
    localAnchorA = bodyA->GetLocalPoint(anchorA);
    localAnchorB = bodyB->GetLocalPoint(anchorB);
    ktVec2 dA = anchorA - groundA;
    lengthA = dA.Length();
    ktVec2 dB = anchorB - groundB;
    lengthB = dB.Length();
    ratio = r;
}

ktPulleyJoint::ktPulleyJoint(const ktPulleyJointDef* def) : ktJoint(def)
{
    m_groundAnchorA = def->groundAnchorA;
    m_groundAnchorB = def->groundAnchorB;
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;

    // The reference lengths are kept for Dump; the solver works from m_constant alone.
    m_lengthA = def->lengthA;
    m_lengthB = def->lengthB;

    m_ratio = def->ratio;

    // Total rope length to hold. Lengths 3 and 2 with ratio 2 give 7, so when segment A grows to
    // 5, segment B must shrink to 1.
    m_constant = def->lengthA + m_ratio * def->lengthB;

    // Zeroed so that the reaction getters read 0, not stale block memory, before the first solve.
    m_impulse = 0.0f;
    m_uA.SetZero();
    m_uB.SetZero();
}

// ------------------------------------------------------------------------------------- queries

ktVec2 ktPulleyJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktPulleyJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

// Uses the accumulated impulse and the direction of segment B cached by the last
// InitVelocityConstraints, not the current pose.
ktVec2 ktPulleyJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_uB;
}

float ktPulleyJoint::GetReactionTorque(float inv_dt) const
{
    (void)inv_dt;
    // The rope acts only through the anchor points and leaves both rotations free, so there is no
    // separate angular row to report.
    return 0.0f;
}

// Measured afresh from the body's pose, so it can differ from the reference length in m_lengthA.
float ktPulleyJoint::GetLengthA() const
{
    ktVec2 d = m_bodyA->GetWorldPoint(m_localAnchorA) - m_groundAnchorA;
    return d.Length();
}

float ktPulleyJoint::GetLengthB() const
{
    ktVec2 d = m_bodyB->GetWorldPoint(m_localAnchorB) - m_groundAnchorB;
    return d.Length();
}

// ---------------------------------------------------------------------------------------- solver

void ktPulleyJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    // Lever arms and directions are computed once here and stay fixed through the velocity
    // iterations.
    m_rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    m_uA = cA + m_rA - m_groundAnchorA;
    m_uB = cB + m_rB - m_groundAnchorB;

    ktPulleyDirection(&m_uA, m_uA.Length());
    ktPulleyDirection(&m_uB, m_uB.Length());

    float invMass =
        ktPulleyInvMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_ratio, m_rA, m_rB, m_uA, m_uB);
    // Zero when neither body can respond, which turns every later impulse of this row into zero
    // instead of dividing by zero.
    m_mass = invMass > 0.0f ? 1.0f / invMass : 0.0f;

    if (data.step.warmStarting)
    {
        // Last step's impulse is the starting guess; dtRatio rescales it for a changed step
        // length.
        m_impulse *= data.step.dtRatio;

        // The same mapping from row impulse to body impulses as in SolveVelocityConstraints; the
        // two must stay in step, or the accumulated impulse no longer matches what the bodies
        // received.
        ktVec2 PA = -m_impulse * m_uA;
        ktVec2 PB = (-m_ratio * m_impulse) * m_uB;

        vA += m_invMassA * PA;
        wA += m_invIA * ktCross(m_rA, PA);
        vB += m_invMassB * PB;
        wB += m_invIB * ktCross(m_rB, PB);
    }
    else
    {
        m_impulse = 0.0f;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktPulleyJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    ktVec2 vpA = vA + ktCross(wA, m_rA);
    ktVec2 vpB = vB + ktCross(wB, m_rB);

    // Rate of change of C. With both ropes hanging straight down, ratio 2, A falling at 1 m/s and
    // B at rest, Cdot is -1.
    float Cdot = -ktDot(m_uA, vpA) - m_ratio * ktDot(m_uB, vpB);
    // Not clamped, since the rope is an equality. Continuing the example with inverse masses of 1
    // and no lever arms, m_mass is 0.2 and the impulse 0.2: A slows to 0.8 m/s and B rises at 0.4
    // m/s, so Cdot becomes 0.
    float impulse = -m_mass * Cdot;
    m_impulse += impulse;

    ktVec2 PA = -impulse * m_uA;
    ktVec2 PB = -m_ratio * impulse * m_uB;
    vA += m_invMassA * PA;
    wA += m_invIA * ktCross(m_rA, PA);
    vB += m_invMassB * PB;
    wB += m_invIB * ktCross(m_rB, PB);

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktPulleyJoint::SolvePositionConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Each position iteration moves the bodies, so arms, directions and effective mass are rebuilt
    // from the current positions rather than taken from the cached ones.
    ktRotation qA(aA), qB(aB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    ktVec2 uA = cA + rA - m_groundAnchorA;
    ktVec2 uB = cB + rB - m_groundAnchorB;

    float lengthA = uA.Length();
    float lengthB = uB.Length();

    ktPulleyDirection(&uA, lengthA);
    ktPulleyDirection(&uB, lengthB);

    float mass = ktPulleyInvMass(m_invMassA, m_invMassB, m_invIA, m_invIB, m_ratio, rA, rB, uA, uB);
    if (mass > 0.0f)
    {
        mass = 1.0f / mass;
    }

    // Negative when the rope is too long: constant 7, lengths 5.1 and 1 and ratio 2 give -0.1. The
    // impulse is then positive and pulls both bodies towards their ground anchors.
    float C = m_constant - lengthA - m_ratio * lengthB;
    float linearError = ktAbs(C);

    float impulse = -mass * C;

    ktVec2 PA = -impulse * uA;
    ktVec2 PB = -m_ratio * impulse * uB;

    cA += m_invMassA * PA;
    aA += m_invIA * ktCross(rA, PA);
    cB += m_invMassB * PB;
    aB += m_invIB * ktCross(rB, PB);

    // Only positions are written; this correction adds no velocity.
    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    // The error was measured before the correction above, so true means the pose was already
    // within tolerance on entry.
    return linearError < kt_linearSlop;
}

// ------------------------------------------------------------------------------------------ dump

void ktPulleyJoint::Dump()
{
    DumpBegin("ktPulleyJointDef");
    DumpVec2("groundAnchorA", m_groundAnchorA);
    DumpVec2("groundAnchorB", m_groundAnchorB);
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    // The reference lengths are written, not the current ones, because the constructor rebuilds
    // m_constant from them.
    DumpFloat("lengthA", m_lengthA);
    DumpFloat("lengthB", m_lengthB);
    DumpFloat("ratio", m_ratio);
    DumpEnd();
}
