// Small worlds for the contact and contact-solver tests: a static ground box whose top face is
// the line y = 0, unit boxes and balls placed on it, and a listener that records every event.
#ifndef KT_CONTACT_TEST_WORLD_H
#define KT_CONTACT_TEST_WORLD_H

#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/contacts/ktContact.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"
#include "dynamics/ktWorldCallbacks.h"

#include <functional>
#include <vector>

constexpr float kTestDt = 1.0f / 60.0f;

/// Every contact event in order; optional hooks run inside PreSolve and PostSolve.
struct RecordingListener : ktContactListener
{
    enum Kind
    {
        e_begin,
        e_end,
        e_preSolve,
        e_postSolve
    };

    struct Event
    {
        Kind kind;
        ktContact* contact;
        bool touching;
        bool enabled;
        int pointCount;
        float tangentSpeed;
        ktContactImpulse impulse;
    };

    void BeginContact(ktContact* contact) override { Record(e_begin, contact); }
    void EndContact(ktContact* contact) override { Record(e_end, contact); }
    void PreSolve(ktContact* contact, const ktManifold*) override
    {
        Record(e_preSolve, contact);
        if (onPreSolve)
        {
            onPreSolve(contact);
        }
    }
    void PostSolve(ktContact* contact, const ktContactImpulse* impulse) override
    {
        Record(e_postSolve, contact);
        events.back().impulse = *impulse;
    }

    int Count(Kind kind) const
    {
        int n = 0;
        for (const Event& e : events)
        {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }

    std::vector<Event> events;
    std::function<void(ktContact*)> onPreSolve;

private:
    void Record(Kind kind, ktContact* contact)
    {
        Event e{};
        e.kind = kind;
        e.contact = contact;
        e.touching = contact->IsTouching();
        e.enabled = contact->IsEnabled();
        e.pointCount = contact->GetManifold()->pointCount;
        e.tangentSpeed = contact->GetTangentSpeed();
        events.push_back(e);
    }
};

/// A world with gravity (0, -10) by default and a static 20 x 1 ground box whose top is y = 0.
struct ContactTestWorld
{
    explicit ContactTestWorld(ktVec2 gravity = ktVec2(0.0f, -10.0f)) : world(gravity)
    {
        ktBodyDef bd;
        ground = world.CreateBody(&bd);
        ktPolygonShape box;
        box.SetAsBox(10.0f, 0.5f, ktVec2(0.0f, -0.5f), 0.0f);
        ktFixtureDef fd;
        fd.shape = &box;
        groundFixture = ground->CreateFixture(&fd);
        world.SetContactListener(&listener);
    }

    /// A dynamic box of half-widths (hx, hy), density 1, centred at `position`.
    ktBody* AddBox(ktVec2 position, float hx = 0.5f, float hy = 0.5f, float friction = 0.2f,
                   float restitution = 0.0f)
    {
        ktPolygonShape box;
        box.SetAsBox(hx, hy);
        return AddBody(position, &box, friction, restitution);
    }

    /// A dynamic ball of the given radius, density 1, centred at `position`.
    ktBody* AddBall(ktVec2 position, float radius = 0.5f, float friction = 0.2f,
                    float restitution = 0.0f)
    {
        ktCircleShape circle;
        circle.m_radius = radius;
        return AddBody(position, &circle, friction, restitution);
    }

    ktBody* AddBody(ktVec2 position, const ktShape* shape, float friction, float restitution)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = position;
        ktBody* body = world.CreateBody(&bd);
        ktFixtureDef fd;
        fd.shape = shape;
        fd.density = 1.0f;
        fd.friction = friction;
        fd.restitution = restitution;
        body->CreateFixture(&fd);
        return body;
    }

    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            world.Step(kTestDt, 8, 3);
        }
    }

    /// The contact between two bodies, or null.
    static ktContact* ContactBetween(ktBody* a, ktBody* b)
    {
        for (ktContactEdge* edge = a->GetContactList(); edge; edge = edge->next)
        {
            if (edge->other == b)
            {
                return edge->contact;
            }
        }
        return nullptr;
    }

    ktWorld world;
    RecordingListener listener;
    ktBody* ground;
    ktFixture* groundFixture;
};

#endif
