// The joint framework: joint kinds, the definition base, the adjacency edge, the abstract joint
// with the solver interface the island drives, and the factory that builds a joint of the right
// kind from its definition.
//
// Sections: kinds and limit states - definition and edge - joint base.
#ifndef KT_JOINT_H
#define KT_JOINT_H

#include "../dynamics/ktBody.h"
#include "../dynamics/ktTimeStep.h"
#include "../foundation/ktMath.h"
#include "ktJointBodies.h"

class ktJoint;
class ktBlockAllocator;

// ---------------------------------------------------------------------- kinds and limit states

/// The kind of a joint; selects the class ktJoint::Create builds from a definition.
enum ktJointType
{
    e_unknownJoint,  ///< not a kind: a definition whose constructor did not set one; Create refuses
                     ///< it
    e_revoluteJoint, ///< ktRevoluteJoint: a shared point, free rotation
    e_prismaticJoint, ///< ktPrismaticJoint: sliding along one axis, no relative rotation
    e_distanceJoint,  ///< ktDistanceJoint: a rod or spring between two anchors
    e_pulleyJoint,    ///< ktPulleyJoint: two ropes over fixed ground anchors
    e_mouseJoint,     ///< ktMouseJoint: drags one body towards a target point
    e_gearJoint,      ///< ktGearJoint: couples two revolute or prismatic joints
    e_wheelJoint,     ///< ktWheelJoint: a suspension axis with a spring and free rotation
    e_weldJoint,      ///< ktWeldJoint: glues two bodies, optionally soft
    e_frictionJoint,  ///< ktFrictionJoint: top-down friction, bounded force and torque
    e_ropeJoint       ///< ktRopeJoint: an upper bound on the anchors' distance
};

/// Where a one- or two-sided limit stands; decides which sign the limit impulse may take.
enum ktLimitState
{
    e_inactiveLimit, ///< the limit is not engaged
    e_atLowerLimit,  ///< at the lower bound: the impulse may only push up
    e_atUpperLimit,  ///< at the upper bound: the impulse may only push down
    e_equalLimits ///< the bounds coincide: the limit acts as a fixed constraint, impulse of either
                  ///< sign
};

// ------------------------------------------------------------------------ definition and edge

/// The part every joint definition shares. Each kind's definition derives from it and sets
/// `type` in its constructor. A definition is read only during creation and may be reused.
struct ktJointDef
{
    /// Sets the neutral values: no kind, no user data, no bodies, no collision between them.
    ktJointDef()
    {
        type = e_unknownJoint;
        userData = nullptr;
        bodyA = nullptr;
        bodyB = nullptr;
        collideConnected = false;
    }

    ktJointType type; ///< the kind; set by the derived definition's constructor, never by hand
    void* userData;   ///< opaque to the engine; handed back by ktJoint::GetUserData, never freed
    ktBody* bodyA;    ///< the first body; must belong to the world the joint is created in
    ktBody* bodyB;    ///< the second body; must differ from bodyA and belong to the same world
    /// Whether fixtures of the two bodies may still collide with each other.
    bool collideConnected;
};

/// Links a joint into one body's doubly linked joint list.
struct ktJointEdge
{
    ktBody* other;     ///< the body at the joint's other end
    ktJoint* joint;    ///< the joint this edge belongs to
    ktJointEdge* prev; ///< the previous edge in the body's joint list, or null
    ktJointEdge* next; ///< the next edge in the body's joint list, or null
};

// ---------------------------------------------------------------------------------- joint base

/// A constraint between two bodies of one world. Created and destroyed only through the world,
/// which allocates it from its block allocator and links it; the island solver drives the three
/// solver operations once per step.
class ktJoint
{
public:
    /// The kind, as set by the definition it was created from.
    ktJointType GetType() const { return m_type; }
    /// The first body; owned by the world, valid while the joint lives.
    ktBody* GetBodyA() { return m_bodyA; }
    /// The second body; owned by the world, valid while the joint lives.
    ktBody* GetBodyB() { return m_bodyB; }
    /// The first body, read-only.
    const ktBody* GetBodyA() const { return m_bodyA; }
    /// The second body, read-only.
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

    /// The next joint in the world's joint list, or null at its end.
    ktJoint* GetNext() { return m_next; }
    /// The next joint in the world's joint list, read-only, or null at its end.
    const ktJoint* GetNext() const { return m_next; }
    /// The opaque pointer given in the definition or by SetUserData; the engine never frees it.
    void* GetUserData() const { return m_userData; }
    /// Replaces the opaque pointer; the caller keeps ownership of what it points to.
    void SetUserData(void* data) { m_userData = data; }
    /// True when both bodies are active.
    bool IsActive() const;
    /// Whether fixtures of the two bodies collide with each other; fixed at creation.
    bool GetCollideConnected() const { return m_collideConnected; }

    /// Builds the kind named by def->type from the allocator; null for an unknown kind.
    static ktJoint* Create(const ktJointDef* def, ktBlockAllocator* allocator);
    /// Runs the destructor and returns the block with the size of the joint's class.
    static void Destroy(ktJoint* joint, ktBlockAllocator* allocator);

    /// Destroy runs it; never delete a joint directly.
    virtual ~ktJoint() {}

    /// Once per step, before the velocity iterations: captures body data, warm starts.
    virtual void InitVelocityConstraints(const ktSolverData& data) = 0;
    /// Once per velocity iteration.
    virtual void SolveVelocityConstraints(const ktSolverData& data) = 0;
    /// Once per position iteration; true when the position error is within tolerance.
    virtual bool SolvePositionConstraints(const ktSolverData& data) = 0;

    // The world, the island search and the dump link and number joints through these.
    ktJointType m_type;  ///< the kind, from the definition
    ktJoint* m_prev;     ///< the previous joint in the world's list, or null
    ktJoint* m_next;     ///< the next joint in the world's list, or null
    ktJointEdge m_edgeA; ///< the link into body A's joint list
    ktJointEdge m_edgeB; ///< the link into body B's joint list
    ktBody* m_bodyA;     ///< the first body
    ktBody* m_bodyB;     ///< the second body

    int m_index; ///< the position in the current island's joint array; valid only during a step

    bool m_islandFlag;       ///< set while the island search has placed the joint in an island
    bool m_collideConnected; ///< whether the two bodies' fixtures may collide

    void* m_userData; ///< opaque user pointer, never freed by the engine

protected:
    /// Copies the bodies, the collide flag and the user data from the definition.
    explicit ktJoint(const ktJointDef* def);

    /// Copies what the solver needs of one body for this step: its island index, local centre of
    /// mass, inverse mass and inverse rotational inertia. Inline, as StartRotation: every joint's
    /// set-up calls both for each body.
    static void CaptureBody(const ktBody* body, int* index, ktVec2* localCenter, float* invMass,
                            float* invI)
    {
        *index = body->m_islandIndex;
        *localCenter = body->m_sweep.localCenter;
        *invMass = body->m_invMass;
        *invI = body->m_invI;
    }

    /// The rotation of a body's angle in the step's position array, for InitVelocityConstraints
    /// only: there that angle is still the body's own, whose sine and cosine the body's transform
    /// already holds (every write of a body's angle recomputes the transform), so they are not
    /// computed again: the same bits, one sine and cosine fewer per body of every joint.
    static const ktRotation& StartRotation(const ktBody* body) { return body->m_xf.q; }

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
    /// The 3x3 effective-mass matrix of a point constraint plus the relative rotation; see
    /// PointMass22.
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
    /// Opens the dump: the definition line of type defType, the bodies and the collide flag.
    void DumpBegin(const char* defType) const;
    /// Closes the dump with the line that creates the joint from the definition.
    void DumpEnd() const;
    /// Writes one vector member line of the definition.
    static void DumpVec2(const char* field, const ktVec2& v);
    /// Writes one float member line of the definition.
    static void DumpFloat(const char* field, float value);
    /// Writes one boolean member line of the definition.
    static void DumpBool(const char* field, bool value);
};

#endif
