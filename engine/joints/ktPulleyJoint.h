// Two bodies hanging from two fixed ground points on one idealised rope:
// lengthA + ratio * lengthB stays constant (a block and tackle when ratio != 1).
#ifndef KT_PULLEY_JOINT_H
#define KT_PULLEY_JOINT_H

#include "ktJoint.h"

/// Definition of a pulley joint. Bodies hung from a pulley usually touch each other's rope, so
/// the definition lets connected bodies collide by default.
struct ktPulleyJointDef : public ktJointDef
{
    ktPulleyJointDef()
    {
        type = e_pulleyJoint;
        groundAnchorA.Set(-1.0f, 1.0f);
        groundAnchorB.Set(1.0f, 1.0f);
        localAnchorA.Set(-1.0f, 0.0f);
        localAnchorB.Set(1.0f, 0.0f);
        lengthA = 0.0f;
        lengthB = 0.0f;
        ratio = 1.0f;
        collideConnected = true;
    }

    /// Sets the bodies, the ground anchors, the body anchors from world points, both reference
    /// lengths from the current geometry and the ratio (which must be positive).
    void Initialize(ktBody* bodyA, ktBody* bodyB, const ktVec2& groundAnchorA,
                    const ktVec2& groundAnchorB, const ktVec2& anchorA, const ktVec2& anchorB,
                    float ratio);

    ktVec2 groundAnchorA; ///< fixed point rope A runs over, world coordinates (m)
    ktVec2 groundAnchorB; ///< fixed point rope B runs over, world coordinates (m)
    ktVec2 localAnchorA;  ///< anchor on body A, in body A's coordinates (m)
    ktVec2 localAnchorB;  ///< anchor on body B, in body B's coordinates (m)
    float lengthA;        ///< reference length of rope A (m)
    float lengthB;        ///< reference length of rope B (m)
    float ratio;          ///< pulley ratio; must be positive
};

/// Two ropes over fixed ground anchors: lengthA + ratio * lengthB stays constant.
class ktPulleyJoint : public ktJoint
{
public:
    ktVec2 GetAnchorA() const override;
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// The fixed point rope A runs over, world coordinates (m).
    ktVec2 GetGroundAnchorA() const { return m_groundAnchorA; }
    /// The fixed point rope B runs over, world coordinates (m).
    ktVec2 GetGroundAnchorB() const { return m_groundAnchorB; }
    /// Current length of the rope segment of body A.
    float GetLengthA() const;
    /// Current length of the rope segment of body B.
    float GetLengthB() const;
    /// The pulley ratio: rope A's length plus ratio times rope B's is held constant.
    float GetRatio() const { return m_ratio; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktPulleyJoint(const ktPulleyJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    ktVec2 m_groundAnchorA;
    ktVec2 m_groundAnchorB;
    float m_lengthA;
    float m_lengthB;

    ktVec2 m_localAnchorA;
    ktVec2 m_localAnchorB;
    float m_constant;
    float m_ratio;
    float m_impulse;

    // Solver data, valid inside a step only.
    int m_indexA;
    int m_indexB;
    ktVec2 m_uA;
    ktVec2 m_uB;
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
