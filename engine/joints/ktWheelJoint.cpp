// Sections: definition - queries and setters - solver - dump.
//
// With d = pB - pA, the world axis ax and its perpendicular ay (both fixed in body A):
//   point-to-line row  C = dot(ay, d),  Cdot = dot(ay, vB - vA) + sBy wB - sAy wA,
//   spring row         C = dot(ax, d),  Cdot = dot(ax, vB - vA) + sBx wB - sAx wA,
//   motor row          Cdot = wB - wA,
// with sA = cross(d + rA, axis) and sB = cross(rB, axis). The spring is a soft constraint; only
// the point-to-line row is position-corrected.
#include "ktWheelJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

// ------------------------------------------------------------------------------------ definition

void ktWheelJointDef::Initialize(ktBody* bA, ktBody* bB, const ktVec2& anchor, const ktVec2& axis)
{
    // Both local anchors come from the same world point, so in the bodies' present poses d is zero
    // and the spring starts at its rest length. The conversions below go through bodyA and bodyB,
    // so neither may be null.
    bodyA = bA;
    bodyB = bB;
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
}

ktWheelJoint::ktWheelJoint(const ktWheelJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // The perpendicular is derived once and inherits the axis's length: (1, 0) gives (0, 1), but
    // (2, 0) gives (0, 2). Any length other than 1 scales the measured offsets and speeds with it.
    m_localYAxisA = ktCross(1.0f, m_localXAxisA);

    m_mass = 0.0f;
    // The accumulated impulses start at zero, so the first warm start applies nothing.
    m_impulse = 0.0f;
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;
    m_springMass = 0.0f;
    m_springImpulse = 0.0f;

    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableMotor = def->enableMotor;

    m_frequencyHz = def->frequencyHz;
    m_dampingRatio = def->dampingRatio;

    m_bias = 0.0f;
    m_gamma = 0.0f;

    m_ax.SetZero();
    m_ay.SetZero();
    // Without a spring the x lever terms are never refreshed but still multiplied by zero, so
    // they must hold numbers, not whatever the block held before.
    m_sAx = 0.0f;
    m_sBx = 0.0f;
    m_sAy = 0.0f;
    m_sBy = 0.0f;
}

// ------------------------------------------------------------------------- queries and setters

ktVec2 ktWheelJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktWheelJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktWheelJoint::GetReactionForce(float inv_dt) const
{
    // An impulse is force times step length, so inv_dt turns it back into a force: 0.5 N*s at 60
    // steps per second is 30 N. The axes date from the last InitVelocityConstraints; before the
    // first one they are zero, and so is the result.
    return inv_dt * (m_impulse * m_ay + m_springImpulse * m_ax);
}

float ktWheelJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_motorImpulse;
}

float ktWheelJoint::GetJointTranslation() const
{
    ktVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    ktVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    // The axis comes from the body's transform and not from m_ax, which is not refreshed while the
    // spring is off.
    ktVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
    return ktDot(pB - pA, axis);
}

float ktWheelJoint::GetJointSpeed() const
{
    return m_bodyB->GetAngularVelocity() - m_bodyA->GetAngularVelocity();
}

void ktWheelJoint::EnableMotor(bool flag)
{
    WakeBodies();
    // Switching off leaves m_motorImpulse alone until the next InitVelocityConstraints clears it,
    // so GetMotorTorque still reports the last step until then.
    m_enableMotor = flag;
}

void ktWheelJoint::SetMotorSpeed(float speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void ktWheelJoint::SetMaxMotorTorque(float torque)
{
    WakeBodies();
    // The velocity solver clamps to plus or minus dt times this value, so a negative torque would
    // put the lower bound above the upper one.
    m_maxMotorTorque = torque;
}

// ---------------------------------------------------------------------------------------- solver

void ktWheelJoint::InitVelocityConstraints(const ktSolverData& data)
{
    // Mass data is captured anew each step, and the position solver later reads these members too,
    // so this method has to run first.
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    ktVec2 d = cB + rB - cA - rA;

    // Point-to-line row.
    {
        m_ay = ktMul(qA, m_localYAxisA);
        // A's lever arm reaches to B's anchor, not to its own, because the axis turns with A. With
        // ay = (0, 1), rA = (1, 0) and d = (0.5, 0), m_sAy is 1.5.
        m_sAy = ktCross(d + rA, m_ay);
        m_sBy = ktCross(rB, m_ay);

        // m_mass first holds the inverse effective mass, then its reciprocal. If neither body can
        // respond it stays zero, and the row's impulse is zero too.
        m_mass = mA + mB + iA * (m_sAy * m_sAy) + iB * (m_sBy * m_sBy);
        if (m_mass > 0.0f)
        {
            m_mass = 1.0f / m_mass;
        }
    }

    // Spring row.
    m_springMass = 0.0f;
    // With these three at zero the spring block of the velocity solver computes a zero impulse, so
    // it needs no test for a disabled spring.
    m_bias = 0.0f;
    m_gamma = 0.0f;
    if (m_frequencyHz > 0.0f)
    {
        m_ax = ktMul(qA, m_localXAxisA);
        m_sAx = ktCross(d + rA, m_ax);
        m_sBx = ktCross(rB, m_ax);

        float invMass = mA + mB + iA * (m_sAx * m_sAx) + iB * (m_sBx * m_sBx);

        if (invMass > 0.0f)
        {
            m_springMass = 1.0f / invMass;

            float C = ktDot(d, m_ax);
            float h = data.step.dt;

            // Example with invMass = 1, 2 Hz, damping ratio 0.7 and h = 1/60: omega is about
            // 12.57, damp 17.6 and k 158. That gives m_gamma of about 2.97, and an offset of 0.1 m
            // gives m_bias of about 0.78 m/s.
            float omega = 2.0f * kt_pi * m_frequencyHz;
            float damp = 2.0f * m_springMass * m_dampingRatio * omega;
            float k = m_springMass * (omega * omega);

            m_gamma = h * (damp + h * k);
            if (m_gamma > 0.0f)
            {
                m_gamma = 1.0f / m_gamma;
            }

            m_bias = C * h * k * m_gamma;

            // Up to here m_springMass was the plain effective mass that damp and k are scaled by.
            // Now the softness joins the denominator: in the example 1 / (1 + 2.97), about 0.25.
            m_springMass = invMass + m_gamma;
            if (m_springMass > 0.0f)
            {
                m_springMass = 1.0f / m_springMass;
            }
        }
    }
    else
    {
        // Dropping the old impulse keeps the warm start from pushing along a stale m_ax.
        m_springImpulse = 0.0f;
    }

    // Motor row.
    if (m_enableMotor)
    {
        m_motorMass = iA + iB;
        if (m_motorMass > 0.0f)
        {
            m_motorMass = 1.0f / m_motorMass;
        }
    }
    else
    {
        m_motorMass = 0.0f;
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // Stored impulses belong to the previous step's length, so they are rescaled when it
        // changes: half the step needs half the impulse for the same force.
        m_impulse *= data.step.dtRatio;
        m_springImpulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        ktVec2 P = m_impulse * m_ay + m_springImpulse * m_ax;
        float LA = m_impulse * m_sAy + m_springImpulse * m_sAx + m_motorImpulse;
        float LB = m_impulse * m_sBy + m_springImpulse * m_sBx + m_motorImpulse;

        vA -= m_invMassA * P;
        wA -= m_invIA * LA;

        vB += m_invMassB * P;
        wB += m_invIB * LB;
    }
    else
    {
        m_impulse = 0.0f;
        m_springImpulse = 0.0f;
        m_motorImpulse = 0.0f;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktWheelJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Spring.
    {
        float Cdot = ktDot(m_ax, vB - vA) + m_sBx * wB - m_sAx * wA;
        // The softness term reads the total impulse so far, not the increment, so m_springImpulse
        // must be updated in each iteration.
        float impulse = -m_springMass * (Cdot + m_bias + m_gamma * m_springImpulse);
        m_springImpulse += impulse;

        ktVec2 P = impulse * m_ax;
        vA -= mA * P;
        wA -= iA * impulse * m_sAx;

        vB += mB * P;
        wB += iB * impulse * m_sBx;
    }

    // Motor.
    {
        float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;

        float oldImpulse = m_motorImpulse;
        // The total is clamped and only the difference applied. With a limit of 1, a total of 0.9
        // and a wanted 0.3, the total becomes 1 and 0.1 is applied, so a later iteration can still
        // take impulse back.
        float maxImpulse = data.step.dt * m_maxMotorTorque;
        m_motorImpulse = ktClamp(m_motorImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    // Point to line, last so that it wins over the soft rows.
    {
        // Cdot is computed from velocities the spring and motor have already changed. The row
        // pushes both ways, so its impulse is not clamped, and it carries no bias: drift is left
        // to the position solver.
        float Cdot = ktDot(m_ay, vB - vA) + m_sBy * wB - m_sAy * wA;
        float impulse = -m_mass * Cdot;
        m_impulse += impulse;

        ktVec2 P = impulse * m_ay;
        vA -= mA * P;
        wA -= iA * impulse * m_sAy;

        vB += mB * P;
        wB += iB * impulse * m_sBy;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktWheelJoint::SolvePositionConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Rotations are rebuilt from the current angles, which integration and earlier position
    // iterations have changed since the velocity rows were set up.
    ktRotation qA(aA), qB(aB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    ktVec2 d = (cB - cA) + rB - rA;

    ktVec2 ay = ktMul(qA, m_localYAxisA);

    float sAy = ktCross(d + rA, ay);
    float sBy = ktCross(rB, ay);

    float C = ktDot(d, ay);

    float k = m_invMassA + m_invMassB + m_invIA * (sAy * sAy) + m_invIB * (sBy * sBy);

    float impulse = k != 0.0f ? -C / k : 0.0f;

    ktVec2 P = impulse * ay;
    cA -= m_invMassA * P;
    aA -= m_invIA * impulse * sAy;
    cB += m_invMassB * P;
    aB += m_invIB * impulse * sBy;

    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    // C was measured before this correction, so a joint that has just been moved into tolerance
    // reports success only on the next call.
    return ktAbs(C) <= kt_linearSlop;
}

// ------------------------------------------------------------------------------------------ dump

void ktWheelJoint::Dump()
{
    DumpBegin("ktWheelJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpVec2("localAxisA", m_localXAxisA);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpFloat("frequencyHz", m_frequencyHz);
    DumpFloat("dampingRatio", m_dampingRatio);
    DumpEnd();
}
