/*
 * Builds a fixed scene in the constructor and leaves stepping, drawing and input to the base
 * class. Ramps slope alternately right and left; a post beyond the low end of each of the first
 * two leaves a gap through which boxes drop to the ramp below. The boxes share one fixture
 * definition in which just the friction changes.
 */
#ifndef SCENES_VARYING_FRICTION_H
#define SCENES_VARYING_FRICTION_H

#include "testbed/Test.h"

/// Five boxes on a zig-zag of ramps, identical but for friction: the grippy ones stop on the first
/// ramp, the slippery ones slide off every ramp down to the ground.
class VaryingFriction : public Test
{
public:
    enum
    {
        e_count = 5
    };

    VaryingFriction()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        // The low end lies near x = 8.6 (-4 + 13 cos 0.25) and the near face of stop 1 at 10.25,
        // so the gap is about 1.65 for boxes 1 wide.
        CreateStaticBox(ktVec2(-4.0f, 22.0f), -0.25f, 13.0f, 0.25f); // ramp 1
        CreateStaticBox(ktVec2(10.5f, 19.0f), 0.0f, 0.25f, 1.0f);    // stop 1
        CreateStaticBox(ktVec2(4.0f, 14.0f), 0.25f, 13.0f, 0.25f);   // ramp 2
        CreateStaticBox(ktVec2(-10.5f, 11.0f), 0.0f, 0.25f, 1.0f);   // stop 2
        CreateStaticBox(ktVec2(-4.0f, 6.0f), -0.25f, 13.0f, 0.25f);  // ramp 3

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);

            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 25.0f;
            fd.restitution = 0.0f;

            const float friction[e_count] = {0.75f, 0.5f, 0.35f, 0.1f, 0.0f};
            // Ramp 1 descends to the right and friction falls as x rises, so slipperier boxes
            // start ahead and are not held up by grippier ones.
            const float xs[e_count] = {-15.0f, -11.0f, -7.0f, -3.0f, 1.0f};

            for (int i = 0; i < e_count; ++i)
            {
                ktBodyDef bd;
                bd.type = kt_dynamicBody;
                bd.position.Set(xs[i], 28.0f);
                ktBody* body = m_world->CreateBody(&bd);

                fd.friction = friction[i];
                body->CreateFixture(&fd);
            }
        }
    }

    static Test* Create() { return new VaryingFriction; }

private:
    // hx and hy are half extents: 13.0 by 0.25 gives a ramp 26 long and 0.5 thick.
    void CreateStaticBox(const ktVec2& position, float angle, float hx, float hy)
    {
        ktBodyDef bd;
        bd.position = position;
        bd.angle = angle;
        ktBody* body = m_world->CreateBody(&bd);

        ktPolygonShape shape;
        shape.SetAsBox(hx, hy);
        body->CreateFixture(&shape, 0.0f);
    }
};

#endif
