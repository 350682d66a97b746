// The joint framework: joint kinds, the definition base, the adjacency edge, the abstract joint
// with the solver interface the island drives, and the factory that builds a joint of the right
// kind from its definition.
//
// Sections: kinds and limit states - definition and edge - joint base.
#ifndef KT_JOINT_H
#define KT_JOINT_H

#include "../dynamics/ktTimeStep.h"
#include "../foundation/ktMath.h"
#include "ktJointBodies.h"

class ktBody;
class ktJoint;
class ktBlockAllocator;

// ---------------------------------------------------------------------- kinds and limit states

enum ktJointType
{
    e_unknownJoint,
    e_revoluteJoint,
    e_prismaticJoint,
    e_distanceJoint,
    e_pulleyJoint,
    e_mouseJoint,
    e_gearJoint,
    e_wheelJoint,
    e_weldJoint,
    e_frictionJoint,
    e_ropeJoint
};

/// Where a one- or two-sided limit stands; decides which sign the limit impulse may take.
enum ktLimitState
{
    e_inactiveLimit,
    e_atLowerLimit,
    e_atUpperLimit,
    e_equalLimits
};

// ------------------------------------------------------------------------ definition and edge

/// The part every joint definition shares. Each kind's definition derives from it and sets
/// `type` in its constructor. A definition is read only during creation and may be reused.
struct ktJointDef
{
    ktJointDef()
    {
        type = e_unknownJoint;
        userData = nullptr;
        bodyA = nullptr;
        bodyB = nullptr;
        collideConnected = false;
    }

    ktJointType type;
    void* userData;
    ktBody* bodyA;
    ktBody* bodyB;
    /// Whether fixtures of the two bodies may still collide with each other.
    bool collideConnected;
};

/// Links a joint into one body's doubly linked joint list.
struct ktJointEdge
{
    ktBody* other; ///< the body at the joint's other end
    ktJoint* joint;
    ktJointEdge* prev;
    ktJointEdge* next;
};

// ---------------------------------------------------------------------------------- joint base

/// A constraint between two bodies of one world. Created and destroyed only through the world,
/// which allocates it from its block allocator and links it; the island solver drives the three
/// solver operations once per step.
class ktJoint
{
public:
    ktJointType GetType() const { return m_type; }
    ktBody* GetBodyA() { return m_bodyA; }
    ktBody* GetBodyB() { return m_bodyB; }
    const ktBody* GetBodyA() const { return m_bodyA; }
    const ktBody* GetBodyB() const { return m_bodyB; }

    /// Anchor on body A in world coordinates.
    virtual ktVec2 GetAnchorA() const = 0;
    /// Anchor on body B in world coordinates.
    virtual ktVec2 GetAnchorB() const = 0;
    /// Force applied to body B in the last step: accumulated linear impulse times inv_dt.
    virtual ktVec2 GetReactionForce(float inv_dt) const = 0;
    /// Torque applied to body B in the last step: accumulated angular impulse times inv_dt.
    virtual float GetReactionTorque(float inv_dt) const = 0;
    /// Writes the joint as creation code through ktLog.
    virtual void Dump();

    ktJoint* GetNext() { return m_next; }
    const ktJoint* GetNext() const { return m_next; }
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* data) { m_userData = data; }
    /// True when both bodies are active.
    bool IsActive() const;
    bool GetCollideConnected() const { return m_collideConnected; }

    /// Builds the kind named by def->type from the allocator; null for an unknown kind.
    static ktJoint* Create(const ktJointDef* def, ktBlockAllocator* allocator);
    /// Runs the destructor and returns the block with the size of the joint's class.
    static void Destroy(ktJoint* joint, ktBlockAllocator* allocator);

    virtual ~ktJoint() {}

    /// Once per step, before the velocity iterations: captures body data, warm starts.
    virtual void InitVelocityConstraints(const ktSolverData& data) = 0;
    /// Once per velocity iteration.
    virtual void SolveVelocityConstraints(const ktSolverData& data) = 0;
    /// Once per position iteration; true when the position error is within tolerance.
    virtual bool SolvePositionConstraints(const ktSolverData& data) = 0;

    // The world, the island search and the dump link and number joints through these.
    ktJointType m_type;
    ktJoint* m_prev;
    ktJoint* m_next;
    ktJointEdge m_edgeA;
    ktJointEdge m_edgeB;
    ktBody* m_bodyA;
    ktBody* m_bodyB;

    int m_index;

    bool m_islandFlag;
    bool m_collideConnected;

    void* m_userData;

protected:
    explicit ktJoint(const ktJointDef* def);

    /// Copies what the solver needs of one body for this step: its island index, local centre of
    /// mass, inverse mass and inverse rotational inertia.
    static void CaptureBody(const ktBody* body, int* index, ktVec2* localCenter, float* invMass,
                            float* invI);

    /// Bodies A and B at island indices indexA and indexB as a solver call starts: the captured
    /// inverse masses and inertias with copies of their positions and velocities.
    /// Inline: every velocity iteration of every joint starts here.
    static ktJointBodies LoadBodies(const ktSolverData& data, int indexA, int indexB, float mA,
                                    float mB, float iA, float iB)
    {
        const ktPosition& pA = data.positions[indexA];
        const ktPosition& pB = data.positions[indexB];
        const ktVelocity& velA = data.velocities[indexA];
        const ktVelocity& velB = data.velocities[indexB];
        return {mA, mB, iA, iB, pA.c, pA.a, velA.v, velA.w, pB.c, pB.a, velB.v, velB.w};
    }
    /// Writes the states a solver call computed for bodies A and B back into one of the step's
    /// arrays: the velocities or the positions.
    template <typename State>
    static void StoreBodies(State* states, int indexA, int indexB, const State& a, const State& b)
    {
        states[indexA] = a;
        states[indexB] = b;
    }

    /// The effective-mass matrix K of a point constraint (the anchors coincide) with lever arms rA,
    /// rB; the 3x3 form adds the relative-rotation row. The products are grouped as the formulas
    /// are written, squares first, so that the last bits are those of the documented K: the 2x2
    /// block iA rA.y^2 and -iA rA.x rA.y, the 3x3 form (revolute and weld) rA.y^2 iA and
    /// -rA.y rA.x iA.
    /// Inline: the position solvers build it in every iteration.
    static ktMat22 PointMass22(float mA, float mB, float iA, float iB, const ktVec2& rA,
                               const ktVec2& rB)
    {
        ktMat22 K;
        K.col1.x = mA + mB + iA * (rA.y * rA.y) + iB * (rB.y * rB.y);
        K.col1.y = -iA * rA.x * rA.y - iB * rB.x * rB.y;
        K.col2.x = K.col1.y;
        K.col2.y = mA + mB + iA * (rA.x * rA.x) + iB * (rB.x * rB.x);
        return K;
    }
    static ktMat33 PointMass33(float mA, float mB, float iA, float iB, const ktVec2& rA,
                               const ktVec2& rB)
    {
        ktMat33 K;
        K.col1.x = mA + mB + (rA.y * rA.y) * iA + (rB.y * rB.y) * iB;
        K.col1.y = -rA.y * rA.x * iA - rB.y * rB.x * iB;
        K.col1.z = -rA.y * iA - rB.y * iB;
        K.col2.x = K.col1.y;
        K.col2.y = mA + mB + (rA.x * rA.x) * iA + (rB.x * rB.x) * iB;
        K.col2.z = rA.x * iA + rB.x * iB;
        K.col3.Set(K.col1.z, K.col2.z, iA + iB);
        return K;
    }

    /// Wakes both bodies, so that a changed motor or limit takes effect on sleeping bodies too.
    void WakeBodies();

    // Dump pieces shared by all kinds: the definition line with the bodies and the collide flag,
    // one member line each, and the final creation line.
    void DumpBegin(const char* defType) const;
    void DumpEnd() const;
    static void DumpVec2(const char* field, const ktVec2& v);
    static void DumpFloat(const char* field, float value);
    static void DumpBool(const char* field, bool value);
};

#endif
