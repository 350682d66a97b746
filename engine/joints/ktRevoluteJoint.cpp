// Sections: definition - queries and setters - solver - lanes - dump.
//
// Point constraint:   C = pB - pA,  Cdot = vB + wB x rB - vA - wA x rA.
// Angle constraint:   C = aB - aA - referenceAngle,  Cdot = wB - wA.
// The point rows and the limit row are solved as one 3x3 block while the limit is active, so that
// the hinge does not drift when it leans on its limit.
#include "ktRevoluteJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"
#include "ktRevoluteJointFour.h"

// ------------------------------------------------------------------------------------ definition

void ktRevoluteJointDef::Initialize(ktBody* bA, ktBody* bB, const ktVec2& anchor)
{
    bodyA = bA;
    bodyB = bB;
    // Both local anchors come from the same world point, so the point error starts at zero in the
    // current pose.
    localAnchorA = bodyA->GetLocalPoint(anchor);
    localAnchorB = bodyB->GetLocalPoint(anchor);
    // Makes the current pose the zero of the joint angle; the limits are measured from it.
    referenceAngle = bodyB->GetAngle() - bodyA->GetAngle();
}

ktRevoluteJoint::ktRevoluteJoint(const ktRevoluteJointDef* def) : ktJoint(def)
{
    m_localAnchorA = def->localAnchorA;
    m_localAnchorB = def->localAnchorB;
    m_referenceAngle = def->referenceAngle;

    // Impulses start at zero because the first warm start and the reaction getters read them
    // before anything has been solved.
    m_impulse.SetZero();
    m_motorImpulse = 0.0f;

    m_lowerAngle = def->lowerAngle;
    m_upperAngle = def->upperAngle;
    m_maxMotorTorque = def->maxMotorTorque;
    m_motorSpeed = def->motorSpeed;
    m_enableLimit = def->enableLimit;
    m_enableMotor = def->enableMotor;
    // InitVelocityConstraints picks the real state each step; until then no limit is engaged.
    m_limitState = e_inactiveLimit;
}

// ------------------------------------------------------------------------- queries and setters

ktVec2 ktRevoluteJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktRevoluteJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

// The x and y parts of m_impulse belong to the point rows, and z to the limit row.
ktVec2 ktRevoluteJoint::GetReactionForce(float inv_dt) const
{
    return inv_dt * ktVec2(m_impulse.x, m_impulse.y);
}

// Covers the limit only; the motor's share is kept in m_motorImpulse and reported by
// GetMotorTorque.
float ktRevoluteJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse.z;
}

float ktRevoluteJoint::GetJointAngle() const
{
    // Angles are subtracted without wrapping, so full turns count: a joint turned twice reads
    // about 12.57 rad, not 0.
    return m_bodyB->GetAngle() - m_bodyA->GetAngle() - m_referenceAngle;
}

float ktRevoluteJoint::GetJointSpeed() const
{
    return m_bodyB->GetAngularVelocity() - m_bodyA->GetAngularVelocity();
}

void ktRevoluteJoint::EnableLimit(bool flag)
{
    // An unchanged flag neither wakes the bodies nor discards the accumulated limit impulse.
    if (flag != m_enableLimit)
    {
        WakeBodies();
        m_enableLimit = flag;
        // The old limit impulse must go, or the next warm start would apply a torque that belonged
        // to the previous setting.
        m_impulse.z = 0.0f;
    }
}

void ktRevoluteJoint::SetLimits(float lower, float upper)
{
    if (lower != m_lowerAngle || upper != m_upperAngle)
    {
        WakeBodies();
        // The impulse was built up against the old bounds and is no guide for the new ones.
        m_impulse.z = 0.0f;
        m_lowerAngle = lower;
        m_upperAngle = upper;
    }
}

void ktRevoluteJoint::EnableMotor(bool flag)
{
    WakeBodies();
    // No impulse is cleared here; InitVelocityConstraints zeroes m_motorImpulse when it finds the
    // motor off.
    m_enableMotor = flag;
}

void ktRevoluteJoint::SetMotorSpeed(float speed)
{
    WakeBodies();
    m_motorSpeed = speed;
}

void ktRevoluteJoint::SetMaxMotorTorque(float torque)
{
    WakeBodies();
    m_maxMotorTorque = torque;
}

// ---------------------------------------------------------------------------------------- solver

void ktRevoluteJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyA, &m_indexA, &m_localCenterA, &m_invMassA, &m_invIA);
    CaptureBody(m_bodyB, &m_indexB, &m_localCenterB, &m_invMassB, &m_invIB);

    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    const ktRotation& qA = StartRotation(m_bodyA);
    const ktRotation& qB = StartRotation(m_bodyB);

    m_rA = ktMul(qA, m_localAnchorA - m_localCenterA);
    m_rB = ktMul(qB, m_localAnchorB - m_localCenterB);

    // Zero inverse inertia on both sides means neither body can turn, so the motor and limit rows
    // have nothing to act on.
    bool fixedRotation = (iA + iB == 0.0f);

    // The full 3x3 matrix is built whatever the limit state; Solve22 uses its upper-left block
    // when only the point rows act.
    m_mass = PointMass33(mA, mB, iA, iB, m_rA, m_rB);

    // Inverse of the summed inverse inertias, shared by the motor row and the limit correction in
    // SolvePositionConstraints. It stays 0 when neither body can turn.
    m_motorMass = iA + iB;
    if (m_motorMass > 0.0f)
    {
        m_motorMass = 1.0f / m_motorMass;
    }

    if (m_enableMotor == false || fixedRotation)
    {
        m_motorImpulse = 0.0f;
    }

    if (m_enableLimit && fixedRotation == false)
    {
        float jointAngle = aB - aA - m_referenceAngle;
        // Bounds this close are treated as one fixed angle, so the limit may push both ways.
        // Tested first, since such a narrow range would otherwise flip between the lower and upper
        // states.
        if (ktAbs(m_upperAngle - m_lowerAngle) < 2.0f * kt_angularSlop)
        {
            m_limitState = e_equalLimits;
        }
        else if (jointAngle <= m_lowerAngle)
        {
            // A lower-limit impulse is never negative and an upper-limit one never positive, so an
            // impulse from another state is dropped. If the state is unchanged it is kept for warm
            // starting.
            if (m_limitState != e_atLowerLimit)
            {
                m_impulse.z = 0.0f;
            }
            m_limitState = e_atLowerLimit;
        }
        else if (jointAngle >= m_upperAngle)
        {
            if (m_limitState != e_atUpperLimit)
            {
                m_impulse.z = 0.0f;
            }
            m_limitState = e_atUpperLimit;
        }
        else
        {
            m_limitState = e_inactiveLimit;
            // Strictly between the bounds the limit exerts nothing, so no impulse may carry over
            // to the next contact with it.
            m_impulse.z = 0.0f;
        }
    }
    else
    {
        m_limitState = e_inactiveLimit;
    }

    if (data.step.warmStarting)
    {
        // Must follow the limit selection above, which may have cleared the z part; otherwise a
        // stale limit impulse would be applied to the bodies.
        m_impulse *= data.step.dtRatio;
        m_motorImpulse *= data.step.dtRatio;

        ktVec2 P(m_impulse.x, m_impulse.y);

        vA -= mA * P;
        // Body A receives the opposite of what B receives, both for the point impulse and for the
        // motor and limit torques.
        wA -= iA * (ktCross(m_rA, P) + m_motorImpulse + m_impulse.z);

        vB += mB * P;
        wB += iB * (ktCross(m_rB, P) + m_motorImpulse + m_impulse.z);
    }
    else
    {
        m_impulse.SetZero();
        m_motorImpulse = 0.0f;
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

void ktRevoluteJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    // The motor goes first: the point and limit rows, solved after it, take precedence.
    if (MotorActs())
    {
        float Cdot = wB - wA - m_motorSpeed;
        float impulse = -m_motorMass * Cdot;
        float oldImpulse = m_motorImpulse;
        // Torque limit turned into an impulse limit for the whole step.
        float maxImpulse = data.step.dt * m_maxMotorTorque;
        // The clamp applies to the running total, not to the increment, so several iterations
        // together cannot exceed the motor's torque. With a maximum of 1, a total of 0.9 and a new
        // impulse of 0.3, the total becomes 1 and only 0.1 is applied.
        m_motorImpulse = ktClamp(oldImpulse + impulse, -maxImpulse, maxImpulse);
        impulse = m_motorImpulse - oldImpulse;

        wA -= iA * impulse;
        wB += iB * impulse;
    }

    if (LimitActs())
    {
        ktVec2 Cdot1 = vB + ktCross(wB, m_rB) - vA - ktCross(wA, m_rA);
        // The limit row drives the relative angular speed to zero, without regard to the motor
        // speed.
        float Cdot2 = wB - wA;
        ktVec3 Cdot(Cdot1.x, Cdot1.y, Cdot2);

        ktVec3 impulse = -m_mass.Solve33(Cdot);

        if (m_limitState == e_equalLimits)
        {
            // Equal limits act as an equality, so the impulse may take either sign.
            m_impulse += impulse;
        }
        else
        {
            // A one-sided limit may only push away from its bound. When the accumulated limit
            // impulse would change sign it is removed and the point rows are solved without it.
            float newImpulse = m_impulse.z + impulse.z;
            bool crossesSign =
                m_limitState == e_atLowerLimit ? newImpulse < 0.0f : newImpulse > 0.0f;
            if (crossesSign)
            {
                // Removing the limit impulse changes the point velocity through the third column
                // of K; this term allows for it, so the reduced solve still brings the point
                // velocity to zero.
                ktVec2 rhs = -Cdot1 + m_impulse.z * ktVec2(m_mass.col3.x, m_mass.col3.y);
                ktVec2 reduced = m_mass.Solve22(rhs);
                impulse.x = reduced.x;
                impulse.y = reduced.y;
                // Takes back exactly what has accumulated. At the lower limit, a total of 0.5 and
                // a solved -0.8 would give -0.3, so -0.5 is applied instead and the total ends at
                // 0.
                impulse.z = -m_impulse.z;
                m_impulse.x += reduced.x;
                m_impulse.y += reduced.y;
                m_impulse.z = 0.0f;
            }
            else
            {
                m_impulse += impulse;
            }
        }

        // From here on impulse holds the increment for this iteration, not the accumulated total,
        // in whichever branch it was set.
        ktVec2 P(impulse.x, impulse.y);

        vA -= mA * P;
        wA -= iA * (ktCross(m_rA, P) + impulse.z);

        vB += mB * P;
        wB += iB * (ktCross(m_rB, P) + impulse.z);
    }
    else
    {
        // Without the limit, only the velocity difference at the shared point has to vanish, and
        // m_impulse.z is left untouched.
        ktVec2 Cdot = vB + ktCross(wB, m_rB) - vA - ktCross(wA, m_rA);
        ktVec2 impulse = m_mass.Solve22(-Cdot);

        m_impulse.x += impulse.x;
        m_impulse.y += impulse.y;

        vA -= mA * impulse;
        wA -= iA * ktCross(m_rA, impulse);

        vB += mB * impulse;
        wB += iB * ktCross(m_rB, impulse);
    }

    StoreBodies(data.velocities, m_indexA, m_indexB, {vA, wA}, {vB, wB});
}

bool ktRevoluteJoint::SolvePositionConstraints(const ktSolverData& data)
{
    auto [mA, mB, iA, iB, cA, aA, vA, wA, cB, aB, vB, wB] =
        LoadBodies(data, m_indexA, m_indexB, m_invMassA, m_invMassB, m_invIA, m_invIB);

    float angularError = 0.0f;
    float positionError = 0.0f;

    bool fixedRotation = (iA + iB == 0.0f);

    // The angle first, so that the point correction below sees the corrected rotations.
    if (m_enableLimit && m_limitState != e_inactiveLimit && fixedRotation == false)
    {
        float angle = aB - aA - m_referenceAngle;
        float limitImpulse = 0.0f;

        if (m_limitState == e_equalLimits)
        {
            float C =
                ktClamp(angle - m_lowerAngle, -kt_maxAngularCorrection, kt_maxAngularCorrection);
            // Dividing by the summed inverse inertias makes the relative angle change by exactly
            // -C, shared between the bodies in proportion to their inverse inertias.
            limitImpulse = -m_motorMass * C;
            angularError = ktAbs(C);
        }
        else if (m_limitState == e_atLowerLimit)
        {
            float C = angle - m_lowerAngle;
            // Positive only when the angle is below the bound; if the angle has moved back inside,
            // the error is negative and passes the final test.
            angularError = -C;

            // Aim a slop inside the limit so that it does not chatter in and out.
            C = ktClamp(C + kt_angularSlop, -kt_maxAngularCorrection, 0.0f);
            limitImpulse = -m_motorMass * C;
        }
        else if (m_limitState == e_atUpperLimit)
        {
            float C = angle - m_upperAngle;
            angularError = C;

            // Overshoot up to one slop is left alone and a larger one is reduced towards it, by at
            // most kt_maxAngularCorrection per call. The clamp at 0 keeps the upper limit from
            // pulling the joint towards itself.
            C = ktClamp(C - kt_angularSlop, 0.0f, kt_maxAngularCorrection);
            limitImpulse = -m_motorMass * C;
        }

        aA -= iA * limitImpulse;
        aB += iB * limitImpulse;
    }

    {
        ktRotation qA(aA), qB(aB);
        ktVec2 rA = ktMul(qA, m_localAnchorA - m_localCenterA);
        ktVec2 rB = ktMul(qB, m_localAnchorB - m_localCenterB);

        ktVec2 C = cB + rB - cA - rA;
        positionError = C.Length();

        // K is rebuilt from the arms just computed, because m_mass belongs to the rotations used
        // for the velocity iterations.
        ktMat22 K = PointMass22(mA, mB, iA, iB, rA, rB);
        ktVec2 impulse = -ktMul(K.GetInverse(), C);

        cA -= mA * impulse;
        aA -= iA * ktCross(rA, impulse);

        cB += mB * impulse;
        aB += iB * ktCross(rB, impulse);
    }

    StoreBodies(data.positions, m_indexA, m_indexB, {cA, aA}, {cB, aB});

    // Both errors were measured before their corrections, so true means the joint was already
    // within tolerance on entry.
    return positionError <= kt_linearSlop && angularError <= kt_angularSlop;
}

// ----------------------------------------------------------------------------------------- lanes

template <class Four> void ktRevoluteJoint::LoadBodyLane(Four* four, int lane) const
{
    // These are the values captured by InitVelocityConstraints, so lanes may only be loaded after
    // it has run in the same step.
    four->mA[lane] = m_invMassA;
    four->mB[lane] = m_invMassB;
    four->iA[lane] = m_invIA;
    four->iB[lane] = m_invIB;
    four->indexA[lane] = m_indexA;
    four->indexB[lane] = m_indexB;
}

void ktRevoluteJoint::LoadLane(ktRevoluteJointFour* four, int lane) const
{
    LoadBodyLane(four, lane);
    four->rAx[lane] = m_rA.x;
    four->rAy[lane] = m_rA.y;
    four->rBx[lane] = m_rB.x;
    four->rBy[lane] = m_rB.y;
    // The determinant and its inverse as ktMat33::Solve22 forms them in every iteration.
    float a11 = m_mass.col1.x, a12 = m_mass.col2.x, a21 = m_mass.col1.y, a22 = m_mass.col2.y;
    float det = a11 * a22 - a12 * a21;
    // A singular matrix keeps 0 as its inverse determinant, which yields a zero impulse rather
    // than a division by zero.
    if (det != 0.0f)
    {
        det = 1.0f / det;
    }
    four->k11[lane] = a11;
    four->k12[lane] = a12;
    four->k21[lane] = a21;
    four->k22[lane] = a22;
    four->invDet[lane] = det;
    // The lane continues from the warm-started impulse, so its result is a total that StoreLane
    // can assign directly.
    four->impulseX[lane] = m_impulse.x;
    four->impulseY[lane] = m_impulse.y;
}

void ktRevoluteJoint::LoadPositionLane(ktRevoluteJointPositionFour* four, int lane) const
{
    LoadBodyLane(four, lane);
    // Anchors relative to the centres of mass, still unrotated, because the rotations change with
    // each position iteration.
    ktVec2 lA = m_localAnchorA - m_localCenterA;
    ktVec2 lB = m_localAnchorB - m_localCenterB;
    four->lAx[lane] = lA.x;
    four->lAy[lane] = lA.y;
    four->lBx[lane] = lB.x;
    four->lBy[lane] = lB.y;
}

void ktRevoluteJoint::StoreLane(const ktRevoluteJointFour& four, int lane)
{
    // Assigned rather than added, since the lane began with this joint's own total. The z part and
    // the motor impulse stay as they were, as point-only joints do not solve those rows.
    m_impulse.x = four.impulseX[lane];
    m_impulse.y = four.impulseY[lane];
}

// ------------------------------------------------------------------------------------------ dump

void ktRevoluteJoint::Dump()
{
    // Writes the definition's settings only; accumulated impulses and the limit state are left
    // out, so a joint rebuilt from the dump starts without warm-start data.
    DumpBegin("ktRevoluteJointDef");
    DumpVec2("localAnchorA", m_localAnchorA);
    DumpVec2("localAnchorB", m_localAnchorB);
    DumpFloat("referenceAngle", m_referenceAngle);
    DumpBool("enableLimit", m_enableLimit);
    DumpFloat("lowerAngle", m_lowerAngle);
    DumpFloat("upperAngle", m_upperAngle);
    DumpBool("enableMotor", m_enableMotor);
    DumpFloat("motorSpeed", m_motorSpeed);
    DumpFloat("maxMotorTorque", m_maxMotorTorque);
    DumpEnd();
}
