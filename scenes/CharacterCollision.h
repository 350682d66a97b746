// Character Collision: characters of several shapes on ground made of loose edges, an open chain,
// aligned tiles and chain loops; one small ball is driven to the left at a constant speed.
#ifndef CHARACTER_COLLISION_H
#define CHARACTER_COLLISION_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "collision/shapes/ktChainShape.h"

// The constructor lays out several kinds of static ground and drops characters on and into them,
// so that the same shapes can be watched on seams, corners and smooth chains. Most characters go
// through CreateCharacter, which stops them from rotating; the ball kept in m_character is built
// apart because it may roll. Step overwrites that ball's horizontal speed before each world step,
// and the others move by gravity and contact alone.
class CharacterCollision : public Test
{
public:
    CharacterCollision()
    {
        CreateEdgeGround(m_world, ktVec2(-20.0f, 0.0f), ktVec2(20.0f, 0.0f));

        // Loose edges without ghost vertices: a character can catch on the joints between them.
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-8.0f, 1.0f), ktVec2(-6.0f, 1.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(ktVec2(-6.0f, 1.0f), ktVec2(-4.0f, 1.0f));
            ground->CreateFixture(&shape, 0.0f);
            shape.Set(ktVec2(-4.0f, 1.0f), ktVec2(-2.0f, 1.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktBodyDef bd;
            // The rotation is about the body's origin and not the middle of the chain, so the
            // point (5, 7) ends up near (-1.4, 8.5) relative to that origin.
            bd.angle = 0.25f * kt_pi;
            ktBody* ground = m_world->CreateBody(&bd);
            const ktVec2 vertices[4] = {ktVec2(5.0f, 7.0f), ktVec2(6.0f, 8.0f), ktVec2(7.0f, 8.0f),
                                        ktVec2(8.0f, 7.0f)};
            ktChainShape shape;
            // The chain is open, with three segments from four points. Inside a chain each segment
            // knows its neighbours, which is what lets a shape slide over the inner points without
            // catching.
            shape.CreateChain(vertices, 4);
            ground->CreateFixture(&shape, 0.0f);
        }

        // Aligned tiles: boxes meet at internal corners that polygons can snag on.
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktPolygonShape shape;
            // The tiles are 2 wide and centred 2 apart, so they share edges at x = 5 and x = 7 and
            // form one flat top at y = 4.
            shape.SetAsBox(1.0f, 1.0f, ktVec2(4.0f, 3.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
            shape.SetAsBox(1.0f, 1.0f, ktVec2(6.0f, 3.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
            shape.SetAsBox(1.0f, 1.0f, ktVec2(8.0f, 3.0f), 0.0f);
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            const ktVec2 vertices[4] = {ktVec2(-1.0f, 3.0f), ktVec2(1.0f, 3.0f), ktVec2(1.0f, 5.0f),
                                        ktVec2(-1.0f, 5.0f)};
            ktChainShape shape;
            // The loop adds the closing segment from the last point to the first, so the first
            // point must not be listed again.
            shape.CreateLoop(vertices, 4);
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktBodyDef bd;
            bd.position.Set(-10.0f, 4.0f);
            ktBody* ground = m_world->CreateBody(&bd);
            // With the body at (-10, 4) this loop covers x from -16 to -4 and starts at y = 4. Its
            // upper side has a dip at (4, 1), which is (-6, 5) in the world.
            const ktVec2 vertices[10] = {
                ktVec2(0.0f, 0.0f),  ktVec2(6.0f, 0.0f),  ktVec2(6.0f, 2.0f),  ktVec2(4.0f, 1.0f),
                ktVec2(2.0f, 2.0f),  ktVec2(0.0f, 2.0f),  ktVec2(-2.0f, 2.0f), ktVec2(-4.0f, 3.0f),
                ktVec2(-6.0f, 2.0f), ktVec2(-6.0f, 0.0f),
            };
            ktChainShape shape;
            shape.CreateLoop(vertices, 10);
            ground->CreateFixture(&shape, 0.0f);
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            CreateCharacter(ktVec2(-3.0f, 8.0f), &shape);
        }
        {
            ktPolygonShape shape;
            shape.SetAsBox(0.25f, 0.25f);
            // This small square starts inside the large loop, just above its floor, so it tests
            // the inner side of the chain.
            CreateCharacter(ktVec2(-5.0f, 5.0f), &shape);
        }
        {
            ktVec2 vertices[6];
            float angle = 0.0f;
            const float delta = kt_pi / 3.0f;
            for (ktVec2& v : vertices)
            {
                // Six points on a circle of radius 0.5, 60 degrees apart, from 0 to 300 degrees in
                // counter-clockwise order.
                v.Set(0.5f * cosf(angle), 0.5f * sinf(angle));
                angle += delta;
            }
            ktPolygonShape shape;
            shape.Set(vertices, 6);
            CreateCharacter(ktVec2(-5.0f, 8.0f), &shape);
        }
        {
            ktCircleShape shape;
            shape.m_radius = 0.5f;
            // The circle's centre is straight above x = 3, the left edge of the first tile, so it
            // comes down on a corner.
            CreateCharacter(ktVec2(3.0f, 5.0f), &shape);
        }

        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            // The ball starts above the dip in the large loop and is pushed to the left from
            // there. Its rotation is left free, and the high friction helps it roll.
            bd.position.Set(-7.0f, 6.0f);
            bd.allowSleep = false;
            m_character = m_world->CreateBody(&bd);

            ktCircleShape shape;
            shape.m_radius = 0.25f;
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 20.0f;
            fd.friction = 1.0f;
            m_character->CreateFixture(&fd);
        }
    }

    void Step(Settings* settings) override
    {
        // Only x is replaced. Keeping y lets gravity and slopes act on the ball, and setting x
        // again before every step restores the speed that contacts and friction took away.
        ktVec2 v = m_character->GetLinearVelocity();
        v.x = -5.0f;
        m_character->SetLinearVelocity(v);

        Test::Step(settings);

        m_debugDraw.DrawString(5, m_textLine, "This tests various character collision shapes.");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine,
                               "Limitation: square and hexagon can snag on aligned boxes.");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine,
                               "Feature: edge chains have smooth collision inside and out.");
        m_textLine += 15;
    }

    static Test* Create() { return new CharacterCollision; }

    ktBody* m_character;

private:
    /// A dynamic, never sleeping, non-rotating body carrying `shape` at density 20.
    void CreateCharacter(const ktVec2& position, const ktShape* shape)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = position;
        // Without rotation a square stays level and meets the seams with its flat side and
        // corners, instead of tumbling over them.
        bd.fixedRotation = true;
        bd.allowSleep = false;
        ktBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(shape, 20.0f);
    }
};

#endif
