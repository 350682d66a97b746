// The world: the root object that owns everything simulated, runs the step (pair search, narrow
// phase, island solve, continuous pass), answers box queries and ray casts, draws itself for
// debugging and dumps itself as creation code.
//
// Sections: lifetime and listeners - creation and destruction - stepping - queries - drawing and
// dump - settings and statistics - state.
#ifndef KT_WORLD_H
#define KT_WORLD_H

#include "../collision/ktAABB.h"
#include "../foundation/ktBlockAllocator.h"
#include "../foundation/ktDraw.h"
#include "../foundation/ktMath.h"
#include "../foundation/ktStackAllocator.h"
#include "../tasks/ktTaskSystem.h"
#include "ktContactManager.h"
#include "ktTimeStep.h"
#include "ktWorldCallbacks.h"

class ktBody;
class ktContact;
class ktFixture;
class ktGearJoint;
class ktJoint;
struct ktBodyDef;
struct ktJointDef;

/// Owns bodies, fixtures, shapes, contacts and joints through its block allocator and the step's
/// temporaries through its stack allocator. While Step runs the world is locked: creating or
/// destroying bodies, fixtures or joints is refused (null or no effect), so listeners must defer
/// such changes to after the step. A world is stepped by one thread at a time; independent worlds
/// may be stepped on different threads at once.
class ktWorld
{
public:
    // ------------------------------------------------------------------- lifetime and listeners

    /// An empty world with the given gravity (m/s^2), sleep, warm starting and continuous collision
    /// on.
    explicit ktWorld(const ktVec2& gravity);

    /// Frees everything at once, calling no listener.
    ~ktWorld();

    ktWorld(const ktWorld&) = delete;
    ktWorld& operator=(const ktWorld&) = delete;

    /// Told about joints and fixtures destroyed implicitly with their body.
    void SetDestructionListener(ktDestructionListener* listener)
    {
        m_destructionListener = listener;
    }
    /// Replaces the pair filter (the default applies the fixtures' groups and masks); null lets
    /// every pair through. The world does not own it.
    void SetContactFilter(ktContactFilter* filter) { m_contactManager.m_contactFilter = filter; }
    /// Receives begin, end, pre-solve and post-solve events; null for none. The world does not own
    /// it.
    void SetContactListener(ktContactListener* listener)
    {
        m_contactManager.m_contactListener = listener;
    }
    /// The drawing interface DrawDebugData uses; null for none. The world does not own it.
    void SetDebugDraw(ktDraw* debugDraw) { m_debugDraw = debugDraw; }

    /// The threads the step hands its parallel parts to; null (the default) steps on the calling
    /// thread alone. The results are the same bits either way and at every worker count. Listeners
    /// are still called only on the thread that calls Step, one call at a time. The system must
    /// outlive its use by the world; nothing while locked.
    void SetTaskSystem(ktTaskSystem* tasks)
    {
        if (IsLocked() == false)
        {
            m_taskSystem = tasks;
        }
    }
    /// The task system of SetTaskSystem, or null.
    ktTaskSystem* GetTaskSystem() const { return m_taskSystem; }

    // --------------------------------------------------------------- creation and destruction

    /// Null while locked.
    ktBody* CreateBody(const ktBodyDef* def);

    /// Destroys the body's joints (each reported to the destruction listener first, after the
    /// gears coupling it, as for DestroyJoint), its contacts (touching ones report EndContact) and
    /// its fixtures (each reported first). Nothing while locked.
    void DestroyBody(ktBody* body);

    /// Null while locked. The bodies are not woken.
    ktJoint* CreateJoint(const ktJointDef* def);

    /// Wakes both bodies; not reported to the destruction listener. The gears coupling the joint
    /// are destroyed first, each reported to the destruction listener. Nothing while locked.
    void DestroyJoint(ktJoint* joint);

    // -------------------------------------------------------------------------------- stepping

    /// Advances the world by dt seconds. A zero dt updates the contacts (callbacks included) but
    /// moves nothing.
    void Step(float dt, int velocityIterations, int positionIterations);

    /// Zeroes every body's force and torque.
    void ClearForces();

    // --------------------------------------------------------------------------------- queries

    /// Reports every fixture child whose fat box overlaps the box; callers test exact overlap.
    void QueryAABB(ktQueryCallback* callback, const ktAABB& aabb) const;

    /// Reports the fixtures the segment from point1 to point2 hits, steered by the callback's
    /// return values.
    void RayCast(ktRayCastCallback* callback, const ktVec2& point1, const ktVec2& point2) const;

    // ------------------------------------------------------------------------- drawing and dump

    /// Draws what the debug draw's flags ask for; nothing without a debug draw.
    void DrawDebugData();

    /// Writes the world as creation code through ktLog; nothing while locked.
    void Dump();

    // ----------------------------------------------------------------- settings and statistics

    /// The newest body, or null; follow ktBody::GetNext.
    ktBody* GetBodyList() { return m_bodyList; }
    /// The newest body, or null; follow ktBody::GetNext.
    const ktBody* GetBodyList() const { return m_bodyList; }
    /// The newest joint, or null; follow ktJoint::GetNext.
    ktJoint* GetJointList() { return m_jointList; }
    /// The newest joint, or null; follow ktJoint::GetNext.
    const ktJoint* GetJointList() const { return m_jointList; }
    /// The newest contact (overlapping fat boxes, touching or not), or null; follow
    /// ktContact::GetNext.
    ktContact* GetContactList() { return m_contactManager.m_contactList; }
    /// The newest contact, or null; follow ktContact::GetNext.
    const ktContact* GetContactList() const { return m_contactManager.m_contactList; }

    /// Number of bodies.
    int GetBodyCount() const { return m_bodyCount; }
    /// Number of joints.
    int GetJointCount() const { return m_jointCount; }
    /// Number of contacts, touching or not.
    int GetContactCount() const { return m_contactManager.m_contactCount; }
    /// The most bytes a step's temporaries have held at once so far.
    int GetStackPeak() const { return m_stackAllocator.GetMaxAllocation(); }

    /// Switching sleep off wakes every body.
    void SetAllowSleeping(bool flag);
    /// Whether bodies may fall asleep.
    bool GetAllowSleeping() const { return m_allowSleep; }

    /// Whether the solver starts from the last step's impulses; off converges more slowly (for
    /// testing).
    void SetWarmStarting(bool flag) { m_warmStarting = flag; }
    /// Whether the solver starts from the last step's impulses.
    bool GetWarmStarting() const { return m_warmStarting; }
    /// How the contact passes order their constraints: kt_colourOrder (the default) folds a deep
    /// island's levels onto a few colours, so that far more contacts are solved side by side;
    /// kt_islandOrder keeps, for each body, the order the island search found its contacts in
    /// (see ktSolverOrder). They give the same bits wherever an island is shallower than the
    /// colours, and their own bits elsewhere.
    void SetConstraintOrder(ktConstraintOrder order) { m_constraintOrder = order; }
    /// The constraint order of SetConstraintOrder.
    ktConstraintOrder GetConstraintOrder() const { return m_constraintOrder; }
    /// Whether the continuous pass keeps fast bodies from tunnelling through static ones (and
    /// bullets through any).
    void SetContinuousPhysics(bool flag) { m_continuousPhysics = flag; }
    /// Whether the continuous pass runs.
    bool GetContinuousPhysics() const { return m_continuousPhysics; }
    /// With sub-stepping the continuous pass resolves one event per step.
    void SetSubStepping(bool flag) { m_subStepping = flag; }
    /// Whether the continuous pass stops after one event per step.
    bool GetSubStepping() const { return m_subStepping; }

    /// Number of broad-phase proxies (one per active fixture child).
    int GetProxyCount() const;
    /// Height of the broad-phase tree.
    int GetTreeHeight() const;
    /// Largest height difference between two sibling subtrees of the broad-phase tree.
    int GetTreeBalance() const;
    /// Sum of the tree's node perimeters over the root's: 1 is ideal, larger is worse.
    float GetTreeQuality() const;

    /// Gravity (m/s^2); does not wake sleeping bodies.
    void SetGravity(const ktVec2& gravity) { m_gravity = gravity; }
    /// Gravity (m/s^2).
    ktVec2 GetGravity() const { return m_gravity; }

    /// True inside Step (and so inside its callbacks), where structural changes are refused.
    bool IsLocked() const { return (m_flags & e_locked) == e_locked; }

    /// Whether forces and torques are cleared after every step (on by default). Off, a force
    /// applied once keeps acting in every following step.
    void SetAutoClearForces(bool flag)
    {
        if (flag)
        {
            m_flags |= e_clearForces;
        }
        else
        {
            m_flags &= ~e_clearForces;
        }
    }
    /// Whether forces and torques are cleared after every step.
    bool GetAutoClearForces() const { return (m_flags & e_clearForces) == e_clearForces; }

    /// The broad-phase and the contact list, read-only.
    const ktContactManager& GetContactManager() const { return m_contactManager; }

    /// Timings of the last step.
    const ktProfile& GetProfile() const { return m_profile; }

private:
    friend class ktBody;
    friend class ktFixture;
    friend struct ktSnapshotFields;

    enum
    {
        e_newFixture = 0x0001,  ///< the next step first runs the pair search
        e_locked = 0x0002,      ///< a step is running
        e_clearForces = 0x0004, ///< forces are cleared at the end of each step
    };

    /// The task system the step's phases use: none when the system has a single worker, whose
    /// loops would only add the parallel phases' bookkeeping to the serial step's work.
    ktTaskSystem* StepTasks() const
    {
        return m_taskSystem && m_taskSystem->GetWorkerCount() > 1 ? m_taskSystem : nullptr;
    }

    /// The discrete solve: islands, then proxy synchronisation and the pair search.
    void Solve(const ktTimeStep& step);

    /// Moves the proxies of the bodies the discrete solve moved (the boxes on the task system's
    /// workers when there is one); with prepareTOI also clears every body's island flag for the
    /// fresh continuous pass (Solve reset the sweeps). A parallel solve's parts do all of it but
    /// the tree's updates themselves (ktMovePartProxies).
    void SynchronizeMovedFixtures(bool prepareTOI);

    /// Whether the discrete solve must report each island before it searches the next. An
    /// application's PostSolve may change what a later island of the step sees (wake, push or
    /// move bodies, change gravity or the sleep setting), so with a contact listener of the
    /// application's each island that has contacts is solved and reported before the search goes
    /// on, exactly as if the islands were solved one by one. Without one nothing can tell the
    /// difference, and the step gathers all its islands and solves them together. Islands
    /// without contacts report nothing, so they are always gathered with the next.
    bool SolvesIslandByIsland() const;

    /// The listener the islands report PostSolve to: the application's, or null for none.
    ktContactListener* IslandListener() const;

    /// The continuous pass: earliest impacts first, in small sub-step islands.
    void SolveTOI(const ktTimeStep& step);

    void DrawShape(ktFixture* fixture, const ktTransform& xf, const ktColor& color);
    void DrawJoint(ktJoint* joint);

    /// Marks for filtering every contact between the two bodies (after a joint that forbids their
    /// collision came or went).
    static void FlagContactsBetween(ktBody* bodyA, ktBody* bodyB);

    /// A gear that couples the joint, or null.
    static ktGearJoint* FindGearCoupling(const ktJoint* joint);

    /// Destroys the gears that couple the joint, each reported to the destruction listener first.
    void DestroyGearsCoupling(ktJoint* joint);

    // ----------------------------------------------------------------------------------- state

    ktBlockAllocator m_blockAllocator;
    ktStackAllocator m_stackAllocator;

    int m_flags;

    ktContactManager m_contactManager;

    ktBody* m_bodyList;
    ktJoint* m_jointList;

    int m_bodyCount;
    int m_jointCount;

    ktVec2 m_gravity;
    bool m_allowSleep;

    ktDestructionListener* m_destructionListener;
    ktDraw* m_debugDraw;
    ktTaskSystem* m_taskSystem;

    /// Inverse time step of the previous step with dt > 0, for the warm-starting ratio.
    float m_inv_dt0;

    bool m_warmStarting;
    ktConstraintOrder m_constraintOrder;
    bool m_continuousPhysics;
    bool m_subStepping;

    /// False while a sub-stepped continuous pass is unfinished.
    bool m_stepComplete;

    ktProfile m_profile;

    /// Set by Solve when it has done the fresh continuous pass's reset of the bodies and of the
    /// contacts from m_toiResetHead on; SolveTOI then resets only the contacts created since,
    /// which sit before m_toiResetHead in the newest-first list.
    bool m_toiStateReset;
    ktContact* m_toiResetHead;
};

#endif
