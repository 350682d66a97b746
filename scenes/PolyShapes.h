// Polygon Shapes: bodies of five shapes dropped on the ground; an exact overlap query outlines at
// most four of those touching a fixed circle.
#ifndef POLY_SHAPES_H
#define POLY_SHAPES_H

#include "DropShapesTest.h"
#include "GeometryHelpers.h"
#include "JointMachineBuilders.h"

#include "collision/ktDistance.h"

/// Outlines the first e_maxCount fixtures reported by the broad-phase whose shapes really overlap
/// the circle; the broad-phase boxes alone would also report near misses.
class PolyShapesCallback : public ktQueryCallback
{
public:
    static constexpr int e_maxCount = 4;

    // Returning true asks the query for the next fixture and false ends it. The count is tested on
    // entry, so after four overlaps the query stops when one more fixture is offered, before that
    // one is tested or drawn.
    bool ReportFixture(ktFixture* fixture) override
    {
        if (m_count == e_maxCount)
        {
            return false;
        }

        const ktBody* body = fixture->GetBody();
        const ktShape* shape = fixture->GetShape();
        // The zeros are child indices. Each shape is placed in the world by its own transform, and
        // a miss returns true without using up one of the four places.
        if (!ktTestOverlap(shape, 0, &m_circle, 0, body->GetTransform(), m_transform))
        {
            return true;
        }

        DrawFixture(fixture);
        ++m_count;
        return true;
    }

    ktCircleShape m_circle;
    ktTransform m_transform;
    // Must be set before the query runs, because DrawFixture draws through it as soon as a fixture
    // overlaps.
    ktDraw* m_debugDraw = nullptr;
    int m_count = 0;

private:
    void DrawFixture(const ktFixture* fixture)
    {
        const ktColor color(0.95f, 0.95f, 0.6f);
        const ktTransform& xf = fixture->GetBody()->GetTransform();

        switch (fixture->GetType())
        {
        case ktShape::e_circle:
        {
            const ktCircleShape* circle = static_cast<const ktCircleShape*>(fixture->GetShape());
            // The circle's centre is stored in the body's frame, so the transform turns it into a
            // world position.
            m_debugDraw->DrawCircle(ktMul(xf, circle->m_p), circle->m_radius, color);
        }
        break;

        case ktShape::e_polygon:
            DrawPolygonAt(m_debugDraw, *static_cast<const ktPolygonShape*>(fixture->GetShape()), xf,
                          color);
            break;

        // Another shape type draws nothing, yet ReportFixture still counts it towards the limit.
        default:
            break;
        }
    }
};

class PolyShapes : public DropShapesTest
{
public:
    PolyShapes() { CreateEdgeGround(m_world, ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f)); }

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
            const float x = RandomFloat(-2.0f, 2.0f);
            bd.position.Set(x, 10.0f);
            bd.angle = RandomFloat(-kt_pi, kt_pi);
            // The digit becomes a zero-based index: '1' passes 0 and '5' passes 4.
            DropBody(&bd, key - '1', 1.0f, 0.3f);
        }
        break;

        case 'a':
            // Visits the even slots and skips empty ones. Each body is flipped from its own state,
            // so one dropped between two presses ends up opposite to the older ones.
            for (int i = 0; i < e_maxBodies; i += 2)
            {
                if (m_bodies[i] != nullptr)
                {
                    m_bodies[i]->SetActive(!m_bodies[i]->IsActive());
                }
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
        Test::Step(settings);

        // Built anew after the world has stepped, so the count restarts at 0 and the outlines
        // match the bodies' latest positions.
        PolyShapesCallback callback;
        callback.m_circle.m_radius = 2.0f;
        callback.m_circle.m_p.Set(0.0f, 1.1f);
        // With the identity transform m_p is already a world position, so the circle can be drawn
        // from it directly below.
        callback.m_transform.SetIdentity();
        callback.m_debugDraw = &m_debugDraw;

        ktAABB aabb;
        // Centre (0, 1.1) and radius 2 give a box from (-2, -0.9) to (2, 3.1).
        callback.m_circle.ComputeAABB(&aabb, callback.m_transform, 0);
        m_world->QueryAABB(&callback, aabb);

        m_debugDraw.DrawCircle(callback.m_circle.m_p, callback.m_circle.m_radius,
                               ktColor(0.4f, 0.7f, 0.8f));

        m_debugDraw.DrawString(5, m_textLine, "Press 1-5 to drop stuff");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "Press 'a' to (de)activate some bodies");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "Press 'd' to destroy a body");
        m_textLine += 15;
    }

    static Test* Create() { return new PolyShapes; }
};

#endif
