// Dynamic Tree: a tree of its own over 128 small boxes that can appear, vanish and drift, queried
// every frame with a fixed box and a fixed ray; the scene's world is never stepped.
//
// Sections: actors - scene (construction, actions, frame, tree callbacks).
#ifndef DYNAMIC_TREE_TEST_H
#define DYNAMIC_TREE_TEST_H

#include "Test.h"

#include "collision/ktDynamicTree.h"

// ------------------------------------------------------------------------------------------ actors

/// One box of the scene: its exact box, the tree proxy holding its fat box, and what this frame's
/// query and ray found about it.
struct Actor
{
    ktAABB aabb;
    float fraction;
    bool overlap;
    int proxyId;
};

// ------------------------------------------------------------------------------------------- scene

class DynamicTreeTest : public Test
{
public:
    static constexpr int e_actorCount = 128;

    DynamicTreeTest()
    {
        m_worldExtent = 15.0f;
        m_proxyExtent = 0.5f;

        // A fixed seed makes the scene start the same way every time it is opened.
        SeedRandom(888);

        for (Actor& actor : m_actors)
        {
            GetRandomAABB(&actor.aabb);
            actor.proxyId = m_tree.CreateProxy(actor.aabb, &actor);
        }

        const float h = m_worldExtent;
        m_queryAABB.lowerBound.Set(-3.0f, h - 4.0f);
        m_queryAABB.upperBound.Set(5.0f, h + 6.0f);

        m_rayCastInput.p1.Set(-5.0f, h + 5.0f);
        m_rayCastInput.p2.Set(7.0f, h - 4.0f);
        m_rayCastInput.maxFraction = 1.0f;

        m_rayActor = nullptr;
        for (Actor& actor : m_actors)
        {
            actor.fraction = 1.0f;
            actor.overlap = false;
        }
        m_automated = false;
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'a':
            m_automated = !m_automated;
            break;
        case 'c':
            CreateProxy();
            break;
        case 'd':
            DestroyProxy();
            break;
        case 'm':
            MoveProxy();
            break;
        default:
            break;
        }
    }

    /// Only the tree is shown: the world is not stepped and no statistics are printed.
    void Step(Settings* settings) override
    {
        (void)settings;

        m_rayActor = nullptr;
        for (Actor& actor : m_actors)
        {
            actor.fraction = 1.0f;
            actor.overlap = false;
        }

        if (m_automated)
        {
            const int actionCount = e_actorCount / 4;
            for (int i = 0; i < actionCount; ++i)
            {
                Action();
            }
        }

        m_tree.Query(this, m_queryAABB);
        m_tree.RayCast(this, m_rayCastInput);

        for (Actor& actor : m_actors)
        {
            if (actor.proxyId == kt_nullNode)
            {
                continue;
            }
            ktColor color(0.9f, 0.9f, 0.9f);
            if (&actor == m_rayActor && actor.overlap)
            {
                color.Set(0.9f, 0.6f, 0.6f);
            }
            else if (&actor == m_rayActor)
            {
                color.Set(0.6f, 0.9f, 0.6f);
            }
            else if (actor.overlap)
            {
                color.Set(0.6f, 0.6f, 0.9f);
            }
            m_debugDraw.DrawAABB(&actor.aabb, color);
        }

        const ktColor gray(0.7f, 0.7f, 0.7f);
        m_debugDraw.DrawAABB(&m_queryAABB, gray);
        const ktVec2& p1 = m_rayCastInput.p1;
        const ktVec2& p2 = m_rayCastInput.p2;
        m_debugDraw.DrawSegment(p1, p2, gray);
        m_debugDraw.DrawPoint(p1, 6.0f, ktColor(0.2f, 0.9f, 0.2f));
        m_debugDraw.DrawPoint(p2, 6.0f, ktColor(0.9f, 0.2f, 0.2f));
        if (m_rayActor != nullptr)
        {
            const ktVec2 hit = p1 + m_rayActor->fraction * (p2 - p1);
            m_debugDraw.DrawPoint(hit, 6.0f, ktColor(0.2f, 0.2f, 0.9f));
        }

        m_debugDraw.DrawString(5, m_textLine, "dynamic tree height = %d", m_tree.GetHeight());
        m_textLine += 15;
    }

    /// Tree query callback: marks the actors whose exact boxes overlap the query box.
    bool QueryCallback(int proxyId)
    {
        Actor* actor = static_cast<Actor*>(m_tree.GetUserData(proxyId));
        actor->overlap = ktTestOverlap(m_queryAABB, actor->aabb);
        return true;
    }

    /// Tree ray-cast callback: clips the ray at each exact box it hits, so the last actor hit is
    /// the closest.
    float RayCastCallback(const ktRayCastInput& input, int proxyId)
    {
        Actor* actor = static_cast<Actor*>(m_tree.GetUserData(proxyId));

        ktRayCastOutput output;
        if (actor->aabb.RayCast(&output, input))
        {
            m_rayActor = actor;
            m_rayActor->fraction = output.fraction;
            return output.fraction;
        }
        return input.maxFraction;
    }

    static Test* Create() { return new DynamicTreeTest; }

    float m_worldExtent;
    float m_proxyExtent;
    ktDynamicTree m_tree;
    ktAABB m_queryAABB;
    ktRayCastInput m_rayCastInput;
    Actor* m_rayActor;
    Actor m_actors[e_actorCount];
    bool m_automated;

private:
    void GetRandomAABB(ktAABB* aabb)
    {
        const float h = m_worldExtent;
        const ktVec2 w(2.0f * m_proxyExtent, 2.0f * m_proxyExtent);
        aabb->lowerBound.x = RandomFloat(-h, h);
        aabb->lowerBound.y = RandomFloat(0.0f, 2.0f * h);
        aabb->upperBound = aabb->lowerBound + w;
    }

    /// Drifts the box by up to half a unit on each axis, keeping its centre inside the world.
    void MoveAABB(ktAABB* aabb)
    {
        ktVec2 d;
        d.x = RandomFloat(-0.5f, 0.5f);
        d.y = RandomFloat(-0.5f, 0.5f);
        aabb->lowerBound += d;
        aabb->upperBound += d;

        const float h = m_worldExtent;
        const ktVec2 c0 = aabb->GetCenter();
        const ktVec2 c(ktClamp(c0.x, -h, h), ktClamp(c0.y, 0.0f, 2.0f * h));
        aabb->lowerBound += c - c0;
        aabb->upperBound += c - c0;
    }

    /// The first of up to e_actorCount randomly picked actors that has (or lacks) a proxy.
    Actor* PickActor(bool withProxy)
    {
        for (int i = 0; i < e_actorCount; ++i)
        {
            Actor* actor = m_actors + RandomInt(e_actorCount);
            if ((actor->proxyId != kt_nullNode) == withProxy)
            {
                return actor;
            }
        }
        return nullptr;
    }

    void CreateProxy()
    {
        Actor* actor = PickActor(false);
        if (actor != nullptr)
        {
            GetRandomAABB(&actor->aabb);
            actor->proxyId = m_tree.CreateProxy(actor->aabb, actor);
        }
    }

    void DestroyProxy()
    {
        Actor* actor = PickActor(true);
        if (actor != nullptr)
        {
            m_tree.DestroyProxy(actor->proxyId);
            actor->proxyId = kt_nullNode;
        }
    }

    void MoveProxy()
    {
        Actor* actor = PickActor(true);
        if (actor != nullptr)
        {
            const ktAABB aabb0 = actor->aabb;
            MoveAABB(&actor->aabb);
            const ktVec2 displacement = actor->aabb.GetCenter() - aabb0.GetCenter();
            m_tree.MoveProxy(actor->proxyId, actor->aabb, displacement);
        }
    }

    /// Mostly drifting, with the occasional appearance or disappearance.
    void Action()
    {
        switch (RandomInt(20))
        {
        case 0:
            CreateProxy();
            break;
        case 1:
            DestroyProxy();
            break;
        default:
            MoveProxy();
            break;
        }
    }
};

#endif
