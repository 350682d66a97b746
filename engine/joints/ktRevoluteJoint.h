// A hinge: pins a point of body A to a point of body B and leaves the relative angle free, with an
// optional angle limit and an optional motor.
#ifndef KT_REVOLUTE_JOINT_H
#define KT_REVOLUTE_JOINT_H

#include "ktJoint.h"

struct ktRevoluteJointFour;
struct ktRevoluteJointPositionFour;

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

    ktVec2 localAnchorA;  ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB;  ///< anchor on body B, in body B's coordinates (m)
    float referenceAngle; ///< body B's angle minus body A's angle in the reference pose (rad)
    bool enableLimit;     ///< whether the limit is active from creation
    float lowerAngle;     ///< lower angle limit (rad), at most upperAngle
    float upperAngle;     ///< upper angle limit (rad)
    bool enableMotor;     ///< whether the motor drives the joint from creation
    /// Target joint speed, radians per second.
    float motorSpeed;
    /// Largest torque the motor may apply, N*m.
    float maxMotorTorque;
};

/// A hinge: a shared point with free relative rotation, an optional angle limit and an optional
/// motor.
class ktRevoluteJoint : public ktJoint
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
    /// Body B's angle minus body A's angle at which the joint angle is zero (rad).
    float GetReferenceAngle() const { return m_referenceAngle; }

    /// Body B's angle minus body A's angle minus the reference angle (rad).
    float GetJointAngle() const;
    /// Relative angular speed of body B with respect to body A (rad/s).
    float GetJointSpeed() const;

    /// Whether the limit acts.
    bool IsLimitEnabled() const { return m_enableLimit; }
    /// Turns the limit on or off; wakes both bodies when it changes.
    void EnableLimit(bool flag);
    /// Lower angle limit (rad).
    float GetLowerLimit() const { return m_lowerAngle; }
    /// Upper angle limit (rad).
    float GetUpperLimit() const { return m_upperAngle; }
    /// Sets the angle limits (rad); lower must not exceed upper. Wakes both bodies when they
    /// change.
    void SetLimits(float lower, float upper);

    /// Whether the motor drives the joint.
    bool IsMotorEnabled() const { return m_enableMotor; }
    /// Turns the motor on or off; wakes both bodies.
    void EnableMotor(bool flag);
    /// Target joint speed (rad/s); wakes both bodies.
    void SetMotorSpeed(float speed);
    /// Target joint speed (rad/s).
    float GetMotorSpeed() const { return m_motorSpeed; }
    /// Largest motor torque (N*m), non-negative; wakes both bodies.
    void SetMaxMotorTorque(float torque);
    /// Largest motor torque (N*m).
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    /// Motor torque of the last step (N*m): its impulse times inv_dt (1/s).
    float GetMotorTorque(float inv_dt) const { return inv_dt * m_motorImpulse; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktRevoluteJoint(const ktRevoluteJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

    /// Whether only the point rows act in this step's velocity iterations (the motor is off and
    /// the limit not engaged, or the bodies cannot rotate): then the joint may be solved in a lane
    /// of ktRevoluteJointFour. Valid after InitVelocityConstraints.
    bool HoldsPointOnly() const { return !MotorActs() && !LimitActs(); }
    /// Whether only the point is corrected in this step's position iterations (the limit is not
    /// engaged, or the bodies cannot rotate). Valid after InitVelocityConstraints.
    bool CorrectsPointOnly() const { return !LimitActs(); }
    /// Copies what the position correction reads into lane `lane` of `four`.
    void LoadPositionLane(ktRevoluteJointPositionFour* four, int lane) const;
    /// Copies what the point rows' iterations read into lane `lane` of `four`.
    void LoadLane(ktRevoluteJointFour* four, int lane) const;
    /// Takes back the point impulse accumulated in lane `lane` of `four`.
    void StoreLane(const ktRevoluteJointFour& four, int lane);

protected:
    friend class ktGearJoint;
    // Whether the motor row and the limit row act in the velocity iterations.
    bool MotorActs() const
    {
        return m_enableMotor && m_limitState != e_equalLimits && m_invIA + m_invIB != 0.0f;
    }
    bool LimitActs() const
    {
        return m_enableLimit && m_limitState != e_inactiveLimit && m_invIA + m_invIB != 0.0f;
    }
    /// Copies the bodies' inverse masses, inverse inertias and slots into lane `lane` of either
    /// kind of lanes.
    template <class Four> void LoadBodyLane(Four* four, int lane) const;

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
