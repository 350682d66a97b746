// A first world: a box falls onto the ground and comes to rest. Prints the box's position and angle
// every ten steps of a one-second-per-60-steps simulation.
#include <kinetra/kinetra.h>

#include <cstdio>

int main()
{
    // Metres, kilograms, seconds: gravity pulls at 10 m/s^2.
    ktWorld world(ktVec2(0.0f, -10.0f));

    // The ground: a static body (the default type) with a box 100 m wide and 20 m thick, whose top
    // lies at y = 0.
    ktBodyDef groundDef;
    groundDef.position.Set(0.0f, -10.0f);
    ktBody* ground = world.CreateBody(&groundDef);
    ktPolygonShape groundBox;
    groundBox.SetAsBox(50.0f, 10.0f); // half-width, half-height
    ground->CreateFixture(&groundBox, 0.0f);

    // A dynamic 2 m cube, dropped from 4 m.
    ktBodyDef boxDef;
    boxDef.type = kt_dynamicBody;
    boxDef.position.Set(0.0f, 4.0f);
    ktBody* box = world.CreateBody(&boxDef);
    ktPolygonShape square;
    square.SetAsBox(1.0f, 1.0f);
    ktFixtureDef fixtureDef;
    fixtureDef.shape = &square;
    fixtureDef.density = 1.0f; // kg/m^2
    fixtureDef.friction = 0.3f;
    box->CreateFixture(&fixtureDef);

    // Step at 60 Hz with 8 velocity and 3 position iterations.
    const float timeStep = 1.0f / 60.0f;
    for (int i = 1; i <= 90; ++i)
    {
        world.Step(timeStep, 8, 3);
        if (i % 10 == 0)
        {
            const ktVec2 p = box->GetPosition();
            std::printf("step %2d: x %5.2f y %5.2f angle %5.2f\n", i, p.x, p.y, box->GetAngle());
        }
    }
    // Resting on the ground, the cube's centre is one half-height above y = 0.
    std::printf("at rest: %s\n", box->IsAwake() ? "no" : "yes");
    return 0;
}
