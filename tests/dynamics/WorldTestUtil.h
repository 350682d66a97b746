// Small scene builders and recorders shared by the world tests.
#ifndef KT_WORLD_TEST_UTIL_H
#define KT_WORLD_TEST_UTIL_H

#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "dynamics/ktWorldCallbacks.h"

#include <string>
#include <vector>

namespace kttest
{

// The default step is one sixtieth of a second, so 60 default steps cover about one simulated
// second.
constexpr float kHz = 60.0f;
constexpr float kDt = 1.0f / kHz;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

// Advances the world by `steps` equal steps of `dt`, using the shared iteration counts so that
// tests stay comparable. A count of zero or less leaves the world untouched.
inline void StepWorld(ktWorld* world, int steps, float dt = kDt)
{
    for (int i = 0; i < steps; ++i)
    {
        world->Step(dt, kVelocityIterations, kPositionIterations);
    }
}

/// A static body at the origin with one edge from (-half, 0) to (half, 0).
inline ktBody* CreateGroundEdge(ktWorld* world, float half = 40.0f, float friction = 0.2f)
{
    // Neither type nor position is set here, so the static body at the origin comes from the
    // defaults of ktBodyDef.
    ktBodyDef bd;
    ktBody* ground = world->CreateBody(&bd);
    ktEdgeShape edge;
    edge.Set(ktVec2(-half, 0.0f), ktVec2(half, 0.0f));
    ktFixtureDef fd;
    // The definition points at a local shape, so this pointer is good only until the function
    // returns.
    fd.shape = &edge;
    fd.friction = friction;
    ground->CreateFixture(&fd);
    return ground;
}

// Builds a body with a single box fixture. `hx` and `hy` are half sizes: 0.5 and 0.5 give a box
// one unit on a side.
inline ktBody* CreateBox(ktWorld* world, ktBodyType type, const ktVec2& position, float hx,
                         float hy, float density = 1.0f, float angle = 0.0f, float friction = 0.2f,
                         float restitution = 0.0f)
{
    ktBodyDef bd;
    bd.type = type;
    bd.position = position;
    bd.angle = angle;
    ktBody* body = world->CreateBody(&bd);
    ktPolygonShape box;
    box.SetAsBox(hx, hy);
    ktFixtureDef fd;
    fd.shape = &box;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    body->CreateFixture(&fd);
    return body;
}

// The round counterpart of CreateBox. It takes no angle, so the body keeps the default one of its
// definition.
inline ktBody* CreateCircle(ktWorld* world, ktBodyType type, const ktVec2& position, float radius,
                            float density = 1.0f, float friction = 0.2f, float restitution = 0.0f)
{
    ktBodyDef bd;
    bd.type = type;
    bd.position = position;
    ktBody* body = world->CreateBody(&bd);
    ktCircleShape circle;
    circle.m_radius = radius;
    ktFixtureDef fd;
    fd.shape = &circle;
    fd.density = density;
    fd.friction = friction;
    fd.restitution = restitution;
    body->CreateFixture(&fd);
    return body;
}

/// The classic pyramid of 0.5 half-size boxes: `rows` rows, the bottom one `rows` boxes wide,
/// each box starting 0.25 above its resting height. Returns the boxes bottom row first.
inline std::vector<ktBody*> CreatePyramid(ktWorld* world, int rows, float xOffset = 0.0f)
{
    std::vector<ktBody*> boxes;
    ktVec2 x(-7.0f + xOffset, 0.75f);
    // Half of the 1.125 column spacing, so each box is centred over the gap between two boxes
    // below. The rise of 1.25 is one box height plus a gap of 0.25.
    const ktVec2 deltaX(0.5625f, 1.25f);
    const ktVec2 deltaY(1.125f, 0.0f);
    for (int i = 0; i < rows; ++i)
    {
        ktVec2 y = x;
        // Starting at `i` makes each row one box shorter than the last: three rows give 3 + 2 + 1
        // = 6 boxes. With `rows` at zero the result is empty.
        for (int j = i; j < rows; ++j)
        {
            boxes.push_back(CreateBox(world, kt_dynamicBody, y, 0.5f, 0.5f, 5.0f));
            y += deltaY;
        }
        x += deltaX;
    }
    return boxes;
}

/// Records every listener event as text, in call order.
class EventLog : public ktContactListener, public ktDestructionListener
{
public:
    void BeginContact(ktContact* contact) override { Add("begin", contact); }
    void EndContact(ktContact* contact) override { Add("end", contact); }
    void PreSolve(ktContact* contact, const ktManifold*) override { Add("pre", contact); }
    void PostSolve(ktContact* contact, const ktContactImpulse* impulse) override
    {
        Add("post", contact);
        // Copies the impulse, as the argument is only a pointer. The k-th entry belongs to the
        // k-th "post" event, so a test that clears one list between phases must clear the other
        // too.
        impulses.push_back(*impulse);
    }
    void SayGoodbye(ktJoint* joint) override { events.push_back(Name("joint", joint)); }
    void SayGoodbye(ktFixture* fixture) override { events.push_back(Name("fixture", fixture)); }

    /// Optional names for the objects the test cares about.
    std::vector<std::pair<const void*, std::string>> names;
    std::vector<std::string> events;
    std::vector<ktContactImpulse> impulses;

private:
    // Looks the object up by address, and the first match wins. An object registered as "A" logs
    // "begin A", an unregistered one just "begin". Contacts are matched by their own address, not
    // by their fixtures, and names added later do not change events already logged.
    std::string Name(const char* kind, const void* object) const
    {
        for (const auto& n : names)
        {
            if (n.first == object)
            {
                return std::string(kind) + " " + n.second;
            }
        }
        return kind;
    }
    void Add(const char* kind, ktContact* contact) { events.push_back(Name(kind, contact)); }
};

} // namespace kttest

#endif
