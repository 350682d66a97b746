// Sections: life cycle - discrete solve - time-of-impact solve - shared steps.
//
// The discrete solve is a semi-implicit Euler step: velocities are integrated first (gravity,
// forces, damping), the constraints act on the new velocities, and positions are then integrated
// with the constrained velocities. Position drift left by the velocity solve is removed by the
// non-linear Gauss-Seidel position iterations of the contacts and joints.
#include "dynamics/ktIsland.h"

#include "dynamics/contacts/ktContact.h"
#include "dynamics/contacts/ktContactSolver.h"
#include "dynamics/ktWorldCallbacks.h"
#include "foundation/ktStackAllocator.h"
#include "foundation/ktTimer.h"
#include "joints/ktJoint.h"

// ------------------------------------------------------------------------------------ life cycle

ktIsland::ktIsland(int bodyCapacity, int contactCapacity, int jointCapacity,
                   ktStackAllocator* allocator, ktContactListener* listener)
{
    m_bodyCapacity = bodyCapacity;
    m_contactCapacity = contactCapacity;
    m_jointCapacity = jointCapacity;
    m_bodyCount = 0;
    m_contactCount = 0;
    m_jointCount = 0;

    m_allocator = allocator;
    m_listener = listener;

    m_bodies = static_cast<ktBody**>(allocator->Allocate(bodyCapacity * sizeof(ktBody*)));
    m_contacts =
        static_cast<ktContact**>(allocator->Allocate(contactCapacity * sizeof(ktContact*)));
    m_joints = static_cast<ktJoint**>(allocator->Allocate(jointCapacity * sizeof(ktJoint*)));

    m_velocities = static_cast<ktVelocity*>(allocator->Allocate(bodyCapacity * sizeof(ktVelocity)));
    m_positions = static_cast<ktPosition*>(allocator->Allocate(bodyCapacity * sizeof(ktPosition)));
}

ktIsland::~ktIsland()
{
    // Stack discipline: the reverse of the allocation order.
    m_allocator->Free(m_positions);
    m_allocator->Free(m_velocities);
    m_allocator->Free(m_joints);
    m_allocator->Free(m_contacts);
    m_allocator->Free(m_bodies);
}

// -------------------------------------------------------------------------------- discrete solve

void ktIsland::Solve(ktProfile* profile, const ktTimeStep& step, const ktVec2& gravity,
                     bool allowSleep)
{
    float h = step.dt;

    IntegrateVelocities(h, gravity);

    bool positionSolved;
    if (m_contactCount == 0 && m_jointCount == 0)
    {
        // A lone body: nothing to initialise or iterate, and the position iterations, if any,
        // converge at once. Such islands are many while bodies fly free, so they skip the solver
        // and the clock, whose readings would cost more than the body's whole integration.
        profile->solveInit = 0.0f;
        profile->solveVelocity = 0.0f;
        profile->solvePosition = 0.0f;
        IntegratePositions(h);
        StoreBodies();
        positionSolved = step.positionIterations > 0;
    }
    else
    {
        positionSolved = SolveConstraints(profile, step);
    }

    if (allowSleep)
    {
        Sleep(h, positionSolved);
    }
}

void ktIsland::IntegrateVelocities(float h, const ktVec2& gravity)
{
    // The sweep's start is the start of the step for the continuous pass.
    for (int i = 0; i < m_bodyCount; ++i)
    {
        ktBody* b = m_bodies[i];

        ktVec2 c = b->m_sweep.c;
        float a = b->m_sweep.a;
        ktVec2 v = b->m_linearVelocity;
        float w = b->m_angularVelocity;

        b->m_sweep.c0 = b->m_sweep.c;
        b->m_sweep.a0 = b->m_sweep.a;

        if (b->m_type == kt_dynamicBody)
        {
            v += h * (b->m_gravityScale * gravity + b->m_invMass * b->m_force);
            w += h * b->m_invI * b->m_torque;

            // Damping by 1 - h c, the first-order approximation of exp(-h c), clamped so that a
            // large coefficient stops the body within the step but never reverses it.
            v *= ktClamp(1.0f - h * b->m_linearDamping, 0.0f, 1.0f);
            w *= ktClamp(1.0f - h * b->m_angularDamping, 0.0f, 1.0f);
        }

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }
}

bool ktIsland::SolveConstraints(ktProfile* profile, const ktTimeStep& step)
{
    // One clock reading per phase boundary: each phase's time is the difference of two readings.
    // Small islands are many, and a reading costs about as much as solving a small island.
    ktTimer timer;

    ktSolverData solverData;
    solverData.step = step;
    solverData.positions = m_positions;
    solverData.velocities = m_velocities;

    ktContactSolverDef contactSolverDef;
    contactSolverDef.step = step;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    contactSolverDef.allocator = m_allocator;

    ktContactSolver contactSolver(&contactSolverDef);
    contactSolver.InitializeVelocityConstraints();

    if (step.warmStarting)
    {
        contactSolver.WarmStart();
    }

    for (int i = 0; i < m_jointCount; ++i)
    {
        m_joints[i]->InitVelocityConstraints(solverData);
    }

    float initEnd = timer.GetMilliseconds();
    profile->solveInit = initEnd;

    for (int i = 0; i < step.velocityIterations; ++i)
    {
        for (int j = 0; j < m_jointCount; ++j)
        {
            m_joints[j]->SolveVelocityConstraints(solverData);
        }

        contactSolver.SolveVelocityConstraints();
    }

    // Kept for warm starting the next step and for PostSolve.
    contactSolver.StoreImpulses();
    float velocityEnd = timer.GetMilliseconds();
    profile->solveVelocity = velocityEnd - initEnd;

    IntegratePositions(step.dt);

    bool positionSolved = false;
    for (int i = 0; i < step.positionIterations; ++i)
    {
        bool contactsOkay = contactSolver.SolvePositionConstraints();

        // Every joint is corrected in every iteration, whatever the others report.
        bool jointsOkay = true;
        for (int j = 0; j < m_jointCount; ++j)
        {
            bool jointOkay = m_joints[j]->SolvePositionConstraints(solverData);
            jointsOkay = jointsOkay && jointOkay;
        }

        if (contactsOkay && jointsOkay)
        {
            positionSolved = true;
            break;
        }
    }

    StoreBodies();

    profile->solvePosition = timer.GetMilliseconds() - velocityEnd;

    Report(contactSolver.m_velocityConstraints);
    return positionSolved;
}

void ktIsland::Sleep(float h, bool positionSolved)
{
    float minSleepTime = kt_maxFloat;

    const float linTolSqr = kt_linearSleepTolerance * kt_linearSleepTolerance;
    const float angTolSqr = kt_angularSleepTolerance * kt_angularSleepTolerance;

    for (int i = 0; i < m_bodyCount; ++i)
    {
        ktBody* b = m_bodies[i];
        if (b->GetType() == kt_staticBody)
        {
            continue;
        }

        if ((b->m_flags & ktBody::e_autoSleepFlag) == 0 ||
            b->m_angularVelocity * b->m_angularVelocity > angTolSqr ||
            ktDot(b->m_linearVelocity, b->m_linearVelocity) > linTolSqr)
        {
            b->m_sleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            b->m_sleepTime += h;
            minSleepTime = ktMin(minSleepTime, b->m_sleepTime);
        }
    }

    // The island sleeps as a whole, and only once its overlaps are resolved: a body left
    // penetrating would otherwise stay stuck in its neighbour.
    if (minSleepTime >= kt_timeToSleep && positionSolved)
    {
        for (int i = 0; i < m_bodyCount; ++i)
        {
            m_bodies[i]->SetAwake(false);
        }
    }
}

// ------------------------------------------------------------------------- time-of-impact solve

void ktIsland::SolveTOI(const ktTimeStep& subStep, int toiIndexA, int toiIndexB)
{
    for (int i = 0; i < m_bodyCount; ++i)
    {
        ktBody* b = m_bodies[i];
        m_positions[i].c = b->m_sweep.c;
        m_positions[i].a = b->m_sweep.a;
        m_velocities[i].v = b->m_linearVelocity;
        m_velocities[i].w = b->m_angularVelocity;
    }

    ktContactSolverDef contactSolverDef;
    contactSolverDef.contacts = m_contacts;
    contactSolverDef.count = m_contactCount;
    contactSolverDef.allocator = m_allocator;
    contactSolverDef.step = subStep;
    contactSolverDef.positions = m_positions;
    contactSolverDef.velocities = m_velocities;
    ktContactSolver contactSolver(&contactSolverDef);

    // Move the two event bodies out of overlap; everything else holds still.
    for (int i = 0; i < subStep.positionIterations; ++i)
    {
        if (contactSolver.SolveTOIPositionConstraints(toiIndexA, toiIndexB))
        {
            break;
        }
    }

    // The resolved poses are the new start of the motion for the rest of the step.
    m_bodies[toiIndexA]->m_sweep.c0 = m_positions[toiIndexA].c;
    m_bodies[toiIndexA]->m_sweep.a0 = m_positions[toiIndexA].a;
    m_bodies[toiIndexB]->m_sweep.c0 = m_positions[toiIndexB].c;
    m_bodies[toiIndexB]->m_sweep.a0 = m_positions[toiIndexB].a;

    // No warm start and no stored impulses: the sub-step's impulses belong to this event only.
    contactSolver.InitializeVelocityConstraints();
    for (int i = 0; i < subStep.velocityIterations; ++i)
    {
        contactSolver.SolveVelocityConstraints();
    }

    IntegratePositions(subStep.dt);
    StoreBodies();

    Report(contactSolver.m_velocityConstraints);
}

// ---------------------------------------------------------------------------------- shared steps

void ktIsland::IntegratePositions(float h)
{
    for (int i = 0; i < m_bodyCount; ++i)
    {
        ktVec2 c = m_positions[i].c;
        float a = m_positions[i].a;
        ktVec2 v = m_velocities[i].v;
        float w = m_velocities[i].w;

        // Bound the motion of one step; the solver is not stable for larger jumps.
        ktVec2 translation = h * v;
        if (ktDot(translation, translation) > kt_maxTranslationSquared)
        {
            float ratio = kt_maxTranslation / translation.Length();
            v *= ratio;
        }

        float rotation = h * w;
        if (rotation * rotation > kt_maxRotationSquared)
        {
            float ratio = kt_maxRotation / ktAbs(rotation);
            w *= ratio;
        }

        c += h * v;
        a += h * w;

        m_positions[i].c = c;
        m_positions[i].a = a;
        m_velocities[i].v = v;
        m_velocities[i].w = w;
    }
}

void ktIsland::StoreBodies()
{
    for (int i = 0; i < m_bodyCount; ++i)
    {
        ktBody* body = m_bodies[i];
        body->m_sweep.c = m_positions[i].c;
        body->m_sweep.a = m_positions[i].a;
        body->m_linearVelocity = m_velocities[i].v;
        body->m_angularVelocity = m_velocities[i].w;
        body->SynchronizeTransform();
    }
}

void ktIsland::Report(const ktContactVelocityConstraint* constraints)
{
    if (m_listener == nullptr)
    {
        return;
    }

    for (int i = 0; i < m_contactCount; ++i)
    {
        const ktContactVelocityConstraint* vc = constraints + i;

        ktContactImpulse impulse;
        impulse.count = vc->pointCount;
        for (int j = 0; j < vc->pointCount; ++j)
        {
            impulse.normalImpulses[j] = vc->points[j].normalImpulse;
            impulse.tangentImpulses[j] = vc->points[j].tangentImpulse;
        }

        m_listener->PostSolve(m_contacts[i], &impulse);
    }
}
