// A snapshot round trip: a pile of boxes is saved mid-fall, loaded into a fresh world, and both
// worlds are stepped on. Prints the snapshot's size and whether the two agree bit for bit.
#include <kinetra/kinetra.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static void BuildPile(ktWorld& world)
{
    ktBodyDef groundDef;
    groundDef.position.Set(0.0f, -1.0f);
    ktPolygonShape groundBox;
    groundBox.SetAsBox(20.0f, 1.0f);
    world.CreateBody(&groundDef)->CreateFixture(&groundBox, 0.0f);

    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 20; ++i)
    {
        ktBodyDef def;
        def.type = kt_dynamicBody;
        def.position.Set(0.2f * static_cast<float>(i % 4), 0.5f + 1.1f * static_cast<float>(i));
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
}

// Positions, angles and velocities compared as bits: "close" is not what a snapshot promises.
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
    const float dt = 1.0f / 60.0f;
    ktWorld world(ktVec2(0.0f, -10.0f));
    BuildPile(world);
    for (int i = 0; i < 60; ++i)
    {
        world.Step(dt, 8, 3);
    }

    std::vector<uint8_t> bytes;
    std::string error;
    if (!ktSnapshot::Save(&world, &bytes, nullptr, &error))
    {
        std::printf("save refused: %s\n", error.c_str());
        return 1;
    }
    ktWorld copy(ktVec2(0.0f, 0.0f)); // Load takes over the saved gravity
    if (!ktSnapshot::Load(&copy, bytes.data(), bytes.size(), nullptr, &error))
    {
        std::printf("load refused: %s\n", error.c_str());
        return 1;
    }
    std::printf("saved %d bodies at step 60 in %zu bytes\n", world.GetBodyCount(), bytes.size());

    for (int i = 0; i < 240; ++i)
    {
        world.Step(dt, 8, 3);
        copy.Step(dt, 8, 3);
    }
    std::printf("after 240 more steps the two worlds agree bit for bit: %s\n",
                SameBits(world, copy) ? "yes" : "no");
    return SameBits(world, copy) ? 0 : 1;
}
