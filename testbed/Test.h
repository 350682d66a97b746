// The scene framework of the testbed: the settings record the control panel edits, the registry
// row, the random helpers, and `Test`, the base class of every scene. A scene owns its world; the
// base turns the settings into a time step, draw flags and solver switches, steps and draws the
// world, prints the overlays, drags bodies with a mouse joint, fires bombs and records contact
// points for drawing.
//
// Sections: settings and registry - random numbers - contact points and listeners - scene base.
#ifndef TESTBED_TEST_H
#define TESTBED_TEST_H

#include "DebugDraw.h"

#include "kinetra.h"

#include "collision/ktManifold.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktTimeStep.h"
#include "dynamics/ktWorld.h"
#include "dynamics/ktWorldCallbacks.h"
#include "joints/ktMouseJoint.h"

class Test;

// --------------------------------------------------------------------------- settings and registry

/// What the control panel and the keys edit; handed to every scene's Step. The flags are ints
/// because they are bound to check boxes; a value greater than 0 means on.
struct Settings
{
    Settings()
        : viewCenter(0.0f, 20.0f), hz(60.0f), velocityIterations(8), positionIterations(3),
          drawShapes(1), drawJoints(1), drawAABBs(0), drawPairs(0), drawContactPoints(0),
          drawContactNormals(0), drawContactForces(0), drawFrictionForces(0), drawCOMs(0),
          drawStats(0), drawProfile(0), enableWarmStarting(1), enableContinuous(1),
          enableSubStepping(0), pause(0), singleStep(0), taskSystem(nullptr)
    {
    }

    ktVec2 viewCenter; ///< world point at the centre of the view; scenes may follow a body with it
    float hz;          ///< steps per second; the shell overwrites it every frame
    int velocityIterations;
    int positionIterations;
    int drawShapes;
    int drawJoints;
    int drawAABBs;
    int drawPairs;
    int drawContactPoints;
    int drawContactNormals;
    int drawContactForces;  ///< each contact point's normal impulse, along the normal
    int drawFrictionForces; ///< each contact point's friction impulse, along the tangent
    int drawCOMs;
    int drawStats;
    int drawProfile;
    int enableWarmStarting;
    int enableContinuous;
    int enableSubStepping;
    int pause;
    int singleStep;           ///< one step while paused; cleared by the scene that takes it
    ktTaskSystem* taskSystem; ///< what the scene's world steps on; null: the serial step
};

/// Creates a scene; the caller owns the result.
typedef Test* TestCreateFcn();

/// A registry row: the scene's title and its factory.
struct TestEntry
{
    const char* name;
    TestCreateFcn* createFcn;
};

/// The scene registry in list order, ended by a row whose name and factory are both null.
extern TestEntry g_testEntries[];

// ---------------------------------------------------------------------------------- random numbers

// The scenes draw from the testbed's own generator, the minimal standard linear congruential one
// (x <- 48271 x mod 2^31 - 1), whose sequence the C++ standard fixes exactly: every platform,
// compiler and C library then builds a scene alike, which a recorded hash of the scene needs (the
// C library's rand() differs between libraries). The shell reseeds it before it builds a scene.

/// The seed a scene is built from, on the desktop, in the browser and in the scene tests.
constexpr unsigned k_randomSeed = 1;

/// Restarts the generator: the draws after it repeat those after the last call with the seed.
void SeedRandom(unsigned seed);

/// A whole number in [0, count), for a count of at least 1: the generator's next value modulo
/// the count.
int RandomInt(int count);

/// A number in [-1, 1], both ends included.
float RandomFloat();

/// A number in [lo, hi], both ends included.
float RandomFloat(float lo, float hi);

// ------------------------------------------------------------------ contact points and listeners

/// One contact point recorded in PreSolve for drawing.
struct ContactPoint
{
    ktFixture* fixtureA;
    ktFixture* fixtureB;
    ktVec2 normal;   ///< world, from A to B
    ktVec2 position; ///< world
    ktPointState state;
};

/// Clears the scene's mouse joint when the world destroys it with its body, so that the scene
/// never touches a dead joint; other joints go to the scene's JointDestroyed.
class DestructionListener : public ktDestructionListener
{
public:
    void SayGoodbye(ktFixture* fixture) override { (void)fixture; }
    void SayGoodbye(ktJoint* joint) override;

    Test* m_test = nullptr;
};

/// Finds the first dynamic fixture whose shape contains the point.
class QueryCallback : public ktQueryCallback
{
public:
    explicit QueryCallback(const ktVec2& point) : m_point(point), m_fixture(nullptr) {}

    bool ReportFixture(ktFixture* fixture) override;

    ktVec2 m_point;
    ktFixture* m_fixture;
};

constexpr int k_maxContactPoints = 2048;

/// World units of line drawn per N s of impulse by "Contact Forces" and "Friction Forces".
constexpr float k_impulseDrawScale = 0.5f;

// ------------------------------------------------------------------------------------ scene base

/// The base of every scene. A scene builds its bodies in its constructor (the world and
/// m_groundBody exist by then) and overrides what it needs, usually Step (printing its lines before
/// or after calling Test::Step) and Keyboard. Deleting a scene deletes its world and everything in
/// it without calling any listener.
class Test : public ktContactListener
{
public:
    Test();
    ~Test() override;

    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    void BeginContact(ktContact* contact) override { (void)contact; }
    void EndContact(ktContact* contact) override { (void)contact; }
    /// Records the contact's points (at most k_maxContactPoints per step) for drawing.
    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override;
    /// The world calls the listener's PostSolve; scenes that want impulses override it.
    using ktContactListener::PostSolve;

    /// One frame: time step, flags, world step, drawing, overlays.
    virtual void Step(Settings* settings);
    virtual void Keyboard(unsigned char key) { (void)key; }
    virtual void KeyboardUp(unsigned char key) { (void)key; }
    /// Starts dragging the dynamic body under p.
    virtual void MouseDown(const ktVec2& p);
    /// Stops dragging and fires an aimed bomb.
    virtual void MouseUp(const ktVec2& p);
    /// Called when the world implicitly destroys a joint that is not the mouse joint.
    virtual void JointDestroyed(ktJoint* joint) { (void)joint; }
    /// A separate hook that the world never calls.
    virtual void PostSolve(const ktContact* contact, const ktContactImpulse* impulse)
    {
        (void)contact;
        (void)impulse;
    }

    /// The box of every fixture in the world and of everything the last frame drew in world
    /// space (some scenes draw shapes that no body carries); false when there is neither.
    bool GetContentBounds(ktAABB* box) const;

    /// Prints the string verbatim at a screen position.
    void DrawTitle(int x, int y, const char* string);
    void MouseMove(const ktVec2& p);
    /// Starts aiming a bomb unless a body is being dragged.
    void ShiftMouseDown(const ktVec2& p);
    void SpawnBomb(const ktVec2& worldPt);
    /// Fires the aimed bomb away from p, faster the farther p is from the spawn point.
    void CompleteBombSpawn(const ktVec2& p);
    /// Replaces the bomb by a new one at position with the velocity.
    void LaunchBomb(const ktVec2& position, const ktVec2& velocity);
    /// A bomb from a random point 30 units up, flying down towards the origin.
    void LaunchBomb();

    ktBody* m_groundBody;
    ContactPoint m_points[k_maxContactPoints];
    int m_pointCount;
    DestructionListener m_destructionListener;
    DebugDraw m_debugDraw;
    int m_textLine; ///< screen y of the next overlay line; each line adds 15
    ktWorld* m_world;
    ktBody* m_bomb;
    ktMouseJoint* m_mouseJoint;
    ktVec2 m_bombSpawnPoint;
    bool m_bombSpawning;
    ktVec2 m_mouseWorld;
    int m_stepCount; ///< steps taken with a positive time step
    ktProfile m_maxProfile;
    ktProfile m_totalProfile;

private:
    void DrawProfile(const ktProfile& p);
    void DrawContactPoints(const Settings& settings);
    /// The impulses of the step just taken at every touching contact's points.
    void DrawContactImpulses(const Settings& settings);
};

#endif
