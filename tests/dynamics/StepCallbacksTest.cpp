// What a listener may do from inside a step, and what the step then does: a contact that a
// BeginContact turns solid before it has points.
#include "WorldTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kttest;

namespace
{

// Counts the BeginContact calls of the sensor fixture, and with `solidify` turns it solid at the
// first.
class SensorSwitch : public ktContactListener
{
public:
    SensorSwitch(ktFixture* sensor, bool solidify) : m_sensor(sensor), m_solidify(solidify) {}

    void BeginContact(ktContact* contact) override
    {
        if (contact->GetFixtureA() == m_sensor || contact->GetFixtureB() == m_sensor)
        {
            m_sensor->SetSensor(!m_solidify);
            ++begins;
        }
    }

    int begins = 0;

private:
    ktFixture* m_sensor;
    bool m_solidify;
};

ktFixture* AddBoxFixture(ktBody* body, float hx, float hy, bool sensor)
{
    ktPolygonShape box;
    box.SetAsBox(hx, hy);
    ktFixtureDef fd;
    fd.shape = &box;
    fd.density = 1.0f;
    fd.isSensor = sensor;
    return body->CreateFixture(&fd);
}

// A box and a sensor body drifting towards it without gravity, off its centre line so that any
// impulse between them would turn both. With `history` the box rests on a platform beside
// another resting box, so that by the time the sensor arrives the solver's memory holds resting
// constraints where the new contact's constraint goes; otherwise the box falls freely and the
// sensor overlaps it from the start.
struct SensorScene
{
    explicit SensorScene(bool history) : world(ktVec2(0.0f, -10.0f))
    {
        world.SetAllowSleeping(false);
        if (history)
        {
            CreateBox(&world, kt_staticBody, ktVec2(0.0f, 0.0f), 10.0f, 0.5f);
        }
        box = CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, history ? 1.0f : 10.0f), 0.5f, 0.5f);

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.gravityScale = 0.0f;
        bd.position = box->GetPosition() + ktVec2(history ? -2.0f : -0.9f, 0.3f);
        bd.linearVelocity.Set(1.5f, 0.0f);
        sensorBody = world.CreateBody(&bd);
        sensor = AddBoxFixture(sensorBody, 0.5f, 0.5f, true);
        if (history)
        {
            // The newest body seeds the first island of every step.
            CreateBox(&world, kt_dynamicBody, ktVec2(4.0f, 1.0f), 0.5f, 0.5f);
        }
    }

    ktWorld world;
    ktBody* box;
    ktBody* sensorBody;
    ktFixture* sensor;
};

bool SameState(const ktBody* a, const ktBody* b)
{
    const float stateA[] = {
        a->GetPosition().x,       a->GetPosition().y,       a->GetAngle(),
        a->GetLinearVelocity().x, a->GetLinearVelocity().y, a->GetAngularVelocity()};
    const float stateB[] = {
        b->GetPosition().x,       b->GetPosition().y,       b->GetAngle(),
        b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity()};
    return std::memcmp(stateA, stateB, sizeof stateA) == 0;
}

} // namespace

// A sensor contact touches without manifold points. When BeginContact turns the sensor solid, the
// island search of the same step takes the contact with its 0 points; it must do nothing: in that
// step every body moves as in a twin world whose sensor stays a sensor, and the former sensor as
// a free body.
TEST(StepCallbacks, ContactWithoutPointsDoesNothing)
{
    for (bool history : {false, true})
    {
        SCOPED_TRACE(history ? "after resting contacts" : "in a fresh world");
        SensorScene switched(history);
        SensorScene twin(history);
        SensorSwitch solidify(switched.sensor, true);
        SensorSwitch keep(twin.sensor, false);
        switched.world.SetContactListener(&solidify);
        twin.world.SetContactListener(&keep);

        int step = 0;
        while (solidify.begins == 0 && step < 120)
        {
            const ktVec2 v = switched.sensorBody->GetLinearVelocity();
            const float w = switched.sensorBody->GetAngularVelocity();
            StepWorld(&switched.world, 1);
            StepWorld(&twin.world, 1);
            ++step;
            ASSERT_EQ(keep.begins, solidify.begins) << "step " << step;
            if (solidify.begins == 0)
            {
                continue;
            }

            EXPECT_EQ(step > 1, history) << "the contact began in step " << step;
            EXPECT_TRUE(SameState(switched.box, twin.box));
            EXPECT_TRUE(SameState(switched.sensorBody, twin.sensorBody));
            // No gravity, force or damping: the velocity stays.
            EXPECT_EQ(switched.sensorBody->GetLinearVelocity().x, v.x);
            EXPECT_EQ(switched.sensorBody->GetLinearVelocity().y, v.y);
            EXPECT_EQ(switched.sensorBody->GetAngularVelocity(), w);
        }
        EXPECT_EQ(solidify.begins, 1);
    }
}
