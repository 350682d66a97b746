// Ray-Cast: a ray turning about a fixed point against static bodies of five shapes, with three
// ways of answering the world's ray cast: the closest hit, any hit, or up to three hits.
#ifndef RAY_CAST_H
#define RAY_CAST_H

#include "DropShapesTest.h"
#include "JointMachineBuilders.h"

/// Bodies dropped with key 1 carry user data pointing at a 0; every callback below passes
/// through them as if they were not there.
inline bool IsRayTransparent(const ktFixture* fixture)
{
    const int* userData = static_cast<const int*>(fixture->GetBody()->GetUserData());
    return userData != nullptr && *userData == 0;
}

/// Clips the ray at every hit, so the last one recorded is the closest.
class RayCastClosestCallback : public ktRayCastCallback
{
public:
    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        if (IsRayTransparent(fixture))
        {
            return -1.0f;
        }
        m_hit = true;
        m_point = point;
        m_normal = normal;
        return fraction;
    }

    bool m_hit = false;
    ktVec2 m_point;
    ktVec2 m_normal;
};

/// Ends the cast at the first hit the broad-phase reports, whichever it is.
class RayCastAnyCallback : public ktRayCastCallback
{
public:
    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        (void)fraction;
        if (IsRayTransparent(fixture))
        {
            return -1.0f;
        }
        m_hit = true;
        m_point = point;
        m_normal = normal;
        return 0.0f;
    }

    bool m_hit = false;
    ktVec2 m_point;
    ktVec2 m_normal;
};

/// Records hits without clipping until e_maxCount are found, in broad-phase order rather than
/// by distance.
class RayCastMultipleCallback : public ktRayCastCallback
{
public:
    static constexpr int e_maxCount = 3;

    float ReportFixture(ktFixture* fixture, const ktVec2& point, const ktVec2& normal,
                        float fraction) override
    {
        (void)fraction;
        if (IsRayTransparent(fixture))
        {
            return -1.0f;
        }
        m_points[m_count] = point;
        m_normals[m_count] = normal;
        ++m_count;
        return m_count == e_maxCount ? 0.0f : 1.0f;
    }

    ktVec2 m_points[e_maxCount];
    ktVec2 m_normals[e_maxCount];
    int m_count = 0;
};

class RayCast : public DropShapesTest
{
public:
    enum Mode
    {
        e_closest,
        e_any,
        e_multiple
    };

    /// Length of the ray and the angle it turns through per simulated frame (0.25 degrees).
    static constexpr float k_rayLength = 11.0f;
    static constexpr float k_angleStep = 0.004363323f;

    RayCast()
    {
        CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
        for (int& value : m_userData)
        {
            value = 0;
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
            // Separate statements keep the random draws in a fixed order.
            ktBodyDef bd;
            const float x = RandomFloat(-10.0f, 10.0f);
            const float y = RandomFloat(0.0f, 20.0f);
            bd.position.Set(x, y);
            bd.angle = RandomFloat(-kt_pi, kt_pi);
            m_userData[m_bodyIndex] = key - '1';
            bd.userData = m_userData + m_bodyIndex;
            DropBody(&bd, key - '1', 0.0f, 0.3f);
        }
        break;

        case 'd':
            DestroyBody();
            break;

        case 'm':
            m_mode = m_mode == e_closest ? e_any : m_mode == e_any ? e_multiple : e_closest;
            break;

        default:
            break;
        }
    }

    void Step(Settings* settings) override
    {
        const bool advance = settings->pause == 0 || settings->singleStep != 0;

        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Press 1-5 to drop stuff, m to change the mode");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "Mode = %d", m_mode);
        m_textLine += 15;

        const ktVec2 point1 = GetRayStart();
        const ktVec2 point2 = GetRayEnd();

        if (m_mode == e_closest)
        {
            RayCastClosestCallback callback;
            m_world->RayCast(&callback, point1, point2);
            DrawSingleHit(callback.m_hit, callback.m_point, callback.m_normal);
        }
        else if (m_mode == e_any)
        {
            RayCastAnyCallback callback;
            m_world->RayCast(&callback, point1, point2);
            DrawSingleHit(callback.m_hit, callback.m_point, callback.m_normal);
        }
        else
        {
            RayCastMultipleCallback callback;
            m_world->RayCast(&callback, point1, point2);
            DrawRayMiss(point1, point2);
            for (int i = 0; i < callback.m_count; ++i)
            {
                DrawRayHit(point1, callback.m_points[i], callback.m_normals[i]);
            }
        }

        if (advance)
        {
            m_angle += k_angleStep;
        }
    }

    ktVec2 GetRayStart() const { return ktVec2(0.0f, 10.0f); }

    ktVec2 GetRayEnd() const
    {
        return GetRayStart() + k_rayLength * ktVec2(cosf(m_angle), sinf(m_angle));
    }

    static Test* Create() { return new RayCast; }

    int m_userData[e_maxBodies];
    float m_angle = 0.0f;
    int m_mode = e_closest;

private:
    void DrawSingleHit(bool hit, const ktVec2& point, const ktVec2& normal)
    {
        if (hit)
        {
            DrawRayHit(GetRayStart(), point, normal);
        }
        else
        {
            DrawRayMiss(GetRayStart(), GetRayEnd());
        }
    }
};

#endif
