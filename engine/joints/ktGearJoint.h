// Couples two revolute or prismatic joints so that coordinate1 + ratio * coordinate2 stays
// constant (gears, rack and pinion). It acts on up to four bodies: the two joints' bodies A
// (C and D here, usually the ground) and their bodies B (the gear's own A and B).
#ifndef KT_GEAR_JOINT_H
#define KT_GEAR_JOINT_H

#include "ktJoint.h"

/// Definition of a gear joint. bodyA and bodyB are ignored: the gear takes its bodies from the
/// coupled joints. Destroying either coupled joint or any of the four bodies destroys the gear
/// first (reported to the destruction listener), and the gear is not solved while a body A of a
/// coupled joint is inactive.
struct ktGearJointDef : public ktJointDef
{
    ktGearJointDef()
    {
        type = e_gearJoint;
        joint1 = nullptr;
        joint2 = nullptr;
        ratio = 1.0f;
    }

    /// The first revolute or prismatic joint.
    ktJoint* joint1;
    /// The second revolute or prismatic joint.
    ktJoint* joint2;
    float ratio; ///< gear ratio; coordinate1 + ratio * coordinate2 is held constant
};

/// Couples the coordinates of two revolute or prismatic joints: coordinate1 + ratio * coordinate2
/// stays constant.
class ktGearJoint : public ktJoint
{
public:
    ktVec2 GetAnchorA() const override;
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// The first coupled joint; the gear must be destroyed before it.
    ktJoint* GetJoint1() { return m_joint1; }
    /// The second coupled joint; the gear must be destroyed before it.
    ktJoint* GetJoint2() { return m_joint2; }

    /// Stores the ratio only: the constant of the relation is kept from construction.
    void SetRatio(float ratio) { m_ratio = ratio; }
    /// The gear ratio; see SetRatio.
    float GetRatio() const { return m_ratio; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktGearJoint(const ktGearJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    /// Reads body A, body B, the anchors, the axis and the reference angle of one coupled joint
    /// and returns its current coordinate (angle or translation).
    float CaptureJoint(ktJoint* joint, ktBody** bodyMoving, ktBody** bodyGround,
                       ktVec2* localAnchor, ktVec2* localAnchorGround, ktVec2* localAxisGround,
                       float* referenceAngle);

    /// The gear row's Jacobian: linear parts on the A-C and B-D pairs, angular parts per body.
    struct Jacobian
    {
        ktVec2 JvAC, JvBD;
        float JwA, JwB, JwC, JwD;
    };

    /// Jacobian of the gear row and its inverse effective mass, from the rotations qA..qD.
    float BuildJacobian(const ktRotation& qA, const ktRotation& qB, const ktRotation& qC,
                        const ktRotation& qD, Jacobian* J) const;

    /// Applies an impulse of the gear row to the velocities of all four bodies.
    void ApplyVelocityImpulse(const ktSolverData& data, float impulse) const;

    ktJoint* m_joint1;
    ktJoint* m_joint2;

    ktJointType m_typeA;
    ktJointType m_typeB;

    // Body A of joint 1 and body A of joint 2.
    ktBody* m_bodyC;
    ktBody* m_bodyD;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    ktVec2 m_localAnchorC;
    ktVec2 m_localAnchorD;

    ktVec2 m_localAxisC;
    ktVec2 m_localAxisD;

    float m_referenceAngleA;
    float m_referenceAngleB;

    float m_constant;
    float m_ratio;

    float m_impulse;

    // Solver data, valid inside a step only.
    int m_indexA, m_indexB, m_indexC, m_indexD;
    ktVec2 m_lcA, m_lcB, m_lcC, m_lcD;
    float m_mA, m_mB, m_mC, m_mD;
    float m_iA, m_iB, m_iC, m_iD;
    ktVec2 m_JvAC, m_JvBD;
    float m_JwA, m_JwB, m_JwC, m_JwD;
    float m_mass;
};

#endif
