// Pulls one point of body B towards a world target with a soft, force-capped spring. Used to drag
// bodies with the pointer; body A takes no part in the constraint.
#ifndef KT_MOUSE_JOINT_H
#define KT_MOUSE_JOINT_H

#include "ktJoint.h"

/// Definition of a mouse joint. The creator sets the target (which also fixes the grabbed point
/// of body B) and the maximum force.
struct ktMouseJointDef : public ktJointDef
{
    ktMouseJointDef()
    {
        type = e_mouseJoint;
        target.Set(0.0f, 0.0f);
        maxForce = 0.0f;
        frequencyHz = 5.0f;
        dampingRatio = 0.7f;
    }

    /// Initial target, world coordinates.
    ktVec2 target;
    /// Largest force the joint may apply, N; a few times body B's weight is a sensible value.
    float maxForce;
    float frequencyHz;  ///< spring frequency (Hz); 0 makes the joint rigid
    float dampingRatio; ///< 0 is undamped, 1 critically damped
};

/// Pulls a point of body B towards a world target with a soft, force-limited spring.
class ktMouseJoint : public ktJoint
{
public:
    /// The target point.
    ktVec2 GetAnchorA() const override;
    /// The grabbed point of body B.
    ktVec2 GetAnchorB() const override;
    ktVec2 GetReactionForce(float inv_dt) const override;
    /// Always 0: the joint applies no torque of its own.
    float GetReactionTorque(float inv_dt) const override;
    void Dump() override;

    /// Moves the target; wakes body B so that a sleeping body follows.
    void SetTarget(const ktVec2& target);
    /// The target point, world coordinates (m).
    const ktVec2& GetTarget() const { return m_targetA; }

    /// Largest force the joint may apply (N); must be non-negative.
    void SetMaxForce(float force) { m_maxForce = force; }
    /// Largest force the joint may apply (N).
    float GetMaxForce() const { return m_maxForce; }
    /// Spring frequency (Hz); 0 makes the joint rigid. Takes effect at the next step.
    void SetFrequency(float hz) { m_frequencyHz = hz; }
    /// Spring frequency (Hz); 0 when rigid.
    float GetFrequency() const { return m_frequencyHz; }
    /// Damping ratio: 0 undamped, 1 critically damped. Takes effect at the next step.
    void SetDampingRatio(float ratio) { m_dampingRatio = ratio; }
    /// Damping ratio of the spring.
    float GetDampingRatio() const { return m_dampingRatio; }

    /// Built by ktJoint::Create from a validated definition; create joints through the world.
    explicit ktMouseJoint(const ktMouseJointDef* def);

    void InitVelocityConstraints(const ktSolverData& data) override;
    void SolveVelocityConstraints(const ktSolverData& data) override;
    bool SolvePositionConstraints(const ktSolverData& data) override;

protected:
    friend struct ktSnapshotFields;

    ktVec2 m_localAnchorB;
    ktVec2 m_targetA;
    float m_frequencyHz;
    float m_dampingRatio;
    float m_beta;

    ktVec2 m_impulse;
    float m_maxForce;
    float m_gamma;

    // Solver data, valid inside a step only.
    int m_indexB;
    ktVec2 m_rB;
    ktVec2 m_localCenterB;
    float m_invMassB;
    float m_invIB;
    ktMat22 m_mass;
    ktVec2 m_C;
};

#endif
