// Sections: helpers - construction and queries - solver - dump.
//
// Gear row: C = coordinate1 + ratio * coordinate2 - constant. A revolute joint's coordinate is its
// angle, Cdot = wA - wC; a prismatic joint's is its translation along the axis fixed in its body
// A, Cdot = dot(u, vA - vC) + cross(rA, u) wA - cross(rC, u) wC (the same for joint 2 with B, D,
// scaled by the ratio). Bodies A, B are the coupled joints' bodies B; C, D their bodies A.
#include "ktGearJoint.h"

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"
#include "ktPrismaticJoint.h"
#include "ktRevoluteJoint.h"

// --------------------------------------------------------------------------------------- helpers

namespace
{

// One body's pose in the solver arrays.
struct ktGearPose
{
    ktVec2 c;
    float a;
    ktRotation q;
};

ktGearPose ktReadPose(const ktSolverData& data, int index)
{
    ktGearPose pose;
    pose.c = data.positions[index].c;
    pose.a = data.positions[index].a;
    pose.q.Set(pose.a);
    return pose;
}

void ktWritePose(const ktSolverData& data, int index, const ktGearPose& pose)
{
    data.positions[index].c = pose.c;
    data.positions[index].a = pose.a;
}

// One coupled joint's part of the gear row, scaled by s (1 for joint 1, the ratio for joint 2).
// "moving" is the joint's body B, "ground" its body A; the lever arms run from the centres of mass
// to the anchors. Returns that part's contribution to the row's inverse effective mass.
float ktGearSide(bool revolute, float s, const ktRotation& qMoving, const ktRotation& qGround,
                 const ktVec2& armMoving, const ktVec2& armGround, const ktVec2& localAxisGround,
                 float mMoving, float mGround, float iMoving, float iGround, ktVec2* Jv,
                 float* JwMoving, float* JwGround)
{
    if (revolute)
    {
        Jv->SetZero();
        *JwMoving = s;
        *JwGround = s;
        return s * s * (iMoving + iGround);
    }

    ktVec2 u = ktMul(qGround, localAxisGround);
    ktVec2 rGround = ktMul(qGround, armGround);
    ktVec2 rMoving = ktMul(qMoving, armMoving);
    *Jv = s * u;
    *JwGround = s * ktCross(rGround, u);
    *JwMoving = s * ktCross(rMoving, u);
    return s * s * (mGround + mMoving) + iGround * (*JwGround * *JwGround) +
           iMoving * (*JwMoving * *JwMoving);
}

// One coupled joint's coordinate from solver poses: its angle, or its translation along the axis
// measured in the ground body's frame.
float ktGearCoordinate(bool revolute, const ktGearPose& moving, const ktGearPose& ground,
                       const ktVec2& armMoving, const ktVec2& armGround,
                       const ktVec2& localAxisGround, float referenceAngle)
{
    if (revolute)
    {
        return moving.a - ground.a - referenceAngle;
    }

    ktVec2 rMoving = ktMul(moving.q, armMoving);
    ktVec2 pMoving = ktMulT(ground.q, rMoving + (moving.c - ground.c));
    return ktDot(pMoving - armGround, localAxisGround);
}

} // namespace

// ---------------------------------------------------------------------- construction and queries

float ktGearJoint::CaptureJoint(ktJoint* joint, ktBody** bodyMoving, ktBody** bodyGround,
                                ktVec2* localAnchor, ktVec2* localAnchorGround,
                                ktVec2* localAxisGround, float* referenceAngle)
{
    *bodyGround = joint->GetBodyA();
    *bodyMoving = joint->GetBodyB();

    const ktTransform& xfMoving = (*bodyMoving)->GetTransform();
    const ktTransform& xfGround = (*bodyGround)->GetTransform();

    if (joint->GetType() == e_revoluteJoint)
    {
        const ktRevoluteJoint* revolute = static_cast<const ktRevoluteJoint*>(joint);
        *localAnchorGround = revolute->m_localAnchorA;
        *localAnchor = revolute->m_localAnchorB;
        *referenceAngle = revolute->m_referenceAngle;
        localAxisGround->SetZero();

        return (*bodyMoving)->GetAngle() - (*bodyGround)->GetAngle() - *referenceAngle;
    }

    const ktPrismaticJoint* prismatic = static_cast<const ktPrismaticJoint*>(joint);
    *localAnchorGround = prismatic->m_localAnchorA;
    *localAnchor = prismatic->m_localAnchorB;
    *referenceAngle = prismatic->m_referenceAngle;
    *localAxisGround = prismatic->m_localXAxisA;

    ktVec2 pGround = *localAnchorGround;
    ktVec2 pMoving =
        ktMulT(xfGround.q, ktMul(xfMoving.q, *localAnchor) + (xfMoving.p - xfGround.p));
    return ktDot(pMoving - pGround, *localAxisGround);
}

ktGearJoint::ktGearJoint(const ktGearJointDef* def) : ktJoint(def)
{
    m_joint1 = def->joint1;
    m_joint2 = def->joint2;

    m_typeA = m_joint1->GetType();
    m_typeB = m_joint2->GetType();

    float coordinateA = CaptureJoint(m_joint1, &m_bodyA, &m_bodyC, &m_localAnchorA, &m_localAnchorC,
                                     &m_localAxisC, &m_referenceAngleA);
    float coordinateB = CaptureJoint(m_joint2, &m_bodyB, &m_bodyD, &m_localAnchorB, &m_localAnchorD,
                                     &m_localAxisD, &m_referenceAngleB);

    m_ratio = def->ratio;

    m_constant = coordinateA + m_ratio * coordinateB;

    // Zeroed so that the reaction getters read 0, not stale block memory, before the first solve.
    m_impulse = 0.0f;
    m_JvAC.SetZero();
    m_JvBD.SetZero();
    m_JwA = m_JwB = m_JwC = m_JwD = 0.0f;
}

ktVec2 ktGearJoint::GetAnchorA() const
{
    return m_bodyA->GetWorldPoint(m_localAnchorA);
}

ktVec2 ktGearJoint::GetAnchorB() const
{
    return m_bodyB->GetWorldPoint(m_localAnchorB);
}

ktVec2 ktGearJoint::GetReactionForce(float inv_dt) const
{
    return (inv_dt * m_impulse) * m_JvAC;
}

float ktGearJoint::GetReactionTorque(float inv_dt) const
{
    return inv_dt * m_impulse * m_JwA;
}

// ---------------------------------------------------------------------------------------- solver

float ktGearJoint::BuildJacobian(const ktRotation& qA, const ktRotation& qB, const ktRotation& qC,
                                 const ktRotation& qD, Jacobian* J) const
{
    float mass = 0.0f;
    mass += ktGearSide(m_typeA == e_revoluteJoint, 1.0f, qA, qC, m_localAnchorA - m_lcA,
                       m_localAnchorC - m_lcC, m_localAxisC, m_mA, m_mC, m_iA, m_iC, &J->JvAC,
                       &J->JwA, &J->JwC);
    mass += ktGearSide(m_typeB == e_revoluteJoint, m_ratio, qB, qD, m_localAnchorB - m_lcB,
                       m_localAnchorD - m_lcD, m_localAxisD, m_mB, m_mD, m_iB, m_iD, &J->JvBD,
                       &J->JwB, &J->JwD);
    return mass;
}

void ktGearJoint::InitVelocityConstraints(const ktSolverData& data)
{
    CaptureBody(m_bodyA, &m_indexA, &m_lcA, &m_mA, &m_iA);
    CaptureBody(m_bodyB, &m_indexB, &m_lcB, &m_mB, &m_iB);
    CaptureBody(m_bodyC, &m_indexC, &m_lcC, &m_mC, &m_iC);
    CaptureBody(m_bodyD, &m_indexD, &m_lcD, &m_mD, &m_iD);

    ktRotation qA(data.positions[m_indexA].a), qB(data.positions[m_indexB].a);
    ktRotation qC(data.positions[m_indexC].a), qD(data.positions[m_indexD].a);

    Jacobian J;
    float mass = BuildJacobian(qA, qB, qC, qD, &J);
    m_JvAC = J.JvAC;
    m_JvBD = J.JvBD;
    m_JwA = J.JwA;
    m_JwB = J.JwB;
    m_JwC = J.JwC;
    m_JwD = J.JwD;
    m_mass = mass > 0.0f ? 1.0f / mass : 0.0f;

    // Warm starting uses the accumulated impulse as it is, without the step ratio.
    if (data.step.warmStarting)
    {
        ApplyVelocityImpulse(data, m_impulse);
    }
    else
    {
        m_impulse = 0.0f;
    }
}

void ktGearJoint::SolveVelocityConstraints(const ktSolverData& data)
{
    const ktVelocity* velocities = data.velocities;
    // Summed left to right: the linear terms, then each joint's angular pair.
    float Cdot = ktDot(m_JvAC, velocities[m_indexA].v - velocities[m_indexC].v) +
                 ktDot(m_JvBD, velocities[m_indexB].v - velocities[m_indexD].v) +
                 (m_JwA * velocities[m_indexA].w - m_JwC * velocities[m_indexC].w) +
                 (m_JwB * velocities[m_indexB].w - m_JwD * velocities[m_indexD].w);

    float impulse = -m_mass * Cdot;
    m_impulse += impulse;

    ApplyVelocityImpulse(data, impulse);
}

void ktGearJoint::ApplyVelocityImpulse(const ktSolverData& data, float impulse) const
{
    ktVelocity A = data.velocities[m_indexA];
    ktVelocity B = data.velocities[m_indexB];
    ktVelocity C = data.velocities[m_indexC];
    ktVelocity D = data.velocities[m_indexD];

    A.v += (m_mA * impulse) * m_JvAC;
    A.w += m_iA * impulse * m_JwA;
    B.v += (m_mB * impulse) * m_JvBD;
    B.w += m_iB * impulse * m_JwB;
    C.v -= (m_mC * impulse) * m_JvAC;
    C.w -= m_iC * impulse * m_JwC;
    D.v -= (m_mD * impulse) * m_JvBD;
    D.w -= m_iD * impulse * m_JwD;

    data.velocities[m_indexA] = A;
    data.velocities[m_indexB] = B;
    data.velocities[m_indexC] = C;
    data.velocities[m_indexD] = D;
}

bool ktGearJoint::SolvePositionConstraints(const ktSolverData& data)
{
    ktGearPose A = ktReadPose(data, m_indexA);
    ktGearPose B = ktReadPose(data, m_indexB);
    ktGearPose C = ktReadPose(data, m_indexC);
    ktGearPose D = ktReadPose(data, m_indexD);

    // A Jacobian of its own: the members keep the velocity phase's, which the reaction getters
    // pair with the accumulated impulse.
    Jacobian J;
    float mass = BuildJacobian(A.q, B.q, C.q, D.q, &J);

    float coordinateA = ktGearCoordinate(m_typeA == e_revoluteJoint, A, C, m_localAnchorA - m_lcA,
                                         m_localAnchorC - m_lcC, m_localAxisC, m_referenceAngleA);
    float coordinateB = ktGearCoordinate(m_typeB == e_revoluteJoint, B, D, m_localAnchorB - m_lcB,
                                         m_localAnchorD - m_lcD, m_localAxisD, m_referenceAngleB);

    float error = (coordinateA + m_ratio * coordinateB) - m_constant;

    float impulse = mass > 0.0f ? -error / mass : 0.0f;

    A.c += (m_mA * impulse) * J.JvAC;
    A.a += m_iA * impulse * J.JwA;
    B.c += (m_mB * impulse) * J.JvBD;
    B.a += m_iB * impulse * J.JwB;
    C.c -= (m_mC * impulse) * J.JvAC;
    C.a -= m_iC * impulse * J.JwC;
    D.c -= (m_mD * impulse) * J.JvBD;
    D.a -= m_iD * impulse * J.JwD;

    ktWritePose(data, m_indexA, A);
    ktWritePose(data, m_indexB, B);
    ktWritePose(data, m_indexC, C);
    ktWritePose(data, m_indexD, D);

    // The coupled joints decide convergence; the gear never holds the iterations open.
    return true;
}

// ------------------------------------------------------------------------------------------ dump

void ktGearJoint::Dump()
{
    DumpBegin("ktGearJointDef");
    ktLog("  jd.joint1 = joints[%d];\n", m_joint1->m_index);
    ktLog("  jd.joint2 = joints[%d];\n", m_joint2->m_index);
    DumpFloat("ratio", m_ratio);
    DumpEnd();
}
