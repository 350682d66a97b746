// Four beams of planks joined by weld joints: rigid and soft, anchored to the ground at one end
// and free, with a few loose bodies dropped on them.
#ifndef CANTILEVER_H
#define CANTILEVER_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktWeldJoint.h"

class Cantilever : public Test
{
public:
    Cantilever()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape plank;
        plank.SetAsBox(0.5f, 0.125f);
        ktPolygonShape longPlank;
        longPlank.SetAsBox(1.0f, 0.125f);
        ktFixtureDef fd;
        fd.shape = &plank;
        fd.density = 20.0f;
        fd.friction = 0.2f;

        ktWeldJointDef rigid;
        ktWeldJointDef soft;
        soft.dampingRatio = 0.7f;

        // Anchored and rigid.
        CreateJointedRow(m_world, ground, fd, ktVec2(-14.5f, 5.0f), ktVec2(1.0f, 0.0f), 8, rigid);

        // Anchored and soft, of long planks.
        soft.frequencyHz = 5.0f;
        ktFixtureDef longFd = fd;
        longFd.shape = &longPlank;
        CreateJointedRow(m_world, ground, longFd, ktVec2(-14.0f, 15.0f), ktVec2(2.0f, 0.0f), 3,
                         soft);

        // Free and rigid.
        CreateJointedRow(m_world, nullptr, fd, ktVec2(-4.5f, 5.0f), ktVec2(1.0f, 0.0f), 8, rigid);

        // Free and soft.
        soft.frequencyHz = 8.0f;
        CreateJointedRow(m_world, nullptr, fd, ktVec2(5.5f, 10.0f), ktVec2(1.0f, 0.0f), 8, soft);

        const ktVec2 balls[2] = {ktVec2(-6.0f, 10.0f), ktVec2(0.0f, 10.0f)};
        CreateTrianglesAndBalls(m_world, balls, 2);
    }

    static Test* Create() { return new Cantilever; }
};

#endif
