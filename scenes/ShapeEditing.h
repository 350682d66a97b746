// Shape Editing: a fixture added to, removed from and switched to a sensor on a live body.
#ifndef SHAPE_EDITING_H
#define SHAPE_EDITING_H

#include "Test.h"

class ShapeEditing : public Test
{
public:
    ShapeEditing()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ground->CreateFixture(&shape, 0.0f);
        }

        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position.Set(0.0f, 10.0f);
        m_body = m_world->CreateBody(&bd);
        ktPolygonShape shape;
        shape.SetAsBox(4.0f, 4.0f);
        m_fixture1 = m_body->CreateFixture(&shape, 10.0f);
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'c':
            if (m_fixture2 == nullptr)
            {
                ktCircleShape shape;
                shape.m_radius = 3.0f;
                shape.m_p.Set(0.5f, -4.0f);
                m_fixture2 = m_body->CreateFixture(&shape, 10.0f);
                m_body->SetAwake(true);
            }
            break;
        case 'd':
            if (m_fixture2 != nullptr)
            {
                m_body->DestroyFixture(m_fixture2);
                m_fixture2 = nullptr;
                m_body->SetAwake(true);
            }
            break;
        case 's':
            if (m_fixture2 != nullptr)
            {
                m_sensor = !m_sensor;
                m_fixture2->SetSensor(m_sensor);
            }
            break;
        default:
            break;
        }
    }

    void Step(Settings* settings) override
    {
        Test::Step(settings);
        m_debugDraw.DrawString(5, m_textLine, "Press: (c) create a shape, (d) destroy a shape.");
        m_textLine += 15;
        m_debugDraw.DrawString(5, m_textLine, "sensor = %d", m_sensor ? 1 : 0);
        m_textLine += 15;
    }

    static Test* Create() { return new ShapeEditing; }

    ktBody* m_body;
    ktFixture* m_fixture1;
    ktFixture* m_fixture2 = nullptr;
    /// What the last 's' applied to the circle. A circle created afterwards starts solid whatever
    /// the flag says; the next 's' inverts the flag and applies it.
    bool m_sensor = false;
};

#endif
