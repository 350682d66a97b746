// Contact callbacks: a sensor that counts the balls inside it, and a one-way platform that balls
// jump up through and then land on. Prints the count as balls fall through the sensor, and where a
// ball launched from below the platform ends up.
#include <kinetra/kinetra.h>

#include <cstdio>

namespace
{
// Counts the fixtures overlapping a sensor. A sensor reports BeginContact and EndContact but is
// never solved, so what passes through it is not slowed.
class SensorCounter : public ktContactListener
{
public:
    explicit SensorCounter(ktFixture* sensor) : m_sensor(sensor) {}

    void BeginContact(ktContact* contact) override
    {
        if (Involves(contact))
        {
            ++m_inside;
            ++m_entered;
        }
    }
    void EndContact(ktContact* contact) override
    {
        if (Involves(contact))
        {
            --m_inside;
        }
    }

    int Inside() const { return m_inside; }
    int Entered() const { return m_entered; }

private:
    bool Involves(ktContact* contact) const
    {
        return contact->GetFixtureA() == m_sensor || contact->GetFixtureB() == m_sensor;
    }

    ktFixture* m_sensor;
    int m_inside = 0;
    int m_entered = 0;
};

// A platform that only holds what comes from above: PreSolve disables, for this step, the contact
// of any body still below the platform's top surface, so it passes through.
class OneWayPlatform : public ktContactListener
{
public:
    OneWayPlatform(ktFixture* platform, float top) : m_platform(platform), m_top(top) {}

    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override
    {
        (void)oldManifold;
        ktFixture* other = nullptr;
        if (contact->GetFixtureA() == m_platform)
        {
            other = contact->GetFixtureB();
        }
        else if (contact->GetFixtureB() == m_platform)
        {
            other = contact->GetFixtureA();
        }
        if (other == nullptr)
        {
            return;
        }
        const ktBody* body = other->GetBody();
        const float radius = other->GetShape()->m_radius;
        // Below the surface (with a small margin for the contact's skin) or still rising: pass.
        if (body->GetPosition().y - radius < m_top - 0.05f || body->GetLinearVelocity().y > 0.0f)
        {
            contact->SetEnabled(false);
        }
    }

private:
    ktFixture* m_platform;
    float m_top;
};

ktBody* AddBall(ktWorld& world, float x, float y, float vy)
{
    ktBodyDef def;
    def.type = kt_dynamicBody;
    def.position.Set(x, y);
    def.linearVelocity.Set(0.0f, vy);
    ktBody* ball = world.CreateBody(&def);
    ktCircleShape circle;
    circle.m_radius = 0.25f;
    ball->CreateFixture(&circle, 1.0f);
    return ball;
}

void CountThroughSensor()
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef def;
    def.position.Set(0.0f, 5.0f);
    ktBody* holder = world.CreateBody(&def);
    ktPolygonShape zone;
    zone.SetAsBox(2.0f, 1.0f); // a 4 x 2 m box from y = 4 to y = 6
    ktFixtureDef zoneDef;
    zoneDef.shape = &zone;
    zoneDef.isSensor = true;
    SensorCounter counter(holder->CreateFixture(&zoneDef));
    world.SetContactListener(&counter);

    for (int i = 0; i < 3; ++i)
    {
        AddBall(world, -1.0f + i, 8.0f + 2.0f * i, 0.0f);
    }
    for (int i = 1; i <= 120; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
        if (i % 20 == 0)
        {
            std::printf("t %.2f s: %d inside the sensor, %d entered so far\n", i / 60.0f,
                        counter.Inside(), counter.Entered());
        }
    }
}

void JumpOntoPlatform()
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef def;
    def.position.Set(0.0f, 3.0f);
    ktBody* holder = world.CreateBody(&def);
    ktPolygonShape slab;
    slab.SetAsBox(3.0f, 0.25f); // top surface at y = 3.25
    OneWayPlatform platform(holder->CreateFixture(&slab, 0.0f), 3.25f);
    world.SetContactListener(&platform);

    // Launched upward from y = 1 at 10 m/s: it rises through the slab to about 6 m, then falls back
    // onto it.
    ktBody* ball = AddBall(world, 0.0f, 1.0f, 10.0f);
    for (int i = 0; i < 180; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    std::printf("the ball rests at y %.2f, on the platform's top at 3.25\n", ball->GetPosition().y);
}
} // namespace

int main()
{
    CountThroughSensor();
    JumpOntoPlatform();
    return 0;
}
