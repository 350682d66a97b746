// A linkage walker: a chassis carrying a motorised crank wheel that drives six legs, each two
// bodies tied together, to the wheel and to the chassis by distance joints and a hip hinge. The
// walker crosses a floor strewn with balls.
#ifndef ZELVIK_H
#define ZELVIK_H

#include "JointMachineBuilders.h"
#include "Test.h"

#include "joints/ktDistanceJoint.h"
#include "joints/ktRevoluteJoint.h"

class Zelvik : public Test
{
public:
    Zelvik()
    {
        m_offset.Set(0.0f, 8.0f);
        m_motorSpeed = 2.0f;
        m_motorOn = true;
        ktVec2 pivot(0.0f, 0.8f);

        CreateGround();

        ktCircleShape ball;
        ball.m_radius = 0.25f;
        for (int i = 0; i < 40; ++i)
        {
            CreateDynamicBody(m_world, ktVec2(-40.0f + 2.0f * i, 0.5f), &ball, 1.0f);
        }

        // Legs, chassis and wheel share group -1, so they never collide with each other.
        {
            ktPolygonShape shape;
            shape.SetAsBox(2.5f, 1.0f);
            ktFixtureDef sd;
            sd.density = 1.0f;
            sd.shape = &shape;
            sd.filter.groupIndex = -1;
            m_chassis = CreateDynamicBody(m_world, pivot + m_offset, sd);
        }

        {
            ktCircleShape shape;
            shape.m_radius = 1.6f;
            ktFixtureDef sd;
            sd.density = 1.0f;
            sd.shape = &shape;
            sd.filter.groupIndex = -1;
            m_wheel = CreateDynamicBody(m_world, pivot + m_offset, sd);
        }

        {
            ktRevoluteJointDef jd;
            jd.Initialize(m_wheel, m_chassis, pivot + m_offset);
            jd.collideConnected = false;
            jd.motorSpeed = m_motorSpeed;
            jd.maxMotorTorque = 400.0f;
            jd.enableMotor = m_motorOn;
            m_motorJoint = (ktRevoluteJoint*)m_world->CreateJoint(&jd);
        }

        // Each pair of legs is attached with the wheel turned by 0, 120 and -120 degrees, which
        // spreads the three pairs' crank anchors 120 degrees apart around the wheel.
        ktVec2 wheelAnchor = pivot + ktVec2(0.0f, -0.8f);
        CreateLeg(-1.0f, wheelAnchor);
        CreateLeg(1.0f, wheelAnchor);

        m_wheel->SetTransform(m_wheel->GetPosition(), 120.0f * kt_pi / 180.0f);
        CreateLeg(-1.0f, wheelAnchor);
        CreateLeg(1.0f, wheelAnchor);

        m_wheel->SetTransform(m_wheel->GetPosition(), -120.0f * kt_pi / 180.0f);
        CreateLeg(-1.0f, wheelAnchor);
        CreateLeg(1.0f, wheelAnchor);
    }

    void Step(Settings* settings) override
    {
        m_debugDraw.DrawString(5, m_textLine,
                               "Keys: left = a, brake = s, right = d, toggle motor = m");
        m_textLine += 15;
        Test::Step(settings);
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'a':
            m_motorJoint->SetMotorSpeed(-m_motorSpeed);
            break;
        case 's':
            m_motorJoint->SetMotorSpeed(0.0f);
            break;
        case 'd':
            m_motorJoint->SetMotorSpeed(m_motorSpeed);
            break;
        case 'm':
            m_motorJoint->EnableMotor(!m_motorJoint->IsMotorEnabled());
            break;
        }
    }

    static Test* Create() { return new Zelvik; }

    ktVec2 m_offset;
    ktBody* m_chassis;
    ktBody* m_wheel;
    ktRevoluteJoint* m_motorJoint;
    bool m_motorOn;
    float m_motorSpeed;

private:
    /// A floor with a low wall at each end.
    void CreateGround()
    {
        ktBodyDef bd;
        ktBody* ground = m_world->CreateBody(&bd);
        const ktVec2 edges[3][2] = {
            {ktVec2(-50.0f, 0.0f), ktVec2(50.0f, 0.0f)},
            {ktVec2(-50.0f, 0.0f), ktVec2(-50.0f, 10.0f)},
            {ktVec2(50.0f, 0.0f), ktVec2(50.0f, 10.0f)},
        };
        ktEdgeShape shape;
        for (const auto& edge : edges)
        {
            shape.Set(edge[0], edge[1]);
            ground->CreateFixture(&shape, 0.0f);
        }
    }

    /// One leg on side s (-1 left, +1 right): a foot triangle and a thigh triangle, tied to each
    /// other and to the wheel by four distance joints and hinged to the chassis at the hip.
    void CreateLeg(float s, const ktVec2& wheelAnchor)
    {
        ktVec2 p1(5.4f * s, -6.1f);
        ktVec2 p2(7.2f * s, -1.2f);
        ktVec2 p3(4.3f * s, -1.9f);
        ktVec2 p4(3.1f * s, 0.8f);
        ktVec2 p5(6.0f * s, 1.5f);
        ktVec2 p6(2.5f * s, 3.7f);

        // Both polygons wind counter-clockwise whichever side the leg is on.
        ktVec2 foot[3];
        ktVec2 thigh[3];
        if (s > 0.0f)
        {
            foot[0] = p1;
            foot[1] = p2;
            foot[2] = p3;
            thigh[0].SetZero();
            thigh[1] = p5 - p4;
            thigh[2] = p6 - p4;
        }
        else
        {
            foot[0] = p1;
            foot[1] = p3;
            foot[2] = p2;
            thigh[0].SetZero();
            thigh[1] = p6 - p4;
            thigh[2] = p5 - p4;
        }
        ktPolygonShape poly1;
        poly1.Set(foot, 3);
        ktPolygonShape poly2;
        poly2.Set(thigh, 3);

        ktFixtureDef fd1;
        fd1.filter.groupIndex = -1;
        fd1.density = 1.0f;
        fd1.shape = &poly1;
        ktFixtureDef fd2 = fd1;
        fd2.shape = &poly2;

        ktBodyDef bd1;
        bd1.type = kt_dynamicBody;
        bd1.position = m_offset;
        bd1.angularDamping = 10.0f;
        ktBodyDef bd2 = bd1;
        bd2.position = p4 + m_offset;

        ktBody* body1 = m_world->CreateBody(&bd1);
        ktBody* body2 = m_world->CreateBody(&bd2);
        body1->CreateFixture(&fd1);
        body2->CreateFixture(&fd2);

        ktDistanceJointDef djd;
        djd.dampingRatio = 0.5f;
        djd.frequencyHz = 10.0f;

        djd.Initialize(body1, body2, p2 + m_offset, p5 + m_offset);
        m_world->CreateJoint(&djd);

        djd.Initialize(body1, body2, p3 + m_offset, p4 + m_offset);
        m_world->CreateJoint(&djd);

        djd.Initialize(body1, m_wheel, p3 + m_offset, wheelAnchor + m_offset);
        m_world->CreateJoint(&djd);

        djd.Initialize(body2, m_wheel, p6 + m_offset, wheelAnchor + m_offset);
        m_world->CreateJoint(&djd);

        ktRevoluteJointDef rjd;
        rjd.Initialize(body2, m_chassis, p4 + m_offset);
        m_world->CreateJoint(&rjd);
    }
};

#endif
