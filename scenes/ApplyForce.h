// A gravity-free top-down arena: a two-part rocket steered with a thrust force and torques, and
// ten boxes that slide with the friction their friction joints to the ground supply.
#ifndef APPLY_FORCE_H
#define APPLY_FORCE_H

#include <cmath>

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktFrictionJoint.h"

// The constructor creates the walls first, since the friction joints need the ground body, then
// the rocket and last the boxes. Keyboard steers the rocket through m_body, which the constructor
// sets. Each key call adds one force or torque and stores nothing, so the rocket slows down
// through its damping and its contacts.
class ApplyForce : public Test
{
public:
    ApplyForce()
    {
        m_world->SetGravity(ktVec2(0.0f, 0.0f));

        const float k_restitution = 0.4f;

        ktBody* ground;
        {
            ktBodyDef bd;
            // The walls are given in the body's frame, so this offset puts the arena at world y
            // from 0 to 40, with x from -20 to 20.
            bd.position.Set(0.0f, 20.0f);
            ground = m_world->CreateBody(&bd);

            ktEdgeShape shape;
            ktFixtureDef sd;
            sd.shape = &shape;
            sd.density = 0.0f;
            sd.restitution = k_restitution;

            const ktVec2 walls[4][2] = {
                {ktVec2(-20.0f, -20.0f), ktVec2(-20.0f, 20.0f)},
                {ktVec2(20.0f, -20.0f), ktVec2(20.0f, 20.0f)},
                {ktVec2(-20.0f, 20.0f), ktVec2(20.0f, 20.0f)},
                {ktVec2(-20.0f, -20.0f), ktVec2(20.0f, -20.0f)},
            };
            for (const auto& wall : walls)
            {
                shape.Set(wall[0], wall[1]);
                ground->CreateFixture(&sd);
            }
        }

        {
            // The two halves mirror each other across local x = 0 and share the tip at the local
            // origin, with the tail towards positive y.
            ktVec2 right[3] = {ktVec2(0.0f, 0.0f), ktVec2(0.8945192f, 1.7888083f),
                               ktVec2(5.7518482e-05f, 1.118034f)};
            ktVec2 left[3] = {ktVec2(-0.8945192f, 1.7888083f), ktVec2(0.0f, 0.0f),
                              ktVec2(-5.7518482e-05f, 1.118034f)};
            ktPolygonShape poly1;
            poly1.Set(right, 3);
            ktPolygonShape poly2;
            poly2.Set(left, 3);

            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.linearDamping = 0.1f;
            bd.angularDamping = 5.0f;
            bd.position.Set(0.0f, 2.0f);
            // Half a turn points the tip up: the local thrust (0, -200) starts out as (0, 200) in
            // the world.
            bd.angle = kt_pi;
            bd.allowSleep = false;
            m_body = m_world->CreateBody(&bd);

            ktFixtureDef fd;
            fd.friction = 0.2f;
            fd.shape = &poly1;
            // Each half has an area of about 0.5, so the densities 4 and 2 give masses 2 and 1 and
            // move the centre of mass about 0.1 off the axis, towards this half.
            fd.density = 4.0f;
            m_body->CreateFixture(&fd);
            fd.shape = &poly2;
            fd.density = 2.0f;
            m_body->CreateFixture(&fd);
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.5f, 0.5f);
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 1.0f;
            fd.friction = 0.3f;

            const float gravity = 10.0f;
            for (int i = 0; i < 10; ++i)
            {
                ktBody* body = CreateDynamicBody(m_world, ktVec2(0.0f, 5.0f + 1.54f * i), fd);

                // Friction as if each box lay on a floor under the gravity the arena lacks: the
                // force cap is its weight, the torque cap that weight acting at the box's radius
                // of gyration about its origin.
                float mass = body->GetMass();
                // This is the radius of a solid disc with the same mass and inertia. A unit box of
                // mass 1 has inertia 1/6, so the radius is about 0.577, the force cap 10 and the
                // torque cap about 5.77.
                float radius = std::sqrt(2.0f * body->GetInertia() / mass);

                ktFrictionJointDef jd;
                jd.localAnchorA.SetZero();
                jd.localAnchorB.SetZero();
                jd.bodyA = ground;
                jd.bodyB = body;
                // The walls are fixtures of the ground body, so without this the joint would let
                // its box pass through them.
                jd.collideConnected = true;
                jd.maxForce = mass * gravity;
                jd.maxTorque = mass * radius * gravity;
                m_world->CreateJoint(&jd);
            }
        }
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'w':
        {
            // The force is rotated with the body, so it pushes along the rocket's axis whatever
            // its heading. The line of thrust misses the centre of mass by about 0.1, which adds a
            // small turning moment.
            ktVec2 f = m_body->GetWorldVector(ktVec2(0.0f, -200.0f));
            ktVec2 p = m_body->GetWorldPoint(ktVec2(0.0f, 2.0f));
            m_body->ApplyForce(f, p);
        }
        break;
        case 'a':
            m_body->ApplyTorque(50.0f);
            break;
        case 'd':
            m_body->ApplyTorque(-50.0f);
            break;
        }
    }

    static Test* Create() { return new ApplyForce; }

    ktBody* m_body;
};

#endif
