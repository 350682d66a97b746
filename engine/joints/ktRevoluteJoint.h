// A hinge: pins a point of body A to a point of body B and leaves the relative angle free, with an
// optional angle limit and an optional motor.
#ifndef KT_REVOLUTE_JOINT_H
#define KT_REVOLUTE_JOINT_H

#include "ktJoint.h"

/// Definition of a revolute joint. The joint angle is body B's angle minus body A's angle minus
/// the reference angle; it is positive counter-clockwise.
struct ktRevoluteJointDef : public ktJointDef
{
    ktRevoluteJointDef()
    {
        type = e_revoluteJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        lowerAngle = 0.0f;
        upperAngle = 0.0f;
        enableMotor = false;
        motorSpeed = 0.0f;
        maxMotorTorque = 0.0f;
    }

    /// Sets the bodies, the anchors from one world point and the reference angle from the bodies'
    /// current angles.
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& anchor);

    ktVec2 localAnchorA;
    ktVec2 localAnchorB;
    float referenceAngle;
    bool enableLimit;
    float lowerAngle;
    float upperAngle;
    bool enableMotor;
    /// Target joint speed, radians per second.
    float motorSpeed;
    /// Largest torque the motor may apply, N*m.
    float maxMotorTorque;
};

class ktRevoluteJoint : public ktJoint
{
public:
    ktVec2 GetAnchorA() const override;
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    const ktVec2& GetLocalAnchorA() const { return m_localAnchorA; }
    const ktVec2& GetLocalAnchorB() const { return m_localAnchorB; }
    float GetReferenceAngle() const { return m_referenceAngle; }

    float GetJointAngle() const;
    float GetJointSpeed() const;

    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerAngle; }
    float GetUpperLimit() const { return m_upperAngle; }
    void SetLimits(float lower, float upper);

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMaxMotorTorque(float torque);
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }

    explicit ktRevoluteJoint(const ktRevoluteJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend class ktGearJoint;
    friend struct ktSnapshotFields;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    ktVec3 m_impulse;
    float m_motorImpulse;

    bool m_enableMotor;
    float m_maxMotorTorque;
    float m_motorSpeed;

    bool m_enableLimit;
    float m_referenceAngle;
    float m_lowerAngle;
    float m_upperAngle;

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
    ktMat33 m_mass; ///< point-and-limit matrix K, not inverted
    float m_motorMass;
    ktLimitState m_limitState;
};

#endif
