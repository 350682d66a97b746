// A program built against an installed engine: it links the whole pipeline (a box falls in a world)
// and prints the engine's version.
#include <kinetra/kinetra.h>

#include <cstdio>

int main()
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    ktBody* body = world.CreateBody(&bd);
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->CreateFixture(&box, 1.0f);
    for (int i = 0; i < 60; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    if (!(body->GetPosition().y < -4.0f))
    {
        return 1;
    }
    std::printf("%d.%d.%d\n", kt_version.major, kt_version.minor, kt_version.revision);
    return 0;
}
