// Edge Shapes: a ray swinging below a fixed point over a wavy terrain of 80 edges, with bodies of
// five shapes dropped onto it; the ray ends at the closest thing it crosses.
#ifndef EDGE_SHAPES_H
#define EDGE_SHAPES_H

#include "DropShapesTest.h"

#include <cmath>

/// Clips the ray at every hit, so the last fixture recorded is the closest.
class EdgeShapesCallback : public ktRayCastCallback
{
public:
    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        m_fixture = fixture;
        m_point = point;
        m_normal = normal;
        return fraction;
    }

    ktFixture* m_fixture = nullptr;
    ktVec2 m_point;
    ktVec2 m_normal;
};

class EdgeShapes : public DropShapesTest
{
public:
    static constexpr float k_rayLength = 25.0f;
    static constexpr float k_angleStep = 0.004363323f;

    EdgeShapes()
    {
        ktBodyDef bd;
        ktBody* ground = m_world->CreateBody(&bd);

        // A cosine wave of amplitude 2 and period 20, sampled every half unit.
        for (int i = 0; i < 80; ++i)
        {
            const float x1 = -20.0f + 0.5f * i;
            const float x2 = x1 + 0.5f;
            const float y1 = 2.0f * cosf(x1 / 10.0f * kt_pi);
            const float y2 = 2.0f * cosf(x2 / 10.0f * kt_pi);

            ktEdgeShape shape;
            shape.Set(ktVec2(x1, y1), ktVec2(x2, y2));
            ground->CreateFixture(&shape, 0.0f);
        }
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            const float x = RandomFloat(-10.0f, 10.0f);
            const float y = RandomFloat(10.0f, 20.0f);
            bd.position.Set(x, y);
            bd.angle = RandomFloat(-kt_pi, kt_pi);
            DropBody(&bd, key - '1', 20.0f, 0.3f);
        }
        break;

        case 'd':
            DestroyBody();
            break;

        default:
            break;
        }
    }

    void Step(Settings* settings) override
    {
        const bool advance = settings->pause == 0 || settings->singleStep != 0;

        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Press 1-5 to drop stuff");
        m_textLine += 15;

        const ktVec2 point1 = GetRayStart();
        const ktVec2 point2 = GetRayEnd();

        EdgeShapesCallback callback;
        m_world->RayCast(&callback, point1, point2);
        if (callback.m_fixture != nullptr)
        {
            DrawRayHit(point1, callback.m_point, callback.m_normal);
        }
        else
        {
            DrawRayMiss(point1, point2);
        }

        if (advance)
        {
            m_angle += k_angleStep;
        }
    }

    ktVec2 GetRayStart() const { return ktVec2(0.0f, 10.0f); }

    /// The ray always points downwards, whatever the angle.
    ktVec2 GetRayEnd() const
    {
        return GetRayStart() +
               ktVec2(k_rayLength * cosf(m_angle), -k_rayLength * fabsf(sinf(m_angle)));
    }

    static Test* Create() { return new EdgeShapes; }

    float m_angle = 0.0f;
};

#endif
