// A hollow square drum turned slowly by a motor, filling with small boxes: one new box per step
// taken until 800 have been added. A paused frame adds none: boxes added while nothing moves
// would all lie on one point and burst apart at once when the user resumes.
#ifndef TUMBLER_H
#define TUMBLER_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktRevoluteJoint.h"

class Tumbler : public Test
{
public:
    enum
    {
        e_count = 800
    };

    Tumbler()
    {
        ktBodyDef pivotDef;
        ktBody* pivot = m_world->CreateBody(&pivotDef);

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.allowSleep = false;
        bd.position.Set(0.0f, 10.0f);
        ktBody* drum = m_world->CreateBody(&bd);

        ktPolygonShape shape;
        shape.SetAsBox(0.5f, 10.0f, ktVec2(10.0f, 0.0f), 0.0f);
        drum->CreateFixture(&shape, 5.0f);
        shape.SetAsBox(0.5f, 10.0f, ktVec2(-10.0f, 0.0f), 0.0f);
        drum->CreateFixture(&shape, 5.0f);
        shape.SetAsBox(10.0f, 0.5f, ktVec2(0.0f, 10.0f), 0.0f);
        drum->CreateFixture(&shape, 5.0f);
        shape.SetAsBox(10.0f, 0.5f, ktVec2(0.0f, -10.0f), 0.0f);
        drum->CreateFixture(&shape, 5.0f);

        ktRevoluteJointDef jd;
        jd.bodyA = pivot;
        jd.bodyB = drum;
        jd.localAnchorA.Set(0.0f, 10.0f);
        jd.localAnchorB.Set(0.0f, 0.0f);
        jd.referenceAngle = 0.0f;
        jd.motorSpeed = 0.05f * kt_pi;
        jd.maxMotorTorque = 1e8f;
        jd.enableMotor = true;
        jd.enableLimit = false;
        jd.collideConnected = false;
        m_world->CreateJoint(&jd);

        m_count = 0;
    }

    void Step(Settings* settings) override
    {
        const int steps = m_stepCount;
        Test::Step(settings);

        if (m_count < e_count && m_stepCount > steps)
        {
            ktPolygonShape shape;
            shape.SetAsBox(0.125f, 0.125f);
            CreateDynamicBody(m_world, ktVec2(0.0f, 10.0f), &shape, 1.0f);
            ++m_count;
        }
    }

    static Test* Create() { return new Tumbler; }

    int m_count;
};

#endif
