/*
 * Sets up the ground, a wall and the columns in the constructor, then waits for the comma key to
 * fire a heavy circle at them from the left. The bullet pointer links the constructor, which
 * clears it, with the key handler, which uses it to find and remove the previous shot. The step
 * override just adds a line of help text after the base class has run.
 */
#ifndef SCENES_VERTICAL_STACK_H
#define SCENES_VERTICAL_STACK_H

#include "testbed/Test.h"

/// Five columns of sixteen boxes standing on the ground, and a bullet to knock them over.
class VerticalStack : public Test
{
public:
    enum
    {
        e_columnCount = 5,
        e_rowCount = 16
    };

    VerticalStack()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);

            // A wall 20 high, to the right of the last column at x = 10, in the bullet's direction
            // of flight.
            shape.Set(ktVec2(20.0f, 0.0f), ktVec2(20.0f, 20.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        const float xs[e_columnCount] = {0.0f, -10.0f, -5.0f, 5.0f, 10.0f};

        for (int j = 0; j < e_columnCount; ++j)
        {
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);

            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.friction = 0.3f;

            for (int i = 0; i < e_rowCount; ++i)
            {
                ktBodyDef bd;
                bd.type = kt_dynamicBody;
                // Boxes are 1 high but placed 1.54 apart, so each starts with a gap of 0.54 below
                // it and the column settles when the simulation starts.
                bd.position.Set(xs[j], 0.752f + 1.54f * i);

                ktBody* body = m_world->CreateBody(&bd);
                // Stored column by column: column 2, row 3 goes to index 2 * 16 + 3 = 35.
                m_bodies[j * e_rowCount + i] = body;
                body->CreateFixture(&fd);
            }
        }

        // Keyboard destroys whatever non-null body this points to, so it must be null before the
        // first launch.
        m_bullet = nullptr;
    }

    void Keyboard(unsigned char key) override
    {
        if (key != ',')
        {
            return;
        }

        // Only one bullet at a time: a new one replaces the old.
        if (m_bullet != nullptr)
        {
            m_world->DestroyBody(m_bullet);
            m_bullet = nullptr;
        }

        ktCircleShape shape;
        shape.m_radius = 0.25f;

        ktFixtureDef fd;
        fd.shape = &shape;
        fd.density = 20.0f;
        fd.restitution = 0.05f;

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        // Asks for continuous collision against moving bodies too; a small circle this fast could
        // otherwise pass through a column between two steps.
        bd.bullet = true;
        bd.position.Set(-31.0f, 5.0f);

        m_bullet = m_world->CreateBody(&bd);
        m_bullet->CreateFixture(&fd);
        m_bullet->SetLinearVelocity(ktVec2(400.0f, 0.0f));
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Press: (,) to launch a bullet.");
        m_textLine += 15;
    }

    static Test* Create() { return new VerticalStack; }

    ktBody* m_bullet;
    ktBody* m_bodies[e_rowCount * e_columnCount];
};

#endif
