// A program built against an installed engine and its task system: a pile of boxes falls on the
// ground once serially and once on four threads, and the two must end at the same bits.
#include <kinetra/kinetra.h>
#include <kinetra/tasks/ktTbbTaskSystem.h>

#include <cstdio>
#include <cstring>

namespace
{

ktVec2 RunPile(ktTaskSystem* tasks)
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    world.SetTaskSystem(tasks);
    ktBodyDef groundDef;
    ktBody* ground = world.CreateBody(&groundDef);
    ktPolygonShape floor;
    floor.SetAsBox(40.0f, 1.0f);
    ground->CreateFixture(&floor, 0.0f);
    ktBody* last = nullptr;
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 40; ++i)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(-20.0f + (i % 10) * 4.0f, 2.0f + (i / 10) * 1.1f);
        last = world.CreateBody(&bd);
        last->CreateFixture(&box, 1.0f);
    }
    for (int i = 0; i < 120; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    return last->GetPosition();
}

} // namespace

int main()
{
    ktTbbTaskSystem tasks(4);
    ktVec2 serial = RunPile(nullptr);
    ktVec2 parallel = RunPile(&tasks);
    if (std::memcmp(&serial, &parallel, sizeof serial) != 0 || !(serial.y < 5.0f))
    {
        return 1;
    }
    std::printf("%d.%d.%d\n", kt_version.major, kt_version.minor, kt_version.revision);
    return 0;
}
