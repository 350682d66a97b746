// What a listener may do from inside a step, and what the step then does: a contact that a
// BeginContact turns solid before it has points.
#include "WorldTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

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

namespace
{

// Runs an action at the first PostSolve after it is armed.
class FirstPostSolve : public ktContactListener
{
public:
    void PostSolve(ktContact*, const ktContactImpulse*) override
    {
        if (action)
        {
            auto run = std::move(action);
            action = nullptr;
            run();
        }
    }

    std::function<void()> action;
};

} // namespace

// The islands of a step behave as if each were searched, integrated and solved after the
// PostSolve of the one before: a change made there reaches every later island of the step. A box
// resting on the ground is the first island (the newest body seeds it); a body in free flight,
// older and so found later, is the second. From rest at y = 10 under gravity -10 at 60 Hz, one
// step takes it to v = -10 / 60 and y = 10 + v / 60.
TEST(StepCallbacks, PostSolveChangesReachLaterIslands)
{
    struct Case
    {
        const char* change;
        bool startsAwake;
        float vy; // of the free body after the step
    };
    const float h = kDt;
    const Case cases[] = {
        {"wake", false, -10.0f * h},
        {"impulse", true, 2.0f - 10.0f * h},
        {"gravity", true, 10.0f * h},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        ktWorld world(ktVec2(0.0f, -10.0f));
        CreateGroundEdge(&world);
        ktBody* free = CreateCircle(&world, kt_dynamicBody, ktVec2(20.0f, 10.0f), 0.5f);
        free->SetAwake(c.startsAwake);
        CreateBox(&world, kt_dynamicBody, ktVec2(0.0f, 0.5f), 0.5f, 0.5f);
        const std::string change = c.change;
        FirstPostSolve listener;
        listener.action = [&]
        {
            if (change == "wake")
            {
                free->SetAwake(true);
            }
            else if (change == "impulse")
            {
                free->ApplyLinearImpulse(ktVec2(0.0f, 2.0f * free->GetMass()),
                                         free->GetWorldCenter());
            }
            else
            {
                world.SetGravity(ktVec2(0.0f, 10.0f));
            }
        };
        world.SetContactListener(&listener);

        StepWorld(&world, 1);

        ASSERT_FALSE(listener.action) << "a PostSolve came";
        EXPECT_NEAR(free->GetLinearVelocity().y, c.vy, 1e-6f);
        EXPECT_NEAR(free->GetPosition().y, 10.0f + h * c.vy, 1e-6f);
        if (change == "wake")
        {
            // The figures of the example: y = 9.99722, vy = -0.1667.
            EXPECT_NEAR(free->GetPosition().y, 9.99722f, 5e-6f);
            EXPECT_NEAR(free->GetLinearVelocity().y, -0.1667f, 1e-4f);
        }
    }
}

// Forbidding sleep in the first PostSolve of the step in which two resting boxes (one island each)
// would fall asleep keeps both awake, in that step and after.
TEST(StepCallbacks, SleepForbiddenInPostSolveHoldsForTheRestOfTheStep)
{
    auto build = [](ktWorld* world, ktBody** first, ktBody** second)
    {
        CreateGroundEdge(world);
        *second = CreateBox(world, kt_dynamicBody, ktVec2(5.0f, 0.5f), 0.5f, 0.5f);
        *first = CreateBox(world, kt_dynamicBody, ktVec2(-5.0f, 0.5f), 0.5f, 0.5f);
    };
    ktWorld twin(ktVec2(0.0f, -10.0f));
    ktBody* twinFirst;
    ktBody* twinSecond;
    build(&twin, &twinFirst, &twinSecond);
    int asleepAt = 0;
    while (twinSecond->IsAwake() && asleepAt < 300)
    {
        StepWorld(&twin, 1);
        ++asleepAt;
    }
    ASSERT_FALSE(twinSecond->IsAwake());
    ASSERT_FALSE(twinFirst->IsAwake()) << "both rest alike";

    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBody* first;
    ktBody* second;
    build(&world, &first, &second);
    FirstPostSolve listener;
    world.SetContactListener(&listener);
    StepWorld(&world, asleepAt - 1);
    listener.action = [&] { world.SetAllowSleeping(false); };
    StepWorld(&world, 1);
    ASSERT_FALSE(listener.action);
    EXPECT_TRUE(first->IsAwake());
    EXPECT_TRUE(second->IsAwake());
    StepWorld(&world, 60);
    EXPECT_TRUE(first->IsAwake());
    EXPECT_TRUE(second->IsAwake());
}

#ifdef NDEBUG
// SetActive walks and frees the body's contacts, which a step may be walking too; inside a step it
// is refused (debug builds stop at the contract, see ContractTest). Here a PostSolve of the first
// island tries it on the bottom box of a two-box stack, a later island: the step goes on, the box
// stays active, and every contact PostSolve is handed is alive.
TEST(StepCallbacks, SetActiveInsideAStepIsRefused)
{
    class Deactivate : public ktContactListener
    {
    public:
        Deactivate(ktWorld* world, ktBody* target) : m_world(world), m_target(target) {}

        void PostSolve(ktContact* contact, const ktContactImpulse*) override
        {
            bool alive = false;
            for (ktContact* c = m_world->GetContactList(); c; c = c->GetNext())
            {
                alive = alive || c == contact;
            }
            dead += alive ? 0 : 1;
            ++reports;
            m_target->SetActive(false);
        }

        int reports = 0;
        int dead = 0;

    private:
        ktWorld* m_world;
        ktBody* m_target;
    };

    ktWorld world(ktVec2(0.0f, -10.0f));
    CreateGroundEdge(&world);
    ktBody* bottom = CreateBox(&world, kt_dynamicBody, ktVec2(5.0f, 0.5f), 0.5f, 0.5f);
    CreateBox(&world, kt_dynamicBody, ktVec2(5.0f, 1.5f), 0.5f, 0.5f);
    CreateBox(&world, kt_dynamicBody, ktVec2(-5.0f, 0.5f), 0.5f, 0.5f);
    Deactivate listener(&world, bottom);
    world.SetContactListener(&listener);

    StepWorld(&world, 10);

    EXPECT_TRUE(bottom->IsActive());
    EXPECT_EQ(listener.dead, 0);
    EXPECT_GE(listener.reports, 30) << "three touching contacts, every step";
    bottom->SetActive(false);
    EXPECT_FALSE(bottom->IsActive()) << "outside a step it is done";
}
#endif
