// A chain of planks ending in a heavy box, with a rope joint from the ground that caps how far the
// box can get from the chain's anchor; the rope can be taken away and put back.
#ifndef ROPE_JOINT_H
#define ROPE_JOINT_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktRevoluteJoint.h"
#include "joints/ktRopeJoint.h"

class RopeJoint : public Test
{
public:
    RopeJoint()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        const int N = 10;
        const float y = 15.0f;

        // The links do not collide with the weight (category 0x0002) nor the weight with them.
        ktPolygonShape linkShape;
        linkShape.SetAsBox(0.5f, 0.125f);
        ktFixtureDef linkFd;
        linkFd.shape = &linkShape;
        linkFd.density = 20.0f;
        linkFd.friction = 0.2f;
        linkFd.filter.categoryBits = 0x0001;
        linkFd.filter.maskBits = 0xFFFF & ~0x0002;

        ktRevoluteJointDef jd;
        jd.collideConnected = false;
        ktBody* lastLink = CreateJointedRow(m_world, ground, linkFd, ktVec2(0.5f, y),
                                            ktVec2(1.0f, 0.0f), N - 1, jd);

        ktPolygonShape weightShape;
        weightShape.SetAsBox(1.5f, 1.5f);
        ktFixtureDef weightFd;
        weightFd.shape = &weightShape;
        weightFd.density = 100.0f;
        weightFd.friction = 0.2f;
        weightFd.filter.categoryBits = 0x0002;
        weightFd.filter.maskBits = 0xFFFF & ~0x0002;

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(1.0f * (N - 1), y);
        bd.angularDamping = 0.4f;
        ktBody* weight = m_world->CreateBody(&bd);
        weight->CreateFixture(&weightFd);
        jd.Initialize(lastLink, weight, ktVec2(float(N - 1), y));
        m_world->CreateJoint(&jd);

        const float extraLength = 0.01f;
        m_ropeDef.bodyA = ground;
        m_ropeDef.bodyB = weight;
        m_ropeDef.localAnchorA.Set(0.0f, y);
        m_ropeDef.localAnchorB.Set(0.0f, 0.0f);
        m_ropeDef.maxLength = N - 1.0f + extraLength;
        m_rope = m_world->CreateJoint(&m_ropeDef);
    }

    void Keyboard(unsigned char key) override
    {
        if (key != 'j')
        {
            return;
        }
        if (m_rope != nullptr)
        {
            m_world->DestroyJoint(m_rope);
            m_rope = nullptr;
        }
        else
        {
            m_rope = m_world->CreateJoint(&m_ropeDef);
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Press (j) to toggle the rope joint.");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, m_rope != nullptr ? "Rope ON" : "Rope OFF");
        m_textLine += 15;
    }

    static Test* Create() { return new RopeJoint; }

    ktRopeJointDef m_ropeDef;
    ktJoint* m_rope;
};

#endif
