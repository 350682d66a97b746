// A wheel on a suspension: body B's anchor stays on a line through body A's anchor along an axis
// fixed in body A, a damped spring along that axis is the suspension, body B rotates freely and
// an optional motor drives the relative rotation.
#ifndef KT_WHEEL_JOINT_H
#define KT_WHEEL_JOINT_H

#include "ktJoint.h"

struct ktWheelJointDef : public ktJointDef
{
    ktWheelJointDef()
    {
        type = e_wheelJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        localAxisA.Set(1.0f, 0.0f);
        enableMotor = false;
        maxMotorTorque = 0.0f;
        motorSpeed = 0.0f;
        frequencyHz = 2.0f;
        dampingRatio = 0.7f;
    }

    /// Sets the bodies, the anchors from one world point and the axis from a world direction.
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& anchor, const ktVec2& axis);

    ktVec2 localAnchorA;
    ktVec2 localAnchorB;
    /// Suspension axis in body A's coordinates; used as given, not normalised.
    ktVec2 localAxisA;
    bool enableMotor;
    /// Largest motor torque, N*m.
    float maxMotorTorque;
    /// Target relative angular speed, rad/s.
    float motorSpeed;
    /// Suspension frequency, Hz; 0 disables the spring.
    float frequencyHz;
    float dampingRatio;
};

class ktWheelJoint : public ktJoint
{
public:
    ktVec2 GetAnchorA() const override;
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    const ktVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const ktVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    const ktVec2& GetLocalAxisA() const { return m_localXAxisA; }

    float GetJointTranslation() const;
    float GetJointSpeed() const;

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMaxMotorTorque(float torque);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }

    // Spring changes take effect at the next step and do not wake the bodies.
    void SetSpringFrequency(float hz) { m_frequencyHz = hz; }
    float GetSpringFrequency() const { return m_frequencyHz; }
    void SetSpringDampingRatio(float ratio) { m_dampingRatio = ratio; }
    float GetSpringDampingRatio() const { return m_dampingRatio; }

    explicit ktWheelJoint(const ktWheelJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    float m_frequencyHz;
    float m_dampingRatio;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    ktVec2 m_localXAxisA;
    ktVec2 m_localYAxisA;

    float m_impulse;
    float m_motorImpulse;
    float m_springImpulse;

    float m_maxMotorTorque;
    float m_motorSpeed;
    bool m_enableMotor;

    // Solver data, valid inside a step only.
    int m_indexA;
    int m_indexB;
    ktVec2 m_localCenterA;
    ktVec2 m_localCenterB;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;

    ktVec2 m_ax, m_ay;
    float m_sAx, m_sBx;
    float m_sAy, m_sBy;

    float m_mass;
    float m_motorMass;
    float m_springMass;

    float m_bias;
    float m_gamma;
};

#endif
