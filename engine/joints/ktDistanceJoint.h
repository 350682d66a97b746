// Keeps two anchor points at a fixed distance: a rigid rod, or with a frequency a damped spring.
#ifndef KT_DISTANCE_JOINT_H
#define KT_DISTANCE_JOINT_H

#include "ktJoint.h"

/// Definition of a distance joint. The anchors should not coincide: the direction between them is
/// what the joint constrains.
struct ktDistanceJointDef : public ktJointDef
{
    ktDistanceJointDef()
    {
        type = e_distanceJoint;
        localAnchorA.Set(0.0f, 0.0f);
        localAnchorB.Set(0.0f, 0.0f);
        length = 1.0f;
        frequencyHz = 0.0f;
        dampingRatio = 0.0f;
    }

    /// Sets the bodies, the anchors from two world points and the length from their distance.
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& anchorA, const ktVec2& anchorB);

    ktVec2 localAnchorA; ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB; ///< anchor on body B, in body B's coordinates (m)
    /// Rest length, m.
    float length;
    /// Spring frequency, Hz; 0 makes the joint rigid.
    float frequencyHz; ///< spring frequency (Hz); 0 makes the joint rigid
    /// 0 is undamped, 1 critically damped.
    float dampingRatio; ///< 0 is undamped, 1 critically damped
};

/// Holds two anchors at a set distance, rigidly or as a damped spring.
class ktDistanceJoint : public ktJoint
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

    // Changes take effect at the next step.
    /// Rest length (m). Changes take effect at the next step.
    void SetLength(float length) { m_length = length; }
    /// Rest length (m).
    float GetLength() const { return m_length; }
    /// Spring frequency (Hz); 0 makes the joint rigid. Takes effect at the next step.
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    /// Spring frequency (Hz); 0 when rigid.
    float GetFrequency() const { return m_frequencyHz; }
    /// Damping ratio: 0 undamped, 1 critically damped. Takes effect at the next step.
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    /// Damping ratio of the spring.
    float GetDampingRatio() const { return m_dampingRatio; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktDistanceJoint(const ktDistanceJointDef* def);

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
    float m_gamma;
    float m_impulse;
    float m_length;

    // Solver data, valid inside a step only.
    int m_indexA;
    int m_indexB;
    ktVec2 m_u;
    ktVec2 m_rA;
    ktVec2 m_rB;
    ktVec2 m_localCenterA;
    ktVec2 m_localCenterB;
    float m_invMassA;
    float m_invMassB;
    float m_invIA;
    float m_invIB;
    float m_mass;
};

#endif
