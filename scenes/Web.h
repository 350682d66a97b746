// Four boxes held to the ground and to each other by eight soft distance joints; bodies and
// joints can be deleted one at a time, and the scene forgets every joint the world destroys.
#ifndef WEB_H
#define WEB_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktDistanceJoint.h"

// The arrays point to objects that the world creates and destroys; a null entry means the object
// is gone. Keyboard and JointDestroyed keep them in step with the world.
class Web : public Test
{
public:
    Web()
    {
        ktBody* ground = CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));

        ktPolygonShape shape;
        shape.SetAsBox(0.5f, 0.5f);
        // Counter-clockwise from the lower left; the strand table below relies on this order to
        // join neighbours.
        const ktVec2 positions[4] = {ktVec2(-5.0f, 5.0f), ktVec2(5.0f, 5.0f), ktVec2(5.0f, 15.0f),
                                     ktVec2(-5.0f, 15.0f)};
        for (int i = 0; i < 4; ++i)
        {
            m_bodies[i] = CreateDynamicBody(m_world, positions[i], &shape, 5.0f);
        }

        struct Strand
        {
            ktBody* bodyA;
            ktBody* bodyB;
            ktVec2 localAnchorA;
            ktVec2 localAnchorB;
        };
        // The first four strands tie each box's outer corner to a ground anchor; the last four
        // join the facing sides of neighbours in the ring 0-1-2-3-0.
        const Strand strands[8] = {
            {ground, m_bodies[0], ktVec2(-10.0f, 0.0f), ktVec2(-0.5f, -0.5f)},
            {ground, m_bodies[1], ktVec2(10.0f, 0.0f), ktVec2(0.5f, -0.5f)},
            {ground, m_bodies[2], ktVec2(10.0f, 20.0f), ktVec2(0.5f, 0.5f)},
            {ground, m_bodies[3], ktVec2(-10.0f, 20.0f), ktVec2(-0.5f, 0.5f)},
            {m_bodies[0], m_bodies[1], ktVec2(0.5f, 0.0f), ktVec2(-0.5f, 0.0f)},
            {m_bodies[1], m_bodies[2], ktVec2(0.0f, 0.5f), ktVec2(0.0f, -0.5f)},
            {m_bodies[2], m_bodies[3], ktVec2(-0.5f, 0.0f), ktVec2(0.5f, 0.0f)},
            {m_bodies[3], m_bodies[0], ktVec2(0.0f, -0.5f), ktVec2(0.0f, 0.5f)},
        };

        ktDistanceJointDef jd;
        // A non-zero frequency makes the joint a spring, and zero damping means that the spring
        // itself takes no energy out of the swing.
        jd.frequencyHz = 2.0f;
        jd.dampingRatio = 0.0f;
        for (int i = 0; i < 8; ++i)
        {
            const Strand& s = strands[i];
            jd.bodyA = s.bodyA;
            jd.bodyB = s.bodyB;
            jd.localAnchorA = s.localAnchorA;
            jd.localAnchorB = s.localAnchorB;
            // The rest length is the distance between the anchors as placed, so the web starts
            // unstrained. For unrotated boxes at (-5, 5) and (5, 5), the side anchors are at x =
            // -4.5 and 4.5, giving 9.
            ktVec2 d =
                s.bodyB->GetWorldPoint(s.localAnchorB) - s.bodyA->GetWorldPoint(s.localAnchorA);
            jd.length = d.Length();
            m_joints[i] = m_world->CreateJoint(&jd);
        }
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'b':
            for (int i = 0; i < 4; ++i)
            {
                if (m_bodies[i] != nullptr)
                {
                    // Destroying a body also destroys its joints, and JointDestroyed clears their
                    // entries: body 0 takes strands 0, 4 and 7 with it.
                    m_world->DestroyBody(m_bodies[i]);
                    m_bodies[i] = nullptr;
                    // Leaves just the loop, so one key press deletes one body, the lowest-numbered
                    // survivor; with none left the key does nothing.
                    break;
                }
            }
            break;
        case 'j':
            for (int i = 0; i < 8; ++i)
            {
                if (m_joints[i] != nullptr)
                {
                    m_world->DestroyJoint(m_joints[i]);
                    // Cleared so that the next press moves on to the next surviving joint instead
                    // of destroying this one twice.
                    m_joints[i] = nullptr;
                    break;
                }
            }
            break;
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "This demonstrates a soft distance joint.");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "Press: (b) to delete a body, (j) to delete a joint");
        m_textLine += 15;
    }

    // Without this, the j key could pass a joint that is already gone to DestroyJoint. The pointer
    // is only compared, and a joint that is not in the array changes nothing.
    void JointDestroyed(ktJoint* joint) override
    {
        for (int i = 0; i < 8; ++i)
        {
            if (m_joints[i] == joint)
            {
                m_joints[i] = nullptr;
                break;
            }
        }
    }

    static Test* Create() { return new Web; }

    ktBody* m_bodies[4];
    ktJoint* m_joints[8];
};

#endif
