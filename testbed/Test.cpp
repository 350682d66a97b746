// Sections: random numbers - listeners - construction - the frame - overlays - contact recording -
// mouse and bombs.
#include "Test.h"

#include <random>

// ---------------------------------------------------------------------------------- random numbers

namespace
{

/// The testbed's one generator; only the scenes and the shell on the main thread draw from it.
std::minstd_rand g_random(k_randomSeed);

/// The next value's top 24 bits, spread over [0, 1] with both ends included. The values run from 1
/// to 2^31 - 2, so the top bits take every value from 0 to 2^24 - 1, each a float exactly, and
/// the one division rounds the same everywhere.
float RandomUnit()
{
    // This is 2^24 - 1. The largest draw, 2147483646, shifted by 7 gives 16777215 and so exactly
    // 1; draws below 128 give 0.
    constexpr float k_top = 16777215.0f;
    return static_cast<float>(g_random() >> 7) / k_top;
}

} // namespace

// Restarts the sequence, so the same calls in the same order give the same numbers again. Rewind
// relies on this when it rebuilds a scene.
void SeedRandom(unsigned seed)
{
    g_random.seed(seed);
}

// Gives 0 to count - 1: a draw of 20 with count 6 gives 2. The count must be positive, since zero
// would divide by zero and a negative one would turn into a huge unsigned value.
int RandomInt(int count)
{
    return static_cast<int>(g_random() % static_cast<std::minstd_rand::result_type>(count));
}

// Maps [0, 1] onto [-1, 1]: a unit value of 0.25 gives -0.5.
float RandomFloat()
{
    return 2.0f * RandomUnit() - 1.0f;
}

// Uses one draw per call, like the other helpers, so adding or reordering calls in a scene changes
// every number after them. With bounds -15 and 15, a unit value of 0.5 gives 0.
float RandomFloat(float lo, float hi)
{
    return (hi - lo) * RandomUnit() + lo;
}

namespace
{

const ktColor k_addedPointColor(0.3f, 0.95f, 0.3f);
const ktColor k_persistedPointColor(0.3f, 0.3f, 0.95f);
const ktColor k_normalColor(0.9f, 0.9f, 0.9f);
const ktColor k_mouseMarkerColor(0.0f, 1.0f, 0.0f);
const ktColor k_bombMarkerColor(0.0f, 0.0f, 1.0f);
const ktColor k_guideLineColor(0.8f, 0.8f, 0.8f);
const ktColor k_normalImpulseColor(0.9f, 0.9f, 0.3f);
const ktColor k_tangentImpulseColor(0.9f, 0.6f, 0.2f);

constexpr int k_lineSpacing = 15;

/// The eight profile fields in display order, with their overlay labels.
struct ProfileField
{
    // A pointer to member lets one table drive the clearing, the maxima, the totals and the
    // printing. Each format takes three doubles: the current value, the average and the maximum,
    // in that order.
    float ktProfile::*field;
    const char* format;
};

const ProfileField k_profileFields[] = {
    {&ktProfile::step, "step [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::collide, "collide [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::solve, "solve [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::solveInit, "solve init [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::solveVelocity, "solve velocity [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::solvePosition, "solve position [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::solveTOI, "solveTOI [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
    {&ktProfile::broadphase, "broad-phase [ave] (max) = %5.2f [%6.2f] (%6.2f)"},
};

// Clears the fields listed in the table, which are the ones the loops below accumulate.
ktProfile ZeroProfile()
{
    ktProfile p;
    for (const ProfileField& f : k_profileFields)
    {
        p.*f.field = 0.0f;
    }
    return p;
}

} // namespace

// -------------------------------------------------------------------------------------- listeners

void DestructionListener::SayGoodbye(ktJoint* joint)
{
    // The mouse joint's pointer must be cleared when the joint goes, or MouseUp would destroy it
    // again and Step would read its anchors. This can happen when the held body is destroyed, as
    // when a new bomb replaces the one being dragged.
    if (m_test->m_mouseJoint == joint)
    {
        m_test->m_mouseJoint = nullptr;
    }
    else
    {
        m_test->JointDestroyed(joint);
    }
}

// Static and kinematic bodies are passed over because dragging is meant for bodies that forces can
// move. Returning true asks for the next candidate; false ends the query at the first fixture that
// contains the point, so where shapes overlap the first one reported wins.
bool QueryCallback::ReportFixture(ktFixture* fixture)
{
    ktBody* body = fixture->GetBody();
    if (body->GetType() != kt_dynamicBody)
    {
        return true;
    }
    if (fixture->TestPoint(m_point))
    {
        m_fixture = fixture;
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------------- construction

Test::Test()
{
    m_destructionListener.m_test = this;
    m_world = new ktWorld(ktVec2(0.0f, -10.0f));
    m_bomb = nullptr;
    m_textLine = 30;
    m_mouseJoint = nullptr;
    m_pointCount = 0;

    m_world->SetDestructionListener(&m_destructionListener);
    // Routes the world's contact callbacks to this object, which is how PreSolve comes to fill
    // m_points during a step.
    m_world->SetContactListener(this);
    m_world->SetDebugDraw(&m_debugDraw);

    m_bombSpawning = false;
    m_stepCount = 0;

    // A body without fixtures, so it collides with nothing; it serves as the fixed end of the
    // mouse joint.
    ktBodyDef bodyDef;
    m_groundBody = m_world->CreateBody(&bodyDef);

    // The maxima and totals build up frame by frame and need a defined start.
    m_maxProfile = ZeroProfile();
    m_totalProfile = ZeroProfile();
}

Test::~Test()
{
    // The world frees every body, fixture, joint and contact of the scene at once.
    delete m_world;
    m_world = nullptr;
}

// -------------------------------------------------------------------------------------- the frame

void Test::Step(Settings* settings)
{
    // At 60 Hz the step is 1/60 s; a rate of zero gives a zero step rather than a division by
    // zero.
    float timeStep = settings->hz > 0.0f ? 1.0f / settings->hz : 0.0f;

    if (settings->pause)
    {
        if (settings->singleStep)
        {
            // Using up the request here makes one press advance one step: timeStep keeps its
            // length this frame, and the next paused frame gets zero. Rewind's Moves follows the
            // same rule.
            settings->singleStep = 0;
        }
        else
        {
            timeStep = 0.0f;
        }
        m_debugDraw.DrawString(5, m_textLine, "****PAUSED****");
        m_textLine += k_lineSpacing;
    }

    // Each setting must be 0 or 1, because it is multiplied by its bit and added; a 2 would switch
    // on a different bit.
    uint32_t flags = 0;
    flags += settings->drawShapes * ktDraw::e_shapeBit;
    flags += settings->drawJoints * ktDraw::e_jointBit;
    flags += settings->drawAABBs * ktDraw::e_aabbBit;
    flags += settings->drawPairs * ktDraw::e_pairBit;
    flags += settings->drawCOMs * ktDraw::e_centerOfMassBit;
    m_debugDraw.SetFlags(flags);

    // These are pushed to the world every frame, so a changed setting acts from the next step, and
    // values a scene set on the world itself are overwritten here.
    m_world->SetTaskSystem(settings->taskSystem);
    m_world->SetWarmStarting(settings->enableWarmStarting > 0);
    m_world->SetContinuousPhysics(settings->enableContinuous > 0);
    m_world->SetSubStepping(settings->enableSubStepping > 0);

    // Must come before the world's step, during which PreSolve appends points; clearing afterwards
    // would leave nothing to draw.
    m_pointCount = 0;

    // Called even with a zero step, so contacts are brought up to date while paused.
    m_world->Step(timeStep, settings->velocityIterations, settings->positionIterations);
    m_world->DrawDebugData();

    // Paused frames are not counted, so m_stepCount tells how many times the world really
    // advanced.
    if (timeStep > 0.0f)
    {
        ++m_stepCount;
    }

    if (settings->drawStats)
    {
        m_debugDraw.DrawString(5, m_textLine, "bodies/contacts/joints = %d/%d/%d",
                               m_world->GetBodyCount(), m_world->GetContactCount(),
                               m_world->GetJointCount());
        m_textLine += k_lineSpacing;
        m_debugDraw.DrawString(5, m_textLine, "proxies/height/balance/quality = %d/%d/%d/%g",
                               m_world->GetProxyCount(), m_world->GetTreeHeight(),
                               m_world->GetTreeBalance(),
                               static_cast<double>(m_world->GetTreeQuality()));
        m_textLine += k_lineSpacing;
    }

    // The bookkeeping runs also while paused, so the maxima cover every step the world took.
    const ktProfile& p = m_world->GetProfile();
    for (const ProfileField& f : k_profileFields)
    {
        m_maxProfile.*f.field = ktMax(m_maxProfile.*f.field, p.*f.field);
        m_totalProfile.*f.field += p.*f.field;
    }

    if (settings->drawProfile)
    {
        DrawProfile(p);
    }

    // Drawn after the step, so the line shows how far the grabbed point still lags behind the
    // mouse.
    if (m_mouseJoint)
    {
        ktVec2 p1 = m_mouseJoint->GetAnchorB();
        ktVec2 p2 = m_mouseJoint->GetTarget();
        m_debugDraw.DrawPoint(p1, 4.0f, k_mouseMarkerColor);
        m_debugDraw.DrawPoint(p2, 4.0f, k_mouseMarkerColor);
        m_debugDraw.DrawSegment(p1, p2, k_guideLineColor);
    }

    // The guide runs from the mouse to the spawn point, the direction in which the bomb will fly
    // on release.
    if (m_bombSpawning)
    {
        m_debugDraw.DrawPoint(m_bombSpawnPoint, 4.0f, k_bombMarkerColor);
        m_debugDraw.DrawSegment(m_mouseWorld, m_bombSpawnPoint, k_guideLineColor);
    }

    if (settings->drawContactPoints)
    {
        DrawContactPoints(*settings);
    }

    if (settings->drawContactForces || settings->drawFrictionForces)
    {
        DrawContactImpulses(*settings);
    }
}

// Joins what the debug draw has drawn with the box of every fixture child in the world. The first
// box found is assigned and later ones are merged in. When it returns false there was no content,
// and the box should not be used.
bool Test::GetContentBounds(ktAABB* box) const
{
    bool found = m_debugDraw.GetDrawnBounds(box);
    for (const ktBody* b = m_world->GetBodyList(); b; b = b->GetNext())
    {
        for (const ktFixture* f = b->GetFixtureList(); f; f = f->GetNext())
        {
            for (int i = 0; i < f->GetShape()->GetChildCount(); ++i)
            {
                ktAABB aabb;
                f->GetShape()->ComputeAABB(&aabb, b->GetTransform(), i);
                if (found)
                {
                    box->Combine(aabb);
                }
                else
                {
                    *box = aabb;
                    found = true;
                }
            }
        }
    }
    return found;
}

// --------------------------------------------------------------------------------------- overlays

void Test::DrawTitle(int x, int y, const char* string)
{
    // Passing the title as an argument keeps a percent sign in it from being read as a format.
    m_debugDraw.DrawString(x, y, "%s", string);
}

void Test::DrawProfile(const ktProfile& p)
{
    ktProfile ave = ZeroProfile();
    // Before the first real step the averages stay zero, which avoids dividing by zero.
    if (m_stepCount > 0)
    {
        const float scale = 1.0f / m_stepCount;
        for (const ProfileField& f : k_profileFields)
        {
            ave.*f.field = scale * m_totalProfile.*f.field;
        }
    }

    const ktTaskSystem* tasks = m_world->GetTaskSystem();
    if (tasks)
    {
        m_debugDraw.DrawString(5, m_textLine, "step on %d threads", tasks->GetWorkerCount());
    }
    else
    {
        m_debugDraw.DrawString(5, m_textLine, "serial step");
    }
    m_textLine += k_lineSpacing;

    for (const ProfileField& f : k_profileFields)
    {
        m_debugDraw.DrawString(5, m_textLine, f.format, static_cast<double>(p.*f.field),
                               static_cast<double>(ave.*f.field),
                               static_cast<double>(m_maxProfile.*f.field));
        m_textLine += k_lineSpacing;
    }
}

void Test::DrawContactPoints(const Settings& settings)
{
    const float normalLength = 0.3f;
    for (int i = 0; i < m_pointCount; ++i)
    {
        const ContactPoint& point = m_points[i];
        // New points are large and green, persisting ones smaller and blue. A point in another
        // state gets no marker, though its normal is still drawn if asked for.
        if (point.state == kt_addState)
        {
            m_debugDraw.DrawPoint(point.position, 10.0f, k_addedPointColor);
        }
        else if (point.state == kt_persistState)
        {
            m_debugDraw.DrawPoint(point.position, 5.0f, k_persistedPointColor);
        }

        if (settings.drawContactNormals == 1)
        {
            ktVec2 p1 = point.position;
            ktVec2 p2 = p1 + normalLength * point.normal;
            m_debugDraw.DrawSegment(p1, p2, k_normalColor);
        }
    }
}

void Test::DrawContactImpulses(const Settings& settings)
{
    // The manifolds hold the impulses the solver applied in the step just taken.
    for (ktContact* c = m_world->GetContactList(); c; c = c->GetNext())
    {
        const ktManifold* manifold = c->GetManifold();
        // Contacts that do not touch, were disabled or have no points have no impulse worth
        // showing.
        if (!c->IsTouching() || !c->IsEnabled() || manifold->pointCount == 0)
        {
            continue;
        }
        const ktFixture* fixtureA = c->GetFixtureA();
        const ktFixture* fixtureB = c->GetFixtureB();
        ktWorldManifold wm;
        // The manifold is turned into world points with the bodies' current transforms, which are
        // those after the step.
        wm.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                      fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
        // Perpendicular to the normal, the line along which friction acts.
        const ktVec2 tangent = ktCross(wm.normal, 1.0f);
        for (int i = 0; i < manifold->pointCount; ++i)
        {
            const ktVec2& p = wm.points[i];
            const ktManifoldPoint& mp = manifold->points[i];
            if (settings.drawContactForces)
            {
                // The length grows with the impulse: twice the normal impulse draws a segment
                // twice as long. A negative tangent impulse below points the other way.
                m_debugDraw.DrawSegment(p, p + k_impulseDrawScale * mp.normalImpulse * wm.normal,
                                        k_normalImpulseColor);
            }
            if (settings.drawFrictionForces)
            {
                m_debugDraw.DrawSegment(p, p + k_impulseDrawScale * mp.tangentImpulse * tangent,
                                        k_tangentImpulseColor);
            }
        }
    }
}

// ------------------------------------------------------------------------------ contact recording

void Test::PreSolve(ktContact* contact, const ktManifold* oldManifold)
{
    const ktManifold* manifold = contact->GetManifold();
    if (manifold->pointCount == 0)
    {
        return;
    }

    ktFixture* fixtureA = contact->GetFixtureA();
    ktFixture* fixtureB = contact->GetFixtureB();

    // Comparing the old and new manifolds tells which points are new. Only state2 is used, as it
    // matches the new manifold's points index by index; points that vanished are not recorded.
    ktPointState state1[kt_maxManifoldPoints], state2[kt_maxManifoldPoints];
    ktGetPointStates(state1, state2, oldManifold, manifold);

    ktWorldManifold worldManifold;
    worldManifold.Initialize(manifold, fixtureA->GetBody()->GetTransform(),
                             fixtureA->GetShape()->m_radius, fixtureB->GetBody()->GetTransform(),
                             fixtureB->GetShape()->m_radius);

    // Stops when the buffer is full, so the remaining points of a crowded step are dropped rather
    // than written past the end.
    for (int i = 0; i < manifold->pointCount && m_pointCount < k_maxContactPoints; ++i)
    {
        ContactPoint* cp = m_points + m_pointCount;
        // The fixtures are borrowed from the world, so these pointers are good only until their
        // fixtures are destroyed.
        cp->fixtureA = fixtureA;
        cp->fixtureB = fixtureB;
        cp->normal = worldManifold.normal;
        cp->position = worldManifold.points[i];
        cp->state = state2[i];
        ++m_pointCount;
    }
}

// ------------------------------------------------------------------------------- mouse and bombs

void Test::MouseDown(const ktVec2& p)
{
    m_mouseWorld = p;
    // One mouse joint exists at a time; a second press while dragging only updates the mouse
    // position.
    if (m_mouseJoint != nullptr)
    {
        return;
    }

    // A tiny box around the point: the broad-phase reports candidates, the callback tests the
    // exact shape.
    ktAABB aabb;
    // Half a millimetre would do as well as one: the box only has to be non-empty, as TestPoint
    // makes the real decision.
    ktVec2 d(0.001f, 0.001f);
    aabb.lowerBound = p - d;
    aabb.upperBound = p + d;

    QueryCallback callback(p);
    m_world->QueryAABB(&callback, aabb);

    if (callback.m_fixture)
    {
        ktBody* body = callback.m_fixture->GetBody();
        ktMouseJointDef md;
        md.bodyA = m_groundBody;
        md.bodyB = body;
        md.target = p;
        // Scaling by mass gives every body the same top acceleration: a mass of 2 gets up to 2000,
        // one of 10 up to 10000, always 100 times its weight under the gravity of 10 set in the
        // constructor.
        md.maxForce = 1000.0f * body->GetMass();
        m_mouseJoint = static_cast<ktMouseJoint*>(m_world->CreateJoint(&md));
        // A sleeping body would not follow the mouse until something else woke it.
        body->SetAwake(true);
    }
}

void Test::ShiftMouseDown(const ktVec2& p)
{
    m_mouseWorld = p;
    // No bomb can be aimed while a body is being dragged.
    if (m_mouseJoint != nullptr)
    {
        return;
    }
    SpawnBomb(p);
}

void Test::MouseUp(const ktVec2& p)
{
    if (m_mouseJoint)
    {
        m_world->DestroyJoint(m_mouseJoint);
        m_mouseJoint = nullptr;
    }

    // Releasing the button ends whichever action was under way, a drag or the aiming of a bomb.
    if (m_bombSpawning)
    {
        CompleteBombSpawn(p);
    }
}

void Test::MouseMove(const ktVec2& p)
{
    m_mouseWorld = p;
    if (m_mouseJoint)
    {
        m_mouseJoint->SetTarget(p);
    }
}

// Only remembers where aiming began; the body is made on release, in CompleteBombSpawn.
void Test::SpawnBomb(const ktVec2& worldPt)
{
    m_bombSpawnPoint = worldPt;
    m_bombSpawning = true;
}

void Test::CompleteBombSpawn(const ktVec2& p)
{
    if (!m_bombSpawning)
    {
        return;
    }
    const float multiplier = 30.0f;
    // Works like a slingshot: pressing at (0, 10) and releasing at (-1, 8) gives (1, 2), times 30
    // a velocity of (30, 60). Releasing where the press was launches a bomb at rest.
    ktVec2 vel = m_bombSpawnPoint - p;
    vel *= multiplier;
    LaunchBomb(m_bombSpawnPoint, vel);
    m_bombSpawning = false;
}

void Test::LaunchBomb()
{
    // Draws one random number, so the launch must be recorded as an input for a replay to stay in
    // step with the generator.
    ktVec2 p(RandomFloat(-15.0f, 15.0f), 30.0f);
    // Aims at the origin: from (6, 30) the velocity is (-30, -150), which would arrive in 0.2 s
    // without gravity.
    ktVec2 v = -5.0f * p;
    LaunchBomb(p, v);
}

void Test::LaunchBomb(const ktVec2& position, const ktVec2& velocity)
{
    // There is one bomb at a time; the old body goes before the pointer is reused.
    if (m_bomb)
    {
        m_world->DestroyBody(m_bomb);
        m_bomb = nullptr;
    }

    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position = position;
    // At 150 units a second and 60 Hz a bomb travels 2.5 units a step, over eight times its 0.3
    // radius, so without continuous collision it could pass through thin bodies.
    bd.bullet = true;
    m_bomb = m_world->CreateBody(&bd);
    m_bomb->SetLinearVelocity(velocity);

    ktCircleShape circle;
    circle.m_radius = 0.3f;

    ktFixtureDef fd;
    fd.shape = &circle;
    fd.density = 20.0f;
    fd.restitution = 0.0f;

    m_bomb->CreateFixture(&fd);
}
