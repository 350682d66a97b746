// An island: bodies connected through touching contacts and joints, solved together. The same
// record serves the discrete step (one island per connected group) and the continuous pass (one
// small island per time-of-impact event).
#ifndef KT_ISLAND_H
#define KT_ISLAND_H

#include "dynamics/ktBody.h"
#include "dynamics/ktTimeStep.h"
#include "foundation/ktMath.h"

class ktContact;
class ktContactListener;
class ktJoint;
class ktStackAllocator;
struct ktContactVelocityConstraint;

/// All arrays come from the world's stack allocator and return to it in reverse order, so an
/// island must be destroyed before anything allocated earlier is freed.
class ktIsland
{
public:
    ktIsland(int bodyCapacity, int contactCapacity, int jointCapacity, ktStackAllocator* allocator,
             ktContactListener* listener);
    ~ktIsland();

    ktIsland(const ktIsland&) = delete;
    ktIsland& operator=(const ktIsland&) = delete;

    void Clear()
    {
        m_bodyCount = 0;
        m_contactCount = 0;
        m_jointCount = 0;
    }

    /// The caller guarantees the capacities.
    void Add(ktBody* body)
    {
        body->m_islandIndex = m_bodyCount;
        m_bodies[m_bodyCount] = body;
        ++m_bodyCount;
    }
    void Add(ktContact* contact)
    {
        m_contacts[m_contactCount] = contact;
        ++m_contactCount;
    }
    void Add(ktJoint* joint)
    {
        m_joints[m_jointCount] = joint;
        ++m_jointCount;
    }

    /// Integrates velocities, solves joints and contacts, integrates positions, corrects them,
    /// reports PostSolve, and puts the island to sleep once every body in it has rested long
    /// enough. The phase timings are written into profile.
    void Solve(ktProfile* profile, const ktTimeStep& step, const ktVec2& gravity, bool allowSleep);

    /// Resolves one time-of-impact event: moves the two event bodies (island indices toiIndexA and
    /// toiIndexB) out of overlap, then lets the whole island move for the rest of the step.
    void SolveTOI(const ktTimeStep& subStep, int toiIndexA, int toiIndexB);

    /// PostSolve for every contact of the island with the impulses the solver accumulated.
    void Report(const ktContactVelocityConstraint* constraints);

    ktStackAllocator* m_allocator;
    ktContactListener* m_listener;

    ktBody** m_bodies;
    ktContact** m_contacts;
    ktJoint** m_joints;

    ktPosition* m_positions;
    ktVelocity* m_velocities;

    int m_bodyCount;
    int m_jointCount;
    int m_contactCount;

    int m_bodyCapacity;
    int m_contactCapacity;
    int m_jointCapacity;

private:
    /// The first step of the discrete solve: gravity, forces and damping into the velocity array.
    void IntegrateVelocities(float h, const ktVec2& gravity);

    /// The contact solver and the joints on the island, through positions and back into the
    /// bodies, with the phase timings and PostSolve; true when the position iterations converged.
    bool SolveConstraints(ktProfile* profile, const ktTimeStep& step);

    /// Puts the island to sleep once all its bodies have been slow long enough.
    void Sleep(float h, bool positionSolved);

    /// Advances every body's pose by h with the per-step speed limits, which scale the velocity
    /// down too.
    void IntegratePositions(float h);

    /// Writes the solved positions and velocities back into the bodies and their transforms.
    void StoreBodies();
};

#endif
