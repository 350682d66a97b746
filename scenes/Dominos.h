// A chain reaction: a pendulum knocks a row of dominoes off a shelf onto a ramp and a lever that
// is linked to a counterweight, next to a hinged bucket with a plank lid and a handful of balls.
#ifndef DOMINOS_H
#define DOMINOS_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktRevoluteJoint.h"

class Dominos : public Test
{
public:
    Dominos()
    {
        // Kept because the lever and the bucket are both hinged to it.
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape shelf;
        shelf.SetAsBox(6.0f, 0.25f);
        CreateStatic(ktVec2(-1.5f, 10.0f), &shelf);

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.1f, 1.0f);
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 20.0f;
            fd.friction = 0.1f;
            for (int i = 0; i < 10; ++i)
            {
                // Centres at 11.25 put the feet at 10.25, exactly the shelf's top. Neighbours
                // stand 1 apart and are 2 tall, so a falling domino reaches the next one.
                CreateDynamicBody(m_world, ktVec2(-6.0f + 1.0f * i, 11.25f), fd);
            }
        }

        ktPolygonShape ramp;
        // The tilt is in the shape, since CreateStatic sets no angle. The right end is the high
        // one, so what lands here slides left, towards the lever's raised end.
        ramp.SetAsBox(7.0f, 0.25f, ktVec2(0.0f, 0.0f), 0.3f);
        CreateStatic(ktVec2(1.0f, 6.0f), &ramp);

        ktPolygonShape postShape;
        postShape.SetAsBox(0.25f, 1.5f);
        ktBody* post = CreateStatic(ktVec2(-7.0f, 4.0f), &postShape);

        ktBody* lever;
        {
            ktPolygonShape shape;
            shape.SetAsBox(6.0f, 0.125f);
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(-0.9f, 1.0f);
            bd.angle = -0.15f;
            lever = m_world->CreateBody(&bd);
            lever->CreateFixture(&shape, 10.0f);
        }

        // One hinge definition serves every hinge of the contraption.
        ktRevoluteJointDef jd;
        // The pivot lies 1.1 left of the lever's centre, so the right side is heavier and stays
        // down until something loads the left end.
        jd.Initialize(ground, lever, ktVec2(-2.0f, 1.0f));
        // Lets hinged bodies still touch each other, such as the lever and the ground. The later
        // hinges reuse jd and do not set this again.
        jd.collideConnected = true;
        m_world->CreateJoint(&jd);

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.25f, 0.25f);
            ktBody* pendulum = CreateDynamicBody(m_world, ktVec2(-10.0f, 15.0f), &shape, 10.0f);
            // The anchor is 3 to the right of the pendulum at the same height, so it starts level
            // and swings down towards the first domino at x = -6. The anchor may lie outside the
            // post's shape, which ends at y = 5.5.
            jd.Initialize(post, pendulum, ktVec2(-7.0f, 15.0f));
            m_world->CreateJoint(&jd);
        }

        ktBody* bucket;
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(6.5f, 3.0f);
            bucket = m_world->CreateBody(&bd);

            ktPolygonShape shape;
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.density = 10.0f;
            fd.friction = 0.1f;

            shape.SetAsBox(1.0f, 0.1f, ktVec2(0.0f, -0.9f), 0.0f);
            bucket->CreateFixture(&fd);
            shape.SetAsBox(0.1f, 1.0f, ktVec2(-0.9f, 0.0f), 0.0f);
            bucket->CreateFixture(&fd);
            shape.SetAsBox(0.1f, 1.0f, ktVec2(0.9f, 0.0f), 0.0f);
            bucket->CreateFixture(&fd);

            // The hinge sits on the bucket's underside, 0.5 left of its centre, so the bucket
            // would tip right without support there.
            jd.Initialize(ground, bucket, ktVec2(6.0f, 2.0f));
            m_world->CreateJoint(&jd);
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(1.0f, 0.1f);
            ktBody* plank = CreateDynamicBody(m_world, ktVec2(6.5f, 4.1f), &shape, 30.0f);
            // The hinge is at the bucket's top right corner, and the plank's underside at y = 4
            // rests on the rim.
            jd.Initialize(bucket, plank, ktVec2(7.5f, 4.0f));
            m_world->CreateJoint(&jd);
        }

        {
            ktPolygonShape shape;
            shape.SetAsBox(0.1f, 1.0f);
            // Stands from y = 0 to 2, its top just meeting the bucket's underside right of the
            // hinge, and so props the bucket up.
            ktBody* counterweight = CreateDynamicBody(m_world, ktVec2(7.4f, 1.0f), &shape, 10.0f);

            ktDistanceJointDef djd;
            djd.bodyA = lever;
            djd.bodyB = counterweight;
            djd.localAnchorA.Set(6.0f, 0.0f);
            djd.localAnchorB.Set(0.0f, -1.0f);
            ktVec2 d = counterweight->GetWorldPoint(djd.localAnchorB) -
                       lever->GetWorldPoint(djd.localAnchorA);
            // Measured from the current poses, so the link starts without strain; both bodies must
            // be placed first. Frequency 0 makes it rigid instead of springy.
            djd.length = d.Length();
            djd.frequencyHz = 0.0f;
            djd.dampingRatio = 0.0f;
            m_world->CreateJoint(&djd);
        }

        {
            ktCircleShape shape;
            shape.m_radius = 0.2f;
            for (int i = 0; i < 4; ++i)
            {
                // Spacing equals the diameter, so the four balls span x 5.7 to 7.3, exactly the
                // bucket's inner width, and rest on its floor at 2.2.
                CreateDynamicBody(m_world, ktVec2(5.9f + 0.4f * i, 2.4f), &shape, 10.0f);
            }
        }
    }

    static Test* Create() { return new Dominos; }

private:
    ktBody* CreateStatic(const ktVec2& position, const ktShape* shape)
    {
        ktBodyDef bd;
        bd.position = position;
        ktBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(shape, 0.0f);
        return body;
    }
};

#endif
