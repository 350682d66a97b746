// The interfaces through which the application observes and steers a world: destruction notices,
// the contact filter (with the default collision rule), contact events, and the callbacks of the
// box query and the ray cast. The world keeps plain, non-owning pointers to them.
#ifndef KT_WORLD_CALLBACKS_H
#define KT_WORLD_CALLBACKS_H

#include "../foundation/ktMath.h"
#include "../foundation/ktSettings.h"

class ktContact;
class ktFixture;
class ktJoint;
struct ktManifold;

/// Told that a joint or fixture is about to be destroyed implicitly, because its body is being
/// destroyed. Explicit destruction is not reported: the caller knows about it.
class ktDestructionListener
{
public:
    virtual ~ktDestructionListener() {}

    /// The joint is about to go with one of its bodies (or a gear with a joint it couples): drop
    /// every reference to it.
    virtual void SayGoodbye(ktJoint* joint) = 0;
    /// The fixture is about to go with its body: drop every reference to it.
    virtual void SayGoodbye(ktFixture* fixture) = 0;
};

/// Decides whether two fixtures may collide. The default rule: fixtures of the same non-zero group
/// collide exactly when the group is positive; otherwise each fixture's mask must accept the
/// other's categories.
class ktContactFilter
{
public:
    virtual ~ktContactFilter() {}

    /// True when the pair may collide; called inside the step, so it must not change the world.
    virtual bool ShouldCollide(ktFixture* fixtureA, ktFixture* fixtureB);
};

/// The impulses the velocity solver accumulated for each manifold point during a step.
struct ktContactImpulse
{
    float normalImpulses[kt_maxManifoldPoints];  ///< normal impulse per point (N*s)
    float tangentImpulses[kt_maxManifoldPoints]; ///< friction impulse per point (N*s)
    int count;                                   ///< valid entries, 1 or 2
};

/// Contact events. All run inside the world's locked step (EndContact also from destruction
/// outside it), so they must not create or destroy bodies, fixtures or joints; record what should
/// change and apply it after the step.
class ktContactListener
{
public:
    virtual ~ktContactListener() {}

    /// Two fixtures start touching.
    virtual void BeginContact(ktContact* contact) { (void)contact; }

    /// Two fixtures stop touching, or a touching contact is destroyed.
    virtual void EndContact(ktContact* contact) { (void)contact; }

    /// At every update of a touching, non-sensor contact, before the solver sees it. Disabling the
    /// contact here keeps it out of this step's solve.
    virtual void PreSolve(ktContact* contact, const ktManifold* oldManifold)
    {
        (void)contact;
        (void)oldManifold;
    }

    /// After the solver, with the impulses it applied. The islands of a step are searched and
    /// solved one after another, each after the PostSolve of the one before, so what this changes
    /// (a wake-up, an impulse, gravity, the sleep setting) reaches the later islands of the step.
    virtual void PostSolve(ktContact* contact, const ktContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }
};

/// Receives the fixtures whose fat boxes overlap a query box.
class ktQueryCallback
{
public:
    virtual ~ktQueryCallback() {}

    /// False ends the query.
    virtual bool ReportFixture(ktFixture* fixture) = 0;
};

/// Receives the fixtures a ray hits, in no particular order.
class ktRayCastCallback
{
public:
    virtual ~ktRayCastCallback() {}

    /// Steers the cast: a negative value ignores this fixture, 0 ends the cast, a fraction in
    /// (0, 1] clips the ray there. Returning `fraction` finds the closest hit; returning 1 reports
    /// every hit.
    virtual float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                                float fraction) = 0;
};

#endif
