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

    ktVec2 localAnchorA;    ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB;    ///< anchor on body B, in body B's coordinates (m)
    ktVec2 localAxisA;      ///< slide axis in body A's coordinates; normalised by the joint
    float referenceAngle;   ///< body B's angle minus body A's angle in the reference pose (rad)
    bool enableLimit;       ///< whether the limit is active from creation
    float lowerTranslation; ///< lower translation limit (m), at most upperTranslation
    float upperTranslation; ///< upper translation limit (m)
    bool enableMotor;       ///< whether the motor drives the joint from creation
    /// Largest motor force, N.
    float maxMotorForce;
    /// Target translation speed, m/s.
    float motorSpeed;
};

/// Lets body B slide relative to body A along one axis without relative rotation, with an optional
/// limit and motor.
class ktPrismaticJoint : public ktJoint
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
    /// Body B's angle minus body A's angle at which the joint angle is zero (rad).
    float GetReferenceAngle() const { return m_referenceAngle; }

    /// Signed offset of anchor B from anchor A along the axis (m).
    float GetJointTranslation() const;
    /// Rate of change of the joint translation (m/s).
    float GetJointSpeed() const;

    /// Whether the limit acts.
    bool IsLimitEnabled() const { return m_enableLimit; }
    /// Turns the limit on or off; wakes both bodies when it changes.
    void EnableLimit(bool flag);
    /// Lower translation limit (m).
    float GetLowerLimit() const { return m_lowerTranslation; }
    /// Upper translation limit (m).
    float GetUpperLimit() const { return m_upperTranslation; }
    /// Sets the translation limits (m); lower must not exceed upper. Wakes both bodies when they
    /// change.
    void SetLimits(float lower, float upper);

    /// Whether the motor drives the joint.
    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Turns the motor on or off; wakes both bodies.
    void EnableMotor(bool flag);
    /// Target translation speed (m/s); wakes both bodies.
    void SetMotorSpeed(float speed);
    /// Target translation speed (m/s).
    float GetMotorSpeed() const { return m_motorSpeed; }
    /// Largest motor force (N), non-negative; wakes both bodies.
    void SetMaxMotorForce(float force);
    /// Largest motor force (N).
    float GetMaxMotorForce() const { return m_maxMotorForce; }
    /// Motor force of the last step (N): its impulse times inv_dt (1/s).
    float GetMotorForce(float inv_dt) const { return inv_dt * m_motorImpulse; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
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
