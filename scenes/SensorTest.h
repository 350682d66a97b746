// Sensor Test: a sensor circle on the ground counts the balls overlapping it through BeginContact
// and EndContact, and every ball inside is pulled towards the sensor's centre after each step.
#ifndef SENSOR_TEST_H
#define SENSOR_TEST_H

#include "Test.h"

#include "dynamics/contacts/ktContact.h"

class SensorTest : public Test
{
public:
    static constexpr int k_count = 7;

    SensorTest()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape edge;
            edge.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&edge, 0.0f);

            ktCircleShape shape;
            shape.m_radius = 5.0f;
            shape.m_p.Set(0.0f, 10.0f);
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.isSensor = true;
            m_sensor = ground->CreateFixture(&fd);
        }

        ktCircleShape shape;
        shape.m_radius = 1.0f;
        for (int i = 0; i < k_count; ++i)
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(-10.0f + 3.0f * i, 20.0f);
            bd.userData = m_touching + i;
            m_bodies[i] = m_world->CreateBody(&bd);
            m_bodies[i]->CreateFixture(&shape, 1.0f);
        }
    }

    void BeginContact(ktContact* contact) override { SetTouching(contact, true); }

    void EndContact(ktContact* contact) override { SetTouching(contact, false); }

    void Step(Settings* settings) override
    {
        Test::Step(settings);

        // The forces act in the next step; the world cleared this step's forces at its end.
        const ktCircleShape* circle = static_cast<ktCircleShape*>(m_sensor->GetShape());
        const ktVec2 center = m_sensor->GetBody()->GetWorldPoint(circle->m_p);
        for (int i = 0; i < k_count; ++i)
        {
            if (!m_touching[i])
            {
                continue;
            }
            ktBody* body = m_bodies[i];
            const ktVec2 position = body->GetPosition();
            ktVec2 d = center - position;
            if (ktDot(d, d) < kt_epsilon * kt_epsilon)
            {
                continue;
            }
            d.Normalize();
            body->ApplyForce(100.0f * d, position);
        }
    }

    static Test* Create() { return new SensorTest; }

    ktFixture* m_sensor;
    ktBody* m_bodies[k_count];
    bool m_touching[k_count] = {};

private:
    /// A contact between the sensor and a ball sets or clears that ball's flag, reached through
    /// the ball body's user data.
    void SetTouching(ktContact* contact, bool touching)
    {
        ktFixture* fixtureA = contact->GetFixtureA();
        ktFixture* fixtureB = contact->GetFixtureB();
        ktFixture* other = fixtureA == m_sensor   ? fixtureB
                           : fixtureB == m_sensor ? fixtureA
                                                  : nullptr;
        if (other == nullptr)
        {
            return;
        }
        bool* flag = static_cast<bool*>(other->GetBody()->GetUserData());
        if (flag != nullptr)
        {
            *flag = touching;
        }
    }
};

#endif
