// Thirty planks hinged end to end between two ground anchors, with loose bodies dropped on them.
#ifndef BRIDGE_H
#define BRIDGE_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktRevoluteJoint.h"

// The constructor lays the planks as one row from the left anchor, closes the row with a last
// hinge on the right, then adds the loose bodies above it.
class Bridge : public Test
{
public:
    Bridge()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape plank;
        plank.SetAsBox(0.5f, 0.125f);
        ktFixtureDef fd;
        fd.shape = &plank;
        fd.density = 20.0f;
        fd.friction = 0.2f;

        ktRevoluteJointDef jd;
        ktBody* last =
            CreateJointedRow(m_world, ground, fd, ktVec2(-14.5f, 5.0f), ktVec2(1.0f, 0.0f), 30, jd);
        // The thirtieth plank is centred at -14.5 + 29 = 14.5, so its right end is at x = 15,
        // where this hinge holds it.
        jd.Initialize(last, ground, ktVec2(15.0f, 5.0f));
        m_world->CreateJoint(&jd);

        const ktVec2 balls[3] = {ktVec2(-6.0f, 10.0f), ktVec2(0.0f, 10.0f), ktVec2(6.0f, 10.0f)};
        CreateTrianglesAndBalls(m_world, balls, 3);
    }

    static Test* Create() { return new Bridge; }
};

#endif
