/*
 * Builds a static ground edge and a column of equal balls above it in the constructor, then leaves
 * all motion to the base class.
 */
#ifndef SCENES_SPHERE_STACK_H
#define SCENES_SPHERE_STACK_H

#include "testbed/Test.h"

/// Ten balls in a column, thrown down onto the ground at once.
class SphereStack : public Test
{
public:
    enum
    {
        e_count = 10
    };

    SphereStack()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktCircleShape shape;
            shape.m_radius = 1.0f;

            for (int i = 0; i < e_count; ++i)
            {
                ktBodyDef bd;
                bd.type = kt_dynamicBody;
                // Centres run from y = 4 to 31, leaving gaps of 1 between balls of diameter 2.
                bd.position.Set(0.0f, 4.0f + 3.0f * i);

                m_bodies[i] = m_world->CreateBody(&bd);
                m_bodies[i]->CreateFixture(&shape, 1.0f);
                // Equal speeds keep those gaps until the lowest ball lands.
                m_bodies[i]->SetLinearVelocity(ktVec2(0.0f, -50.0f));
            }
        }
    }

    static Test* Create() { return new SphereStack; }

    ktBody* m_bodies[e_count];
};

#endif
