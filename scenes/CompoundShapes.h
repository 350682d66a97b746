/*
 * Builds its scene in the constructor: a ground edge, then three columns of ten bodies at x near
 * 5, -5 and 0, then a basket around the foot of the middle column. It adds no step or key
 * handling, so from then on the base class alone runs it. Random offsets and angles are drawn in
 * creation order, so moving a block or adding a draw changes the poses of what follows.
 */
#ifndef SCENES_COMPOUND_SHAPES_H
#define SCENES_COMPOUND_SHAPES_H

#include "testbed/Test.h"

/// Bodies made of several fixtures: circle pairs (one of them massless), crosses of two boxes,
/// pairs of triangles, and a basket of three boxes.
class CompoundShapes : public Test
{
public:
    CompoundShapes()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            shape.Set(ktVec2(50.0f, 0.0f), ktVec2(-50.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktCircleShape circle1;
            circle1.m_radius = 0.5f;
            circle1.m_p.Set(-0.5f, 0.5f);

            ktCircleShape circle2;
            circle2.m_radius = 0.5f;
            circle2.m_p.Set(0.5f, 0.5f);

            for (int i = 0; i < 10; ++i)
            {
                ktBody* body = CreateTumbledBody(5.0f, 1.05f + 2.5f * i);
                body->CreateFixture(&circle1, 2.0f);
                // Density 0 gives this circle collision but no weight, so the body balances about
                // circle1's centre at (-0.5, 0.5) rather than midway between the two.
                body->CreateFixture(&circle2, 0.0f);
            }
        }

        {
            ktPolygonShape polygon1;
            polygon1.SetAsBox(0.25f, 0.5f);

            ktPolygonShape polygon2;
            // The quarter turn swaps the extents: this box covers x -0.5 to 0.5 and y -0.75 to
            // -0.25, overlapping polygon1's lower end.
            polygon2.SetAsBox(0.25f, 0.5f, ktVec2(0.0f, -0.5f), 0.5f * kt_pi);

            for (int i = 0; i < 10; ++i)
            {
                ktBody* body = CreateTumbledBody(-5.0f, 1.05f + 2.5f * i);
                body->CreateFixture(&polygon1, 2.0f);
                body->CreateFixture(&polygon2, 2.0f);
            }
        }

        {
            const ktVec2 vertices1[3] = {ktVec2(0.0f, 0.0f), ktVec2(0.8945192f, 1.7888083f),
                                         ktVec2(0.000057518482f, 1.118034f)};
            ktPolygonShape triangle1;
            triangle1.Set(vertices1, 3);

            // Mirror image of vertices1 in the y axis. The first two points are swapped because
            // mirroring alone would reverse the counter-clockwise order. The pair forms a notched
            // arrowhead, which one convex polygon could not represent.
            const ktVec2 vertices2[3] = {ktVec2(-0.8945192f, 1.7888083f), ktVec2(0.0f, 0.0f),
                                         ktVec2(-0.000057518482f, 1.118034f)};
            ktPolygonShape triangle2;
            triangle2.Set(vertices2, 3);

            for (int i = 0; i < 10; ++i)
            {
                ktBodyDef bd;
                bd.type = kt_dynamicBody;
                bd.position.Set(RandomFloat(-0.1f, 0.1f), 2.05f + 2.5f * i);
                bd.angle = 0.0f;
                ktBody* body = m_world->CreateBody(&bd);
                body->CreateFixture(&triangle1, 2.0f);
                body->CreateFixture(&triangle2, 2.0f);
            }
        }

        {
            ktPolygonShape bottom;
            bottom.SetAsBox(1.5f, 0.15f);

            ktPolygonShape left;
            // Turning by 0.2 leans the wall outward: its top moves about 0.54 left and its foot as
            // far right, into the bottom plate. The right wall uses -0.2 for symmetry.
            left.SetAsBox(0.15f, 2.7f, ktVec2(-1.45f, 2.35f), 0.2f);

            ktPolygonShape right;
            right.SetAsBox(0.15f, 2.7f, ktVec2(1.45f, 2.35f), -0.2f);

            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(0.0f, 2.0f);
            ktBody* body = m_world->CreateBody(&bd);
            body->CreateFixture(&bottom, 4.0f);
            body->CreateFixture(&left, 4.0f);
            body->CreateFixture(&right, 4.0f);
        }
    }

    static Test* Create() { return new CompoundShapes; }

private:
    /// A dynamic body near (x, y): the x offset is drawn first, then the angle.
    ktBody* CreateTumbledBody(float x, float y)
    {
        float offset = RandomFloat(-0.1f, 0.1f);
        float angle = RandomFloat(-kt_pi, kt_pi);

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(x + offset, y);
        bd.angle = angle;
        return m_world->CreateBody(&bd);
    }
};

#endif
