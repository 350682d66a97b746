// Top-down friction: resists the relative linear and angular velocity at an anchor up to a
// maximum force and torque, with no position correction.
#ifndef KT_FRICTION_JOINT_H
#define KT_FRICTION_JOINT_H

#include "ktJoint.h"

struct ktFrictionJointDef : public ktJointDef
{
    ktFrictionJointDef()
    {
        type = e_frictionJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        maxForce = 0.0f;
        maxTorque = 0.0f;
    }

    /// Sets the bodies and both anchors from one world point.
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& anchor);

    ktVec2 localAnchorA;
    ktVec2 localAnchorB;
    /// Largest friction force, N.
    float maxForce;
    /// Largest friction torque, N*m.
    float maxTorque;
};

class ktFrictionJoint : public ktJoint
{
public:
    ktVec2 GetAnchorA() const override;
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    const ktVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const ktVec2& GetLocalAnchorB() const { return m_localAnchorB; }

    void SetMaxForce(float force) { m_maxForce = force; }
    float GetMaxForce() const { return m_maxForce; }
    void SetMaxTorque(float torque) { m_maxTorque = torque; }
    float GetMaxTorque() const { return m_maxTorque; }

    explicit ktFrictionJoint(const ktFrictionJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;

    ktVec2 m_linearImpulse;
    float m_angularImpulse;
    float m_maxForce;
    float m_maxTorque;

    // Solver data, valid inside a step only.
    int m_indexA;
    int m_indexB;
    ktVec2 m_rA;
    ktVec2 m_rB;
    ktVec2 m_localCenterA;
    ktVec2 m_localCenterB;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;
    ktMat22 m_linearMass;
    float m_angularMass;
};

#endif
