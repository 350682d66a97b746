// A rope between two anchor points: forbids them to move farther apart than a maximum length and
// leaves them free closer in (the rope goes slack).
#ifndef KT_ROPE_JOINT_H
#define KT_ROPE_JOINT_H

#include "ktJoint.h"

/// Definition of a rope joint; the anchors' distance may not exceed maxLength.
struct ktRopeJointDef : public ktJointDef
{
    ktRopeJointDef()
    {
        type = e_ropeJoint;
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        maxLength = 0.0f;
    }

    ktVec2 localAnchorA; ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB; ///< anchor on body B, in body B's coordinates (m)
    /// Largest anchor distance, m.
    float maxLength;
};

/// Keeps the anchors' distance at or below a maximum; slack ropes apply nothing.
class ktRopeJoint : public ktJoint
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

    /// Largest anchor distance (m).
    float GetMaxLength() const { return m_maxLength; }
    /// Taut (e_atUpperLimit) or slack (e_inactiveLimit) at the start of the last step.
    ktLimitState GetLimitState() const { return m_state; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktRopeJoint(const ktRopeJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    float m_maxLength;
    float m_length; ///< anchor distance at the start of the step
    float m_impulse;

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
    ktLimitState m_state;
};

#endif
