// Thirty overlapping links hanging from a fixed point; neighbours do not collide.
#ifndef CHAIN_H
#define CHAIN_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktRevoluteJoint.h"

// The links start in a level row at y = 25 and swing down under gravity, held only at the ground
// end.
class Chain : public Test
{
public:
    Chain()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape link;
        link.SetAsBox(0.6f, 0.125f);
        ktFixtureDef fd;
        fd.shape = &link;
        fd.density = 20.0f;
        fd.friction = 0.2f;

        ktRevoluteJointDef jd;
        // Links are 1.2 long but spaced 1 apart, so hinged neighbours overlap by 0.2 and would
        // otherwise push each other away.
        jd.collideConnected = false;
        CreateJointedRow(m_world, ground, fd, ktVec2(0.5f, 25.0f), ktVec2(1.0f, 0.0f), 30, jd);
    }

    static Test* Create() { return new Chain; }
};

#endif
