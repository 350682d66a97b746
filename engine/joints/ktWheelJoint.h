// A wheel on a suspension: body B's anchor stays on a line through body A's anchor along an axis
// fixed in body A, a damped spring along that axis is the suspension, body B rotates freely and
// an optional motor drives the relative rotation.
#ifndef KT_WHEEL_JOINT_H
#define KT_WHEEL_JOINT_H

#include "ktJoint.h"

/// Definition of a wheel joint: the wheel is body B, the chassis body A.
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

    ktVec2 localAnchorA; ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB; ///< anchor on body B, in body B's coordinates (m)
    /// Suspension axis in body A's coordinates; used as given, not normalised.
    ktVec2 localAxisA;
    bool enableMotor; ///< whether the motor drives the joint from creation
    /// Largest motor torque, N*m.
    float maxMotorTorque;
    /// Target relative angular speed, rad/s.
    float motorSpeed;
    /// Suspension frequency, Hz; 0 disables the spring.
    float frequencyHz;  ///< spring frequency (Hz); 0 makes the joint rigid
    float dampingRatio; ///< 0 is undamped, 1 critically damped
};

/// A wheel on a suspension: a point on a line through body A, a spring along it, free rotation and
/// an optional motor.
class ktWheelJoint : public ktJoint
{
public:
    ktVec2 GetAnchorA() const override;
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// Anchor on body A in body A's coordinates (m).
    const ktVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    /// Anchor on body B in body B's coordinates (m).
    const ktVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    /// The axis in body A's coordinates, as the joint stores it.
    const ktVec2& GetLocalAxisA() const { return m_localXAxisA; }

    /// Signed offset of anchor B from anchor A along the suspension axis (m).
    float GetJointTranslation() const;
    /// Rate of change of the joint translation (m/s).
    float GetJointSpeed() const;

    /// Whether the motor drives the joint.
    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Turns the motor on or off; wakes both bodies.
    void EnableMotor(bool flag);
    /// Target relative angular speed (rad/s); wakes both bodies.
    void SetMotorSpeed(float speed);
    /// Target relative angular speed (rad/s).
    float GetMotorSpeed() const { return m_motorSpeed; }
    /// Largest motor torque (N*m), non-negative; wakes both bodies.
    void SetMaxMotorTorque(float torque);
    /// Largest motor torque (N*m).
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    /// Motor torque of the last step (N*m): its impulse times inv_dt (1/s).
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }

    // Spring changes take effect at the next step and do not wake the bodies.
    /// Suspension frequency (Hz); 0 disables the spring. Takes effect at the next step.
    void SetSpringFrequency(float hz) { m_frequencyHz = hz; }
    /// Suspension frequency (Hz); 0 when the spring is off.
    float GetSpringFrequency() const { return m_frequencyHz; }
    /// Suspension damping ratio; takes effect at the next step.
    void SetSpringDampingRatio(float ratio) { m_dampingRatio = ratio; }
    /// Suspension damping ratio: 0 undamped, 1 critically damped.
    float GetSpringDampingRatio() const { return m_dampingRatio; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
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
