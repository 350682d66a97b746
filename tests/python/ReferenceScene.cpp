// The scene the Python tests rebuild through the bindings: a stack of boxes, a few circles and a
// hinged chain, stepped 240 times. Prints each body's position, angle and velocities as hexadecimal
// floats, in creation order, so that the Python run can be compared bit for bit.
#include <kinetra/kinetra.h>

#include <cstdio>

int main()
{
    ktWorld world(ktVec2(0.0f, -10.0f));
    ktBodyDef def;
    ktBody* ground = world.CreateBody(&def);
    ktEdgeShape floor;
    floor.Set(ktVec2(-20.0f, 0.0f), ktVec2(20.0f, 0.0f));
    ground->CreateFixture(&floor, 0.0f);

    ktBody* bodies[32];
    int count = 0;
    bodies[count++] = ground;
    def.type = kt_dynamicBody;
    ktPolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 5; ++i)
    {
        def.position.Set(0.1f * i, 0.5f + 1.05f * i);
        ktBody* b = world.CreateBody(&def);
        ktFixtureDef fd;
        fd.shape = &box;
        fd.density = 1.0f;
        fd.friction = 0.6f;
        b->CreateFixture(&fd);
        bodies[count++] = b;
    }
    ktCircleShape circle;
    circle.m_radius = 0.3f;
    for (int i = 0; i < 4; ++i)
    {
        def.position.Set(3.0f + 0.7f * i, 2.0f + 0.5f * i);
        ktBody* b = world.CreateBody(&def);
        ktFixtureDef fd;
        fd.shape = &circle;
        fd.density = 2.0f;
        fd.restitution = 0.3f;
        b->CreateFixture(&fd);
        bodies[count++] = b;
    }
    ktBody* previous = ground;
    ktPolygonShape link;
    link.SetAsBox(0.4f, 0.1f);
    for (int i = 0; i < 6; ++i)
    {
        def.position.Set(-5.0f + 0.8f * i + 0.4f, 8.0f);
        ktBody* b = world.CreateBody(&def);
        b->CreateFixture(&link, 1.0f);
        ktRevoluteJointDef jd;
        jd.Initialize(previous, b, ktVec2(-5.0f + 0.8f * i, 8.0f));
        world.CreateJoint(&jd);
        previous = b;
        bodies[count++] = b;
    }
    for (int i = 0; i < 240; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    for (int i = 0; i < count; ++i)
    {
        const ktBody* b = bodies[i];
        std::printf("%a %a %a %a %a %a\n", b->GetPosition().x, b->GetPosition().y, b->GetAngle(),
                    b->GetLinearVelocity().x, b->GetLinearVelocity().y, b->GetAngularVelocity());
    }
    return 0;
}
