// Sections: definition - queries and setters - solver - dump.
//
// With d = pB - pA, the world axis u and its perpendicular v (both fixed in body A):
//   perpendicular row  C = dot(v, d),  Cdot = dot(v, vB - vA) + s2 wB - s1 wA,
//                      s1 = cross(d + rA, v), s2 = cross(rB, v);
//   angular row        C = aB - aA - referenceAngle,  Cdot = wB - wA;
//   axial row (motor and limit)  Cdot = dot(u, vB - vA) + a2 wB - a1 wA,
//                      a1 = cross(d + rA, u), a2 = cross(rB, u).
// Using d + rA for body A's lever makes the rows exact for a moving axis.
#include "ktPrismaticJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"

namespace
{

// The perpendicular, angular and axial rows' matrix. Bodies without rotational inertia would make
// the angular diagonal 0; 1 keeps the system solvable and the row then applies no rotation.
ktMat33 ktPrismaticK(float mA, float mB, float iA, float iB, float s1, float s2, float a1, float a2)
{
    // Here mA, mB, iA and iB are inverse masses and inertias. The matrix is symmetric, with rows
    // in the order perpendicular, angular, axial; k13 has no mA + mB term because the two
    // directions are at right angles.
    float k11 = mA + mB + iA * (s1 * s1) + iB * (s2 * s2);
    float k12 = iA * s1 + iB * s2;
    float k13 = iA * s1 * a1 + iB * s2 * a2;
    float k22 = iA + iB;
    if (k22 == 0.0f)
    {
        k22 = 1.0f;
    }
    float k23 = iA * a1 + iB * a2;
    float k33 = mA + mB + iA * (a1 * a1) + iB * (a2 * a2);

    return ktMat33(ktVec3(k11, k12, k13), ktVec3(k12, k22, k23), ktVec3(k13, k23, k33));
}

} // namespace

// ------------------------------------------------------------------------------------ definition

void ktPrismaticJointDef::Initialize(ktBody* bA, ktBody* bB, const ktVec2& anchor,
                                     const ktVec2& axis)
{
    bodyA = bA;
    bodyB = bB;
    // Both local anchors come from the same world point, so the joint translation is 0 in the pose
    // given here, and the limits count from that pose.
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    localAxisA = bodyA->GetLocalVector(axis);
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

ktPrismaticJoint::ktPrismaticJoint(const ktPrismaticJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_localXAxisA = def->localAxisA;
    // The translation, speed and limits are projections on this axis, so it must have unit length
    // to give them in world units; an axis (2, 0) becomes (1, 0).
    m_localXAxisA.Normalize();
    // A quarter turn of the axis, so (1, 0) gives (0, 1). It inherits the unit length, hence the
    // normalising has to come first.
    m_localYAxisA = ktCross(1.0f, m_localXAxisA);
    m_referenceAngle = def->referenceAngle;

    m_impulse.SetZero();
    m_motorMass = 0.0f;
    m_motorImpulse = 0.0f;

    m_lowerTranslation = def->lowerTranslation;
    m_upperTranslation = def->upperTranslation;
    m_maxMotorForce = def->maxMotorForce;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    m_limitState = e_inactiveLimit;

    // Both are set in world space by InitVelocityConstraints; until then GetReactionForce yields
    // zero.
    m_axis.SetZero();
    m_perp.SetZero();
}

// ------------------------------------------------------------------------- queries and setters

ktVec2 ktPrismaticJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktPrismaticJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktPrismaticJoint::GetReactionForce(float inv_dt) const
{
    // Motor and limit act along the same axis, so their impulses add up. The directions are those
    // of the last InitVelocityConstraints, matching the impulses, not the bodies' present
    // rotation.
    return inv_dt * (m_impulse.x * m_perp + (m_motorImpulse + m_impulse.z) * m_axis);
}

float ktPrismaticJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.y;
}

float ktPrismaticJoint::GetJointTranslation() const
{
    ktVec2 pA = m_bodyA->GetWorldPoint(m_localAnchorA);
    ktVec2 pB = m_bodyB->GetWorldPoint(m_localAnchorB);
    ktVec2 axis = m_bodyA->GetWorldVector(m_localXAxisA);
    // Signed: positive when B's anchor lies ahead of A's along the axis. Any offset across the
    // axis drops out of the projection.
    return ktDot(pB - pA, axis);
}

float ktPrismaticJoint::GetJointSpeed() const
{
    const ktBody* bA = m_bodyA;
    const ktBody* bB = m_bodyB;

    ktVec2 rA = ktMul(bA->GetTransform().q, m_localAnchorA - bA->GetLocalCenter());
    ktVec2 rB = ktMul(bB->GetTransform().q, m_localAnchorB - bB->GetLocalCenter());
    ktVec2 p1 = bA->GetWorldCenter() + rA;
    ktVec2 p2 = bB->GetWorldCenter() + rB;
    ktVec2 d = p2 - p1;
    ktVec2 axis = ktMul(bA->GetTransform().q, m_localXAxisA);

    ktVec2 vA = bA->GetLinearVelocity();
    ktVec2 vB = bB->GetLinearVelocity();
    float wA = bA->GetAngularVelocity();
    float wB = bB->GetAngularVelocity();

    // The time derivative of dot(d, axis). The first term is the axis turning with body A, the
    // second the anchors' relative velocity along it; with wA = 0 only the second depends on the
    // motion.
    return ktDot(d, ktCross(wA, axis)) + ktDot(axis, vB + ktCross(wB, rB) - vA - ktCross(wA, rA));
}

void ktPrismaticJoint::EnableLimit(bool flag)
{
    if (flag != m_enableLimit)
    {
        WakeBodies();
        m_enableLimit = flag;
        // The old limit impulse belongs to the former setting and must not be warm started into
        // the new one.
        m_impulse.z = 0.0f;
    }
}

void ktPrismaticJoint::SetLimits(float lower, float upper)
{
    // Setting the same limits again leaves the bodies asleep and keeps the impulse for warm
    // starting.
    if (lower != m_lowerTranslation || upper != m_upperTranslation)
    {
        WakeBodies();
        m_lowerTranslation = lower;
        m_upperTranslation = upper;
        m_impulse.z = 0.0f;
    }
}

void ktPrismaticJoint::EnableMotor(bool flag)
{
    WakeBodies();
    m_enableMotor = flag;
}

void ktPrismaticJoint::SetMotorSpeed(float speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void ktPrismaticJoint::SetMaxMotorForce(float force)
{
    WakeBodies();
    m_maxMotorForce = force;
}

// ---------------------------------------------------------------------------------------- solver

void ktPrismaticJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    ktVec2 d = (cB - cA) + rB - rA;

    m_axis = ktMul(qA, m_localXAxisA);
    // The levers a1, a2, s1 and s2 stay fixed through the velocity iterations of the step; the
    // position solver computes its own from the moved bodies.
    m_a1 = ktCross(d + rA, m_axis);
    m_a2 = ktCross(rB, m_axis);

    m_motorMass = mA + mB + iA * (m_a1 * m_a1) + iB * (m_a2 * m_a2);
    // Inverts the axial row's inverse mass: with mA = iA = 0, mB = 0.5 and a2 = 0 it becomes 2.
    // When nothing can move it stays 0, which avoids a division by zero and makes the motor
    // impulse 0.
    if (m_motorMass > 0.0f)
    {
        m_motorMass = 1.0f / m_motorMass;
    }

    m_perp = ktMul(qA, m_localYAxisA);
    m_s1 = ktCross(d + rA, m_perp);
    m_s2 = ktCross(rB, m_perp);

    // Needed even without a limit, as the upper two rows are always solved from it.
    m_K = ktPrismaticK(mA, mB, iA, iB, m_s1, m_s2, m_a1, m_a2);

    if (m_enableLimit)
    {
        float jointTranslation = ktDot(m_axis, d);
        // Limits this close together count as one fixed position. The limit impulse is then kept
        // and may have either sign.
        if (ktAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * kt_linearSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointTranslation <= m_lowerTranslation)
        {
            // The impulse is cleared only on entering the state. While the joint rests on the
            // limit it carries over to warm start the next step; one left from the upper limit
            // would have the wrong sign here.
            if (m_limitState != e_atLowerLimit)
            {
                m_limitState = e_atLowerLimit;
                m_impulse.z = 0.0f;
            }
        }
        else if (jointTranslation >= m_upperTranslation)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_limitState = e_atUpperLimit;
                m_impulse.z = 0.0f;
            }
        }
        else
        {
            m_limitState = e_inactiveLimit;
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
        m_impulse.z = 0.0f;
    }

    if (m_enableMotor == false)
    {
        // Cleared before warm starting, which would otherwise apply the last motor push once more.
        m_motorImpulse = 0.0f;
    }

    if (data.step.warmStarting)
    {
        // An impulse is force times step length, so it is rescaled when the step changes: with
        // dtRatio 0.5 an impulse of 4 becomes 2.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        float axial = m_motorImpulse + m_impulse.z;
        ktVec2 P = m_impulse.x * m_perp + axial * m_axis;
        // LA and LB gather each row's impulse times its lever; the angular row has lever 1 on both
        // bodies. The same mapping turns impulses into motion in both solvers below.
        float LA = m_impulse.x * m_s1 + m_impulse.y + axial * m_a1;
        float LB = m_impulse.x * m_s2 + m_impulse.y + axial * m_a2;

        vA -= mA * P;
        wA -= iA * LA;

        vB += mB * P;
        wB += iB * LB;
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktPrismaticJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Equal limits leave no travel for a motor to drive, so it is skipped. Otherwise it runs
    // before the other rows, which then see the velocities it produced.
    if (m_enableMotor && m_limitState != e_equalLimits)
    {
        float Cdot = ktDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        float impulse = m_motorMass * (m_motorSpeed - Cdot);
        float oldImpulse = m_motorImpulse;
        float maxImpulse = data.step.dt * m_maxMotorForce;
        // The accumulated impulse is clamped, not the increment, so the force cap holds over the
        // whole step. With a cap of 5, an old value of 4 and an increment of 3, the total becomes
        // 5 and only 1 is applied.
        m_motorImpulse = ktClamp(oldImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        ktVec2 P = impulse * m_axis;
        vA -= mA * P;
        wA -= iA * impulse * m_a1;

        vB += mB * P;
        wB += iB * impulse * m_a2;
    }

    ktVec2 Cdot1(ktDot(m_perp, vB - vA) + m_s2 * wB - m_s1 * wA, wB - wA);

    ktVec3 df;
    if (m_enableLimit && m_limitState != e_inactiveLimit)
    {
        float Cdot2 = ktDot(m_axis, vB - vA) + m_a2 * wB - m_a1 * wA;
        ktVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        ktVec3 f1 = m_impulse;
        // Solves all three rows together first, so that the limit takes account of its coupling
        // with the perpendicular and angular rows.
        m_impulse += m_K.Solve33(-Cdot);

        if (m_limitState == e_atLowerLimit)
        {
            // A lower limit may only push B forward along the axis, an upper one only back. With
            // equal limits neither clamp applies, so the row holds both ways.
            m_impulse.z = ktMax(m_impulse.z, 0.0f);
        }
        else if (m_limitState == e_atUpperLimit)
        {
            m_impulse.z = ktMin(m_impulse.z, 0.0f);
        }

        // Re-solve the first two rows with the clamped limit impulse:
        // K(1:2, 1:2) f2(1:2) = -Cdot1 - K(1:2, 3) (f2.z - f1.z) + K(1:2, 1:2) f1(1:2).
        ktVec2 b = -Cdot1 - (m_impulse.z - f1.z) * ktVec2(m_K.col3.x, m_K.col3.y);
        // If the clamp changed nothing, this gives the same x and y as the full solve; otherwise
        // they adapt to the limit impulse really used.
        ktVec2 f2r = m_K.Solve22(b) + ktVec2(f1.x, f1.y);
        m_impulse.x = f2r.x;
        m_impulse.y = f2r.y;

        // The bodies already carry f1, so only the difference may be applied.
        df = m_impulse - f1;
    }
    else
    {
        // m_impulse.z needs no care here: InitVelocityConstraints has zeroed it whenever the limit
        // is inactive.
        ktVec2 df2 = m_K.Solve22(-Cdot1);
        m_impulse.x += df2.x;
        m_impulse.y += df2.y;
        df.Set(df2.x, df2.y, 0.0f);
    }

    ktVec2 P = df.x * m_perp + df.z * m_axis;
    float LA = df.x * m_s1 + df.y + df.z * m_a1;
    float LB = df.x * m_s2 + df.y + df.z * m_a2;

    vA -= mA * P;
    wA -= iA * LA;

    vB += mB * P;
    wB += iB * LB;

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktPrismaticJoint::SolvePositionConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // Rotations are rebuilt from the current angles, because every position correction, by this
    // joint or another, may have turned the bodies since the step began.
    ktRotation qA(aA), qB(aB);

    ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);
    ktVec2 d = cB + rB - cA - rA;

    ktVec2 axis = ktMul(qA, m_localXAxisA);
    float a1 = ktCross(d + rA, axis);
    float a2 = ktCross(rB, axis);
    ktVec2 perp = ktMul(qA, m_localYAxisA);

    float s1 = ktCross(d + rA, perp);
    float s2 = ktCross(rB, perp);

    // The perpendicular offset in x and the angle error in y, in the order of the matrix's first
    // two rows.
    ktVec2 C1(ktDot(perp, d), aB - aA - m_referenceAngle);

    float linearError = ktAbs(C1.x);
    float angularError = ktAbs(C1.y);

    bool active = false;
    float C2 = 0.0f;
    if (m_enableLimit)
    {
        float translation = ktDot(axis, d);
        if (ktAbs(m_upperTranslation - m_lowerTranslation) < 2.0f * kt_linearSlop)
        {
            // Only the correction is capped. The error below is taken uncapped, so a large
            // violation is worked off over several iterations and still reported as unsolved.
            C2 = ktClamp(translation - m_lowerTranslation, -kt_maxLinearCorrection,
                         kt_maxLinearCorrection);
            linearError = ktMax(linearError, ktAbs(translation - m_lowerTranslation));
            active = true;
        }
        else if (translation <= m_lowerTranslation)
        {
            // Stop a slop short of the limit so that it does not chatter in and out.
            C2 = ktClamp(translation - m_lowerTranslation + kt_linearSlop, -kt_maxLinearCorrection,
                         0.0f);
            // With a lower limit of 1, a slop of 0.005 and a translation of 0.9, the error is 0.1
            // and C2 is -0.095 unless the cap is tighter. Within a slop of the limit C2 is 0, yet
            // the row stays active.
            linearError = ktMax(linearError, m_lowerTranslation - translation);
            active = true;
        }
        else if (translation >= m_upperTranslation)
        {
            // Mirrors the lower limit: C2 is never negative here, so the correction aims back
            // along the axis.
            C2 = ktClamp(translation - m_upperTranslation - kt_linearSlop, 0.0f,
                         kt_maxLinearCorrection);
            linearError = ktMax(linearError, translation - m_upperTranslation);
            active = true;
        }
    }

    ktMat33 K = ktPrismaticK(mA, mB, iA, iB, s1, s2, a1, a2);

    ktVec3 impulse;
    if (active)
    {
        // Nothing is accumulated between position iterations; each one solves afresh for the error
        // it finds.
        impulse = K.Solve33(-ktVec3(C1.x, C1.y, C2));
    }
    else
    {
        // Without an active limit the axial row is left out, so the joint stays free to slide.
        ktVec2 impulse1 = K.Solve22(-C1);
        impulse.Set(impulse1.x, impulse1.y, 0.0f);
    }

    ktVec2 P = impulse.x * perp + impulse.z * axis;
    float LA = impulse.x * s1 + impulse.y + impulse.z * a1;
    float LB = impulse.x * s2 + impulse.y + impulse.z * a2;

    cA -= mA * P;
    aA -= iA * LA;
    cB += mB * P;
    aB += iB * LB;

    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    // Judges the errors measured before this correction, so a joint repaired just now still
    // returns false and is confirmed by a later call. Limit violations count through linearError.
    return linearError <= kt_linearSlop && angularError <= kt_angularSlop;
}

// ------------------------------------------------------------------------------------------ dump

void ktPrismaticJoint::Dump()
{
    DumpBegin("ktPrismaticJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    // Writes the normalised axis, not the length the definition gave; the constructor would
    // normalise it anyway.
    DumpVec2("localAxisA", m_localXAxisA);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerTranslation", m_lowerTranslation);
    DumpFloat("upperTranslation", m_upperTranslation);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorForce", m_maxMotorForce);
    DumpEnd();
}
