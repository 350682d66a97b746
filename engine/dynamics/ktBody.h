// Rigid bodies: the definition record, the body kinds, and the body with its mass properties,
// pose, velocity, sleep state and its links into the world's fixture, contact and joint graphs.
//
// Sections: kinds and definition - body (operations, inline queries, state) - inline bodies.
#ifndef KT_BODY_H
#define KT_BODY_H

#include "../collision/shapes/ktShape.h"
#include "../foundation/ktMath.h"

#include <cstdint>

class ktFixture;
class ktJoint;
class ktWorld;
struct ktContactEdge;
struct ktFixtureDef;
struct ktJointEdge;

// ---------------------------------------------------------------------------- kinds and definition

/// The kind of a body.
enum ktBodyType
{
    kt_staticBody = 0,    ///< zero mass, zero velocity, moved only by the user
    kt_kinematicBody = 1, ///< zero mass, velocity set by the user, moved by the solver
    kt_dynamicBody = 2    ///< positive mass, velocity determined by forces and constraints
};

/// Everything needed to create a body. The world copies what it needs; the record may be reused.
struct ktBodyDef
{
    ktBodyDef()
        : type(kt_staticBody), position(0.0f, 0.0f), angle(0.0f), linearVelocity(0.0f, 0.0f),
          angularVelocity(0.0f), linearDamping(0.0f), angularDamping(0.0f), allowSleep(true),
          awake(true), fixedRotation(false), bullet(false), active(true), userData(nullptr),
          gravityScale(1.0f)
    {
    }

    ktBodyType type;       ///< the kind; static unless set
    ktVec2 position;       ///< world position of the body origin
    float angle;           ///< world angle in radians
    ktVec2 linearVelocity; ///< of the body origin
    float angularVelocity; ///< radians per second
    float linearDamping;   ///< reduces the linear velocity (1/s); 0 for none
    float angularDamping;  ///< reduces the angular velocity (1/s); 0 for none
    bool allowSleep;       ///< may fall asleep after resting long enough
    bool awake;            ///< starts awake
    bool fixedRotation;    ///< rotational inertia forced to zero
    bool bullet;           ///< continuous collision also against other dynamic bodies
    bool active;           ///< takes part in collision and simulation
    void* userData;        ///< carried, never interpreted
    float gravityScale;    ///< multiplier of the world gravity
};

// -------------------------------------------------------------------------------------------- body

/// A rigid frame with mass, pose and velocity that carries fixtures. Created and destroyed only by
/// the world, which owns its block. Operations that change the world's structure (fixtures, mass
/// overrides, type and transform changes) do nothing while the world is locked inside a step.
class ktBody
{
public:
    enum
    {
        e_islandFlag = 0x0001,        ///< already placed in the island being built
        e_awakeFlag = 0x0002,         ///< awake
        e_autoSleepFlag = 0x0004,     ///< may fall asleep
        e_bulletFlag = 0x0008,        ///< bullet
        e_fixedRotationFlag = 0x0010, ///< fixed rotation
        e_activeFlag = 0x0020         ///< takes part in collision and simulation
    };

    // ------------------------------------------------------------------------------- operations

    /// Attaches a new fixture (a copy of the definition with a clone of its shape). Null while the
    /// world is locked.
    ktFixture* CreateFixture(const ktFixtureDef* def);

    /// A fixture with that shape and density and every other field at its default.
    ktFixture* CreateFixture(const ktShape* shape, float density);

    /// Removes a fixture of this body, destroying its contacts (touching ones report EndContact).
    /// No destruction-listener call is made. Nothing while the world is locked.
    void DestroyFixture(ktFixture* fixture);

    /// Recomputes mass, centre of mass and inertia from the fixtures' densities, keeping the
    /// velocity of the body origin.
    void ResetMassData();

    /// Overrides the mass properties of a dynamic body (ignored otherwise, and while locked).
    void SetMassData(const ktMassData* data);

    /// Changes the kind; destroys every contact of the body so that the next pair search re-creates
    /// those the new kind allows. Ignored while locked or when unchanged.
    void SetType(ktBodyType type);

    /// Teleports the body origin; contacts at the new place are created at once. Does not wake the
    /// body. Ignored while locked.
    void SetTransform(const ktVec2& position, float angle);

    /// Adds the body to collision and simulation or removes it (with its proxies and contacts).
    /// Refused while the world is locked (a contract in debug builds; release builds leave the
    /// body as it is).
    void SetActive(bool flag);

    /// Sets or clears fixed rotation and recomputes the mass. The angular velocity is kept.
    void SetFixedRotation(bool flag);

    /// Moves every proxy to cover the motion from the sweep's start pose to the current transform.
    void SynchronizeFixtures();

    /// The two halves of SynchronizeFixtures: the fixtures' swept boxes, which bodies may compute
    /// on different threads at once, returning the displacement of the step; then the moves of the
    /// proxies in the broad-phase, on the thread that steps the world.
    ktVec2 ComputeFixtureBoxes();
    /// Second half of SynchronizeFixtures: moves the proxies by the step's displacement (m).
    void MoveFixtureProxies(const ktVec2& displacement);
    /// Whether MoveFixtureProxies would change the broad-phase: a proxy's box (as the first half
    /// left it) is no longer inside its fat box. Only reads, so that bodies may ask on several
    /// threads while the broad-phase stays as it is.
    bool LeftFatBoxes() const;

    /// The collision veto between two bodies: at least one must be dynamic, and no joint between
    /// them may forbid collision.
    bool ShouldCollide(const ktBody* other) const;

    /// Writes the body and its fixtures as creation code through ktLog, indexed by m_islandIndex.
    void Dump();

    // ---------------------------------------------------------------------------- inline queries

    /// The kind of the body.
    ktBodyType GetType() const { return m_type; }
    /// The pose of the body origin.
    const ktTransform& GetTransform() const { return m_xf; }
    /// World position of the body origin (m).
    const ktVec2& GetPosition() const { return m_xf.p; }
    /// World angle (rad), not wrapped to any range.
    float GetAngle() const { return m_sweep.a; }
    /// World position of the centre of mass (m).
    const ktVec2& GetWorldCenter() const { return m_sweep.c; }
    /// Centre of mass in body coordinates (m).
    const ktVec2& GetLocalCenter() const { return m_sweep.localCenter; }

    /// Ignored for a static body; a non-zero velocity wakes the body.
    void SetLinearVelocity(const ktVec2& v);
    /// Linear velocity of the centre of mass (m/s).
    const ktVec2& GetLinearVelocity() const { return m_linearVelocity; }
    /// Ignored for a static body; a non-zero velocity wakes the body.
    void SetAngularVelocity(float w);
    /// Angular velocity (rad/s), counter-clockwise positive.
    float GetAngularVelocity() const { return m_angularVelocity; }

    /// A force at a world point; dynamic bodies only. Wakes the body.
    void ApplyForce(const ktVec2& force, const ktVec2& point);
    /// Dynamic bodies only. Wakes the body.
    void ApplyTorque(float torque);
    /// An impulse at a world point changes the velocity at once; dynamic bodies only. Wakes it.
    void ApplyLinearImpulse(const ktVec2& impulse, const ktVec2& point);

    /// Mass (kg); 0 for static and kinematic bodies.
    float GetMass() const { return m_mass; }
    /// Rotational inertia about the body origin.
    float GetInertia() const
    {
        return m_I + m_mass * ktDot(m_sweep.localCenter, m_sweep.localCenter);
    }

    /// A body point in world coordinates.
    ktVec2 GetWorldPoint(const ktVec2& localPoint) const { return ktMul(m_xf, localPoint); }
    /// A body direction in world coordinates (rotation only).
    ktVec2 GetWorldVector(const ktVec2& localVector) const { return ktMul(m_xf.q, localVector); }
    /// A world point in body coordinates.
    ktVec2 GetLocalPoint(const ktVec2& worldPoint) const { return ktMulT(m_xf, worldPoint); }
    /// A world direction in body coordinates (rotation only).
    ktVec2 GetLocalVector(const ktVec2& worldVector) const { return ktMulT(m_xf.q, worldVector); }
    /// Velocity of the body's material point at a world point (m/s).
    ktVec2 GetLinearVelocityFromWorldPoint(const ktVec2& worldPoint) const
    {
        return m_linearVelocity + ktCross(m_angularVelocity, worldPoint - m_sweep.c);
    }

    /// Linear damping (1/s).
    float GetLinearDamping() const { return m_linearDamping; }
    /// Linear damping (1/s), non-negative.
    void SetLinearDamping(float damping) { m_linearDamping = damping; }
    /// Angular damping (1/s).
    float GetAngularDamping() const { return m_angularDamping; }
    /// Angular damping (1/s), non-negative.
    void SetAngularDamping(float damping) { m_angularDamping = damping; }
    /// Multiplier of the world gravity for this body.
    float GetGravityScale() const { return m_gravityScale; }
    /// Multiplier of the world gravity; 0 makes the body weightless.
    void SetGravityScale(float scale) { m_gravityScale = scale; }

    /// Whether continuous collision also runs against other dynamic bodies.
    bool IsBullet() const { return (m_flags & e_bulletFlag) != 0; }
    /// Whether the body is simulated this step; sleeping bodies cost nothing.
    bool IsAwake() const { return (m_flags & e_awakeFlag) != 0; }
    /// Whether the body takes part in collision and simulation.
    bool IsActive() const { return (m_flags & e_activeFlag) != 0; }
    /// Whether the rotational inertia is forced to zero, so that the body does not turn.
    bool IsFixedRotation() const { return (m_flags & e_fixedRotationFlag) != 0; }
    /// Whether the body may fall asleep after resting long enough.
    bool IsSleepingAllowed() const { return (m_flags & e_autoSleepFlag) != 0; }

    /// Waking resets the sleep timer; sleeping also stops the body and clears its force.
    void SetAwake(bool flag);
    /// Forbidding sleep wakes the body.
    void SetSleepingAllowed(bool flag);

    /// The first of the body's fixtures, or null; follow ktFixture::GetNext.
    ktFixture* GetFixtureList() { return m_fixtureList; }
    /// The first of the body's fixtures, or null; follow ktFixture::GetNext.
    const ktFixture* GetFixtureList() const { return m_fixtureList; }
    /// The first edge of the body's joint list, or null.
    ktJointEdge* GetJointList() { return m_jointList; }
    /// The first edge of the body's joint list, or null.
    const ktJointEdge* GetJointList() const { return m_jointList; }
    /// The first edge of the body's contact list (overlapping pairs, touching or not), or null.
    ktContactEdge* GetContactList() { return m_contactList; }
    /// The first edge of the body's contact list (overlapping pairs, touching or not), or null.
    const ktContactEdge* GetContactList() const { return m_contactList; }
    /// The next body in the world's body list, or null at its end.
    ktBody* GetNext() { return m_next; }
    /// The next body in the world's body list, or null at its end.
    const ktBody* GetNext() const { return m_next; }
    /// The opaque pointer of the definition or SetUserData; never freed by the engine.
    void* GetUserData() const { return m_userData; }
    /// Replaces the opaque pointer; the caller keeps ownership of what it points to.
    void SetUserData(void* data) { m_userData = data; }
    /// The world that owns the body.
    ktWorld* GetWorld() { return m_world; }
    /// The world that owns the body.
    const ktWorld* GetWorld() const { return m_world; }

    /// Re-derives the transform from the sweep's end pose.
    void SynchronizeTransform() { SynchronizeTransform(ktRotation(m_sweep.a)); }

    /// SynchronizeTransform with q, the rotation of m_sweep.a, computed by the caller.
    void SynchronizeTransform(const ktRotation& q)
    {
        m_xf.q = q;
        m_xf.p = m_sweep.c - ktMul(m_xf.q, m_sweep.localCenter);
    }

    /// Moves the sweep's start to the step fraction alpha and places the body there.
    void Advance(float alpha)
    {
        m_sweep.Advance(alpha);
        m_sweep.c = m_sweep.c0;
        m_sweep.a = m_sweep.a0;
        SynchronizeTransform();
    }

    // -------------------------------------------------------------------------------------- state
    // Construction belongs to the world. The world, the island builder, the solvers, the contacts
    // and the joints read and write the fields below directly.

    /// Copies the definition; called by the world only, which allocates the block.
    ktBody(const ktBodyDef* def, ktWorld* world);
    ~ktBody() {}

    ktBody(const ktBody&) = delete;
    ktBody& operator=(const ktBody&) = delete;

    ktBodyType m_type; ///< the kind
    uint16_t m_flags;  ///< the e_*Flag bits
    /// Position in the island being solved, and the index into the solver's state arrays.
    int m_islandIndex;

    ktTransform m_xf; ///< body-origin transform
    ktSweep m_sweep;  ///< motion of the centre of mass over the step

    ktVec2 m_linearVelocity; ///< of the centre of mass
    float m_angularVelocity; ///< angular velocity (rad/s)

    ktVec2 m_force; ///< accumulated force of the step (N), cleared after each step
    float m_torque; ///< accumulated torque of the step (N*m), cleared after each step

    ktWorld* m_world; ///< the owning world
    ktBody* m_prev;   ///< previous body in the world's list
    ktBody* m_next;   ///< next body in the world's list

    ktFixture* m_fixtureList; ///< head of the fixture list
    int m_fixtureCount;       ///< number of fixtures in m_fixtureList
    /// Place in the world's body list, counted from its head by each discrete solve: the parallel
    /// step updates the tree for the bodies that need it in this order, without a walk of the list.
    int m_listRank;

    ktJointEdge* m_jointList;     ///< head of the joint-edge list
    ktContactEdge* m_contactList; ///< head of the contact-edge list

    /// Mass (kg) and its inverse; both 0 for static and kinematic bodies.
    ///@{
    float m_mass, m_invMass;
    ///@}
    /// Rotational inertia about the centre of mass (kg m^2), and its inverse.
    ///@{
    float m_I, m_invI;
    ///@}

    float m_linearDamping;  ///< linear damping (1/s)
    float m_angularDamping; ///< angular damping (1/s)
    float m_gravityScale;   ///< multiplier of the world gravity

    /// Seconds the body has been slow enough to sleep.
    float m_sleepTime;

    void* m_userData; ///< opaque user pointer

private:
    /// Whether the owning world is inside its step.
    bool IsWorldLocked() const;

    /// Stores a new local centre of mass, moving the world centre with it but keeping the pose and
    /// the velocity of the body origin.
    void MoveCenter(const ktVec2& localCenter);

    /// Sets m_I and m_invI from the rotational inertia about the body origin and the local centre
    /// of mass (m_mass already set). A body with fixed rotation, or whose central inertia is not
    /// positive, gets none.
    void SetCentralInertia(float originInertia, const ktVec2& localCenter);

    /// Destroys every contact of the body through the contact manager.
    void DestroyContacts();
};

// ------------------------------------------------------------------------------------ inline
// bodies

inline void ktBody::SetAwake(bool flag)
{
    if (flag)
    {
        if ((m_flags & e_awakeFlag) == 0)
        {
            m_flags |= e_awakeFlag;
            m_sleepTime = 0.0f;
        }
    }
    else
    {
        m_flags &= ~e_awakeFlag;
        m_sleepTime = 0.0f;
        m_linearVelocity.SetZero();
        m_angularVelocity = 0.0f;
        m_force.SetZero();
        m_torque = 0.0f;
    }
}

inline void ktBody::SetSleepingAllowed(bool flag)
{
    if (flag)
    {
        m_flags |= e_autoSleepFlag;
    }
    else
    {
        m_flags &= ~e_autoSleepFlag;
        SetAwake(true);
    }
}

inline void ktBody::SetLinearVelocity(const ktVec2& v)
{
    if (m_type == kt_staticBody)
    {
        return;
    }
    if (ktDot(v, v) > 0.0f)
    {
        SetAwake(true);
    }
    m_linearVelocity = v;
}

inline void ktBody::SetAngularVelocity(float w)
{
    if (m_type == kt_staticBody)
    {
        return;
    }
    if (w * w > 0.0f)
    {
        SetAwake(true);
    }
    m_angularVelocity = w;
}

inline void ktBody::ApplyForce(const ktVec2& force, const ktVec2& point)
{
    if (m_type != kt_dynamicBody)
    {
        return;
    }
    SetAwake(true);
    m_force += force;
    m_torque += ktCross(point - m_sweep.c, force);
}

inline void ktBody::ApplyTorque(float torque)
{
    if (m_type != kt_dynamicBody)
    {
        return;
    }
    SetAwake(true);
    m_torque += torque;
}

inline void ktBody::ApplyLinearImpulse(const ktVec2& impulse, const ktVec2& point)
{
    if (m_type != kt_dynamicBody)
    {
        return;
    }
    SetAwake(true);
    m_linearVelocity += m_invMass * impulse;
    m_angularVelocity += m_invI * ktCross(point - m_sweep.c, impulse);
}

#endif
