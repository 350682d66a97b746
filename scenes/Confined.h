#ifndef SCENES_CONFINED_H
#define SCENES_CONFINED_H

#include "testbed/Test.h"

/// A closed box without gravity, empty at the start, into which balls are dropped by key; they
/// drift and bounce off the walls and each other.
class Confined : public Test
{
public:
    Confined()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;

            // Floor
            shape.Set(ktVec2(-10.0f, 0.0f), ktVec2(10.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);

            // Left wall
            shape.Set(ktVec2(-10.0f, 0.0f), ktVec2(-10.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);

            // Right wall
            shape.Set(ktVec2(10.0f, 0.0f), ktVec2(10.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);

            // Roof
            shape.Set(ktVec2(-10.0f, 20.0f), ktVec2(10.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        m_world->SetGravity(ktVec2(0.0f, 0.0f));
    }

    void CreateCircle()
    {
        ktCircleShape shape;
        shape.m_radius = 2.0f;

        ktFixtureDef fd;
        fd.shape = &shape;
        fd.density = 1.0f;
        fd.friction = 0.0f;
        fd.restitution = 0.0f;

        // Two statements, so that x is drawn before y.
        float x = RandomFloat();
        float y = 3.0f + RandomFloat();

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(x, y);

        ktBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(&fd);
    }

    void Keyboard(unsigned char key) override
    {
        if (key == 'c')
        {
            CreateCircle();
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Press 'c' to create a circle.");
        m_textLine += 15;
    }

    static Test* Create() { return new Confined; }
};

#endif
