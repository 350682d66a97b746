// A slider: body B translates relative to body A along an axis fixed in body A, without relative
// rotation, with an optional translation limit and an optional motor.
#ifndef KT_PRISMATIC_JOINT_H
#define KT_PRISMATIC_JOINT_H

#include "ktJoint.h"

/// Definition of a prismatic joint. The axis need not be unit length; the joint normalises it.
struct ktPrismaticJointDef : public ktJointDef
{
    ktPrismaticJointDef()
    {
        type = e_prismaticJoint;
        localAnchorA.SetZero();
        localAnchorB.SetZero();
        localAxisA.Set(1.0f, 0.0f);
        referenceAngle = 0.0f;
        enableLimit = false;
        lowerTranslation = 0.0f;
        upperTranslation = 0.0f;
        enableMotor = false;
        maxMotorForce = 0.0f;
        motorSpeed = 0.0f;
    }

    /// Sets the bodies, the anchors from one world point, the axis from a world direction and the
    /// reference angle from the bodies' current angles.
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& anchor, const ktVec2& axis);

    ktVec2 localAnchorA;
    ktVec2 localAnchorB;
    ktVec2 localAxisA;
    float referenceAngle;
    bool enableLimit;
    float lowerTranslation;
    float upperTranslation;
    bool enableMotor;
    /// Largest motor force, N.
    float maxMotorForce;
    /// Target translation speed, m/s.
    float motorSpeed;
};

class ktPrismaticJoint : public ktJoint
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
    float GetReferenceAngle() const { return m_referenceAngle; }

    float GetJointTranslation() const;
    float GetJointSpeed() const;

    bool IsLimitEnabled() const { return m_enableLimit; }
    void EnableLimit(bool flag);
    float GetLowerLimit() const { return m_lowerTranslation; }
    float GetUpperLimit() const { return m_upperTranslation; }
    void SetLimits(float lower, float upper);

    bool IsMotorEnabled() const { return m_enableMotor; }
    void EnableMotor(bool flag);
    void SetMotorSpeed(float speed);
    float GetMotorSpeed() const { return m_motorSpeed; }
    void SetMaxMotorForce(float force);
    float GetMaxMotorForce() const { return m_maxMotorForce; }
    float GetMotorForce(float inv_dt) const { return inv_dt * m_motorImpulse; }

    explicit ktPrismaticJoint(const ktPrismaticJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend class ktGearJoint;
    friend struct ktSnapshotFields;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    ktVec2 m_localXAxisA;
    ktVec2 m_localYAxisA;
    float m_referenceAngle;
    ktVec3 m_impulse; ///< x perpendicular row, y angular row, z limit row
    float m_motorImpulse;
    float m_lowerTranslation;
    float m_upperTranslation;
    float m_maxMotorForce;
    float m_motorSpeed;
    bool m_enableLimit;
    bool m_enableMotor;
    ktLimitState m_limitState;

    // Solver data, valid inside a step only.
    int m_indexA;
    int m_indexB;
    ktVec2 m_localCenterA;
    ktVec2 m_localCenterB;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;
    ktVec2 m_axis, m_perp;
    float m_s1, m_s2;
    float m_a1, m_a2;
    ktMat33 m_K;
    float m_motorMass;
};

#endif
