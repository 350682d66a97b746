// Glues two bodies together at an anchor: rigidly, or with a frequency through a soft angular
// spring.
#ifndef KT_WELD_JOINT_H
#define KT_WELD_JOINT_H

#include "ktJoint.h"

/// Definition of a weld joint; the reference angle fixes the pose the weld holds.
struct ktWeldJointDef : public ktJointDef
{
    ktWeldJointDef()
    {
        type = e_weldJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        referenceAngle = 0.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    /// Sets the bodies, the anchors from one world point and the reference angle from the bodies'
    /// current angles.
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& anchor);

    ktVec2 localAnchorA;  ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB;  ///< anchor on body B, in body B's coordinates (m)
    float referenceAngle; ///< body B's angle minus body A's angle in the reference pose (rad)
    /// Angular spring frequency, Hz; 0 makes the weld rigid.
    float frequencyHz;  ///< spring frequency (Hz); 0 makes the joint rigid
    float dampingRatio; ///< 0 is undamped, 1 critically damped
};

/// Holds two bodies in their reference pose, rigidly or with a soft angular spring.
class ktWeldJoint : public ktJoint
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

    // Changes take effect at the next step.
    /// Spring frequency (Hz); 0 makes the joint rigid. Takes effect at the next step.
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    /// Spring frequency (Hz); 0 when rigid.
    float GetFrequency() const { return m_frequencyHz; }
    /// Damping ratio: 0 undamped, 1 critically damped. Takes effect at the next step.
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    /// Damping ratio of the spring.
    float GetDampingRatio() const { return m_dampingRatio; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktWeldJoint(const ktWeldJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    float m_frequencyHz;
    float m_dampingRatio;
    float m_bias;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    float m_referenceAngle;
    float m_gamma;
    ktVec3 m_impulse; ///< x, y linear, z angular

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
    ktMat33 m_mass; ///< inverse effective mass
};

#endif
