// One-Sided Platform: a PreSolve callback disables the contact between a ball and a platform
// while the ball is below the platform's top, so the ball passes up through the platform and
// lands on it from above.
#ifndef ONE_SIDED_PLATFORM_H
#define ONE_SIDED_PLATFORM_H

#include "Test.h"

#include "dynamics/contacts/ktContact.h"

class OneSidedPlatform : public Test
{
public:
    OneSidedPlatform()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-20.0f, 0.0f), ktVec2(20.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }
        {
            ktBodyDef bd;
            bd.position.Set(0.0f, 10.0f);
            ktBody* body = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            shape.SetAsBox(3.0f, 0.5f);
            m_platform = body->CreateFixture(&shape, 0.0f);
        }
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(0.0f, 12.0f);
            ktBody* body = m_world->CreateBody(&bd);
            ktCircleShape shape;
            shape.m_radius = m_radius;
            m_character = body->CreateFixture(&shape, 20.0f);
            body->SetLinearVelocity(ktVec2(0.0f, -50.0f));
        }
    }

    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override
    {
        Test::PreSolve(contact, oldManifold);

        ktFixture* fixtureA = contact->GetFixtureA();
        ktFixture* fixtureB = contact->GetFixtureB();
        if (!IsPlatformOrCharacter(fixtureA) || !IsPlatformOrCharacter(fixtureB))
        {
            return;
        }
        // The slop margin keeps a ball resting on the top (at the solver's target separation)
        // counted as above.
        const ktVec2 position = m_character->GetBody()->GetPosition();
        if (position.y < m_top + m_radius - 3.0f * kt_linearSlop)
        {
            contact->SetEnabled(false);
        }
    }

    static Test* Create() { return new OneSidedPlatform; }

    ktFixture* m_platform = nullptr;
    ktFixture* m_character = nullptr;
    float m_top = 10.5f;
    float m_radius = 0.5f;

private:
    bool IsPlatformOrCharacter(const ktFixture* fixture) const
    {
        return fixture == m_platform || fixture == m_character;
    }
};

#endif
