// A threaded step: the same pile of boxes stepped serially and with the oneTBB task system.
// Prints the milliseconds per step of each and whether their states agree bit for bit (they
// must: the threads change how fast a step runs, never what it computes).
#include <kinetra/kinetra.h>
#include <kinetra/tasks/ktTbbTaskSystem.h>

#include <chrono>
#include <cstdio>
#include <cstring>

static void BuildPile(ktWorld& world)
{
    ktBodyDef groundDef;
    groundDef.position.Set(0.0f, -1.0f);
    ktPolygonShape groundBox;
    groundBox.SetAsBox(60.0f, 1.0f);
    world.CreateBody(&groundDef)->CreateFixture(&groundBox, 0.0f);

    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 1600; ++i)
    {
        ktBodyDef def;
        def.type = kt_dynamicBody;
        def.position.Set(-40.0f + 1.05f * static_cast<float>(i % 80),
                         0.5f + 1.05f * static_cast<float>(i / 80));
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
}

static double StepAll(ktWorld& world, int steps)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / steps;
}

// Positions, angles and velocities compared as bits.
static bool SameBits(const ktWorld& a, const ktWorld& b)
{
    const ktBody* p = a.GetBodyList();
    const ktBody* q = b.GetBodyList();
    for (; p != nullptr && q != nullptr; p = p->GetNext(), q = q->GetNext())
    {
        float x[6] = {p->GetPosition().x,       p->GetPosition().y,       p->GetAngle(),
                      p->GetLinearVelocity().x, p->GetLinearVelocity().y, p->GetAngularVelocity()};
        float y[6] = {q->GetPosition().x,       q->GetPosition().y,       q->GetAngle(),
                      q->GetLinearVelocity().x, q->GetLinearVelocity().y, q->GetAngularVelocity()};
        if (std::memcmp(x, y, sizeof x) != 0)
        {
            return false;
        }
    }
    return p == nullptr && q == nullptr;
}

int main()
{
    const int steps = 120;
    ktWorld serial(ktVec2(0.0f, -10.0f));
    BuildPile(serial);
    ktWorld threaded(ktVec2(0.0f, -10.0f));
    BuildPile(threaded);
    ktTbbTaskSystem tasks(4);
    threaded.SetTaskSystem(&tasks);

    double serialMs = StepAll(serial, steps);
    double threadedMs = StepAll(threaded, steps);
    std::printf("%d boxes, %d steps: serial %.2f ms/step, %d threads %.2f ms/step\n",
                serial.GetBodyCount() - 1, steps, serialMs, tasks.GetWorkerCount(), threadedMs);
    bool same = SameBits(serial, threaded);
    std::printf("the two states agree bit for bit: %s\n", same ? "yes" : "no");
    return same ? 0 : 1;
}
