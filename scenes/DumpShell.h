// A world written out by the world dump and compiled back in: a slider of two planks joined by a
// prismatic joint whose motor acts as friction, pinned by a hinge inside a static frame of four
// edges, with no gravity. The statements keep the dump's layout and its numbers to the float.
#ifndef DUMP_SHELL_H
#define DUMP_SHELL_H

#include <cstdint>

#include "Test.h"

#include "foundation/ktSettings.h"
#include "joints/ktPrismaticJoint.h"
#include "joints/ktRevoluteJoint.h"

class DumpShell : public Test
{
public:
    // Bodies come before joints because the joint blocks refer to them by index: 0 is the sliding
    // plank, 1 the hinged plank and 2 the frame. Changing the creation order means changing those
    // indices too.
    DumpShell()
    {
        ktVec2 g(0.000000000000000e+00f, 0.000000000000000e+00f);
        m_world->SetGravity(g);
        // These arrays hold only pointers for wiring up the joints; the bodies and joints
        // themselves are created through the world.
        ktBody** bodies = (ktBody**)ktAlloc(3 * sizeof(ktBody*));
        ktJoint** joints = (ktJoint**)ktAlloc(2 * sizeof(ktJoint*));
        {
            ktBodyDef bd;
            // The body type is written as its number: 2 for the two moving planks, 0 for the
            // static frame.
            bd.type = ktBodyType(2);
            // This x less the other plank's, 13.043478 - 0.847826, is 12.195652, the length that
            // returns in the prismatic joint's anchor. Moving one plank alone would start that
            // joint off its zero position.
            bd.position.Set(1.304347801208496e+01f, 2.500000000000000e+00f);
            bd.angle = 0.000000000000000e+00f;
            bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            bd.angularVelocity = 0.000000000000000e+00f;
            bd.linearDamping = 5.000000000000000e-01f;
            bd.angularDamping = 5.000000000000000e-01f;
            // Any nonzero number converts to true, so 4 here and 2 and 32 below all simply switch
            // the flag on.
            bd.allowSleep = bool(4);
            bd.awake = bool(2);
            bd.fixedRotation = bool(0);
            bd.bullet = bool(0);
            bd.active = bool(32);
            bd.gravityScale = 1.000000000000000e+00f;
            bodies[0] = m_world->CreateBody(&bd);

            {
                ktFixtureDef fd;
                fd.friction = 1.000000000000000e+00f;
                fd.restitution = 5.000000000000000e-01f;
                fd.density = 1.000000000000000e+01f;
                fd.isSensor = bool(0);
                fd.filter.categoryBits = uint16_t(1);
                // 65535 sets all 16 mask bits, and with group 0 the category and mask bits decide,
                // so this fixture accepts every category.
                fd.filter.maskBits = uint16_t(65535);
                fd.filter.groupIndex = int16_t(0);
                ktPolygonShape shape;
                // Has room for eight corners, but only the first four are filled, so Set must be
                // told 4 and not the array's size.
                ktVec2 vs[8];
                // The body's origin is near the plank's right end: it reaches 6.9 to the left and
                // 0.2 to the right, in world x about 6.14 to 13.24.
                vs[0].Set(-6.900000095367432e+00f, -3.000000119209290e-01f);
                vs[1].Set(2.000000029802322e-01f, -3.000000119209290e-01f);
                vs[2].Set(2.000000029802322e-01f, 2.000000029802322e-01f);
                vs[3].Set(-6.900000095367432e+00f, 2.000000029802322e-01f);
                shape.Set(vs, 4);

                fd.shape = &shape;

                bodies[0]->CreateFixture(&fd);
            }
        }
        {
            ktBodyDef bd;
            bd.type = ktBodyType(2);
            bd.position.Set(8.478260636329651e-01f, 2.500000000000000e+00f);
            bd.angle = 0.000000000000000e+00f;
            bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            bd.angularVelocity = 0.000000000000000e+00f;
            bd.linearDamping = 5.000000000000000e-01f;
            bd.angularDamping = 5.000000000000000e-01f;
            bd.allowSleep = bool(4);
            bd.awake = bool(2);
            bd.fixedRotation = bool(0);
            bd.bullet = bool(0);
            bd.active = bool(32);
            bd.gravityScale = 1.000000000000000e+00f;
            bodies[1] = m_world->CreateBody(&bd);

            {
                ktFixtureDef fd;
                fd.friction = 1.000000000000000e+00f;
                fd.restitution = 5.000000000000000e-01f;
                fd.density = 1.000000000000000e+01f;
                fd.isSensor = bool(0);
                fd.filter.categoryBits = uint16_t(1);
                fd.filter.maskBits = uint16_t(65535);
                fd.filter.groupIndex = int16_t(0);
                ktPolygonShape shape;
                ktVec2 vs[8];
                // Not quite a rectangle, as the right end is taller than the left, so the corners
                // are listed instead of using a box. In world x it covers about 0.53 to 7.76 and
                // thus overlaps the first plank.
                vs[0].Set(-3.228000104427338e-01f, -2.957000136375427e-01f);
                vs[1].Set(6.885900020599365e+00f, -3.641000092029572e-01f);
                vs[2].Set(6.907599925994873e+00f, 3.271999955177307e-01f);
                vs[3].Set(-3.228000104427338e-01f, 2.825999855995178e-01f);
                shape.Set(vs, 4);

                fd.shape = &shape;

                bodies[1]->CreateFixture(&fd);
            }
        }
        {
            ktBodyDef bd;
            bd.type = ktBodyType(0);
            // With the frame at the origin and unturned, its local coordinates are also world
            // coordinates, which the edges and the hinge anchor below rely on.
            bd.position.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            bd.angle = 0.000000000000000e+00f;
            bd.linearVelocity.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            bd.angularVelocity = 0.000000000000000e+00f;
            bd.linearDamping = 0.000000000000000e+00f;
            bd.angularDamping = 0.000000000000000e+00f;
            bd.allowSleep = bool(4);
            bd.awake = bool(2);
            bd.fixedRotation = bool(0);
            bd.bullet = bool(0);
            bd.active = bool(32);
            bd.gravityScale = 1.000000000000000e+00f;
            bodies[2] = m_world->CreateBody(&bd);

            // End points of the right, left, top and bottom sides, in that order, enclosing about
            // 44.5 by 16.7. The sides share corners, so the frame has no gaps.
            const ktVec2 frame[4][2] = {
                {ktVec2(4.452173995971680e+01f, 1.669565200805664e+01f),
                 ktVec2(4.452173995971680e+01f, 0.000000000000000e+00f)},
                {ktVec2(0.000000000000000e+00f, 1.669565200805664e+01f),
                 ktVec2(0.000000000000000e+00f, 0.000000000000000e+00f)},
                {ktVec2(0.000000000000000e+00f, 1.669565200805664e+01f),
                 ktVec2(4.452173995971680e+01f, 1.669565200805664e+01f)},
                {ktVec2(0.000000000000000e+00f, 0.000000000000000e+00f),
                 ktVec2(4.452173995971680e+01f, 0.000000000000000e+00f)},
            };
            for (const auto& edge : frame)
            {
                ktFixtureDef fd;
                fd.friction = 1.000000000000000e+01f;
                fd.restitution = 0.000000000000000e+00f;
                fd.density = 0.000000000000000e+00f;
                fd.isSensor = bool(0);
                fd.filter.categoryBits = uint16_t(1);
                fd.filter.maskBits = uint16_t(65535);
                fd.filter.groupIndex = int16_t(0);
                ktEdgeShape shape;
                // The float nearest to 0.01, set explicitly so that the edge's skin does not
                // depend on the engine's default.
                shape.m_radius = 9.999999776482582e-03f;
                shape.m_vertex0.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
                shape.m_vertex1 = edge[0];
                shape.m_vertex2 = edge[1];
                shape.m_vertex3.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
                // Both neighbour flags are off, so the zeros in m_vertex0 and m_vertex3 are
                // placeholders and not real adjoining corners.
                shape.m_hasVertex0 = bool(0);
                shape.m_hasVertex3 = bool(0);

                fd.shape = &shape;

                bodies[2]->CreateFixture(&fd);
            }
        }
        {
            ktPrismaticJointDef jd;
            jd.bodyA = bodies[1];
            jd.bodyB = bodies[0];
            // The planks overlap between x of about 6.14 and 7.76, so contact between them has to
            // stay off or it would fight the slide.
            jd.collideConnected = bool(0);
            jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            jd.localAnchorB.Set(-1.219565200805664e+01f, 0.000000000000000e+00f);
            // Points towards negative x in bodies[1]'s frame, so pulling bodies[0] to the right
            // counts as negative translation.
            jd.localAxisA.Set(-1.219565200805664e+01f, 0.000000000000000e+00f);
            jd.referenceAngle = 0.000000000000000e+00f;
            jd.enableLimit = bool(1);
            // The anchors coincide at the start, so translation begins at 0, the upper limit: the
            // slider can be drawn out but not pushed further in.
            jd.lowerTranslation = -2.000000000000000e+01f;
            jd.upperTranslation = 0.000000000000000e+00f;
            jd.enableMotor = bool(1);
            // A target speed of 0 makes the motor resist sliding either way, with at most the
            // force of 10 set below; a stronger pull still moves the plank.
            jd.motorSpeed = 0.000000000000000e+00f;
            jd.maxMotorForce = 1.000000000000000e+01f;
            joints[0] = m_world->CreateJoint(&jd);
        }
        {
            ktRevoluteJointDef jd;
            jd.bodyA = bodies[1];
            jd.bodyB = bodies[2];
            // The four edges belong to one body, so this stops the hinged plank from colliding
            // with the entire frame. The sliding plank has no joint to the frame and still hits
            // it.
            jd.collideConnected = bool(0);
            jd.localAnchorA.Set(0.000000000000000e+00f, 0.000000000000000e+00f);
            // Equals bodies[1]'s world position, so both anchors meet at that plank's origin and
            // the hinge starts without strain. Move the plank and this must follow.
            jd.localAnchorB.Set(8.478260636329651e-01f, 2.500000000000000e+00f);
            jd.referenceAngle = 0.000000000000000e+00f;
            // Limit and motor are both off, so the zero angles, speed and torque below have no
            // effect and the plank turns freely.
            jd.enableLimit = bool(0);
            jd.lowerAngle = 0.000000000000000e+00f;
            jd.upperAngle = 0.000000000000000e+00f;
            jd.enableMotor = bool(0);
            jd.motorSpeed = 0.000000000000000e+00f;
            jd.maxMotorTorque = 0.000000000000000e+00f;
            joints[1] = m_world->CreateJoint(&jd);
        }
        // Frees only the pointer arrays, after the last joint block has read bodies; the world
        // keeps the objects they pointed to.
        ktFree(joints);
        ktFree(bodies);
        joints = nullptr;
        bodies = nullptr;
    }

    static Test* Create() { return new DumpShell; }
};

#endif
