// Conveyor belts: surface speeds set per contact in PreSolve. Two wavy chains carry boxes along
// like belts, and two bodies drive themselves like tank treads when their own belt speed is
// switched on from the keyboard.
#ifndef VANTRI_CONVEYORS_H
#define VANTRI_CONVEYORS_H

#include "Test.h"

#include "collision/shapes/ktChainShape.h"
#include "dynamics/contacts/ktContact.h"

#include <cmath>

class vantri_Conveyors : public Test
{
public:
    /// Belt data attached to a fixture: contacts whose outward normal, seen in the fixture's body
    /// frame, lies strictly between the two angles get the speed as tangent speed.
    struct Conveyor
    {
        float lowerAngle;
        float upperAngle;
        float speed;
    };

    vantri_Conveyors()
    {
        // A belt only on the underside: outward normals within 45 degrees of straight down.
        const Conveyor underside = {-0.75f * kt_pi, -0.25f * kt_pi, 0.0f};
        m_circleConveyor = underside;
        m_polygonConveyor = underside;
        m_upperChainConveyor = {-kt_pi, kt_pi, 6.0f};
        m_lowerChainConveyor = {-kt_pi, kt_pi, -4.0f};

        ktFixtureDef fd;
        fd.friction = 0.8f;
        fd.density = 1.0f;
        fd.restitution = 0.0f;

        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(-5.0f, 10.0f);
            m_circleBody = m_world->CreateBody(&bd);
            ktCircleShape shape;
            shape.m_radius = 2.0f;
            fd.shape = &shape;
            fd.userData = &m_circleConveyor;
            m_circleBody->CreateFixture(&fd);
        }

        ktBody* polygonBody;
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(5.0f, 10.0f);
            polygonBody = m_world->CreateBody(&bd);
            const ktVec2 vertices[4] = {ktVec2(-2.4f, -2.0f), ktVec2(2.4f, -2.0f),
                                        ktVec2(2.0f, 2.0f), ktVec2(-2.0f, 2.0f)};
            ktPolygonShape shape;
            shape.Set(vertices, 4);
            fd.shape = &shape;
            fd.userData = &m_polygonConveyor;
            polygonBody->CreateFixture(&fd);
        }

        ktBody* walls;
        {
            ktBodyDef bd;
            walls = m_world->CreateBody(&bd);
            fd.userData = nullptr;
            ktPolygonShape shape;
            const float boxes[4][4] = {{20.0f, 1.0f, 0.0f, 0.0f},
                                       {20.0f, 1.0f, 0.0f, 40.0f},
                                       {1.0f, 20.0f, -20.0f, 20.0f},
                                       {1.0f, 20.0f, 20.0f, 20.0f}};
            for (const float* box : boxes)
            {
                shape.SetAsBox(box[0], box[1], ktVec2(box[2], box[3]), 0.0f);
                fd.shape = &shape;
                walls->CreateFixture(&fd);
            }
        }

        m_circleBody->SetSleepingAllowed(false);
        polygonBody->SetSleepingAllowed(false);
        m_circleBody->SetFixedRotation(true);

        // The lower belt is the upper one moved by (+10, -10).
        AddBelt(walls, ktVec2(0.0f, 0.0f), &m_upperChainConveyor);
        AddBelt(walls, ktVec2(10.0f, -10.0f), &m_lowerChainConveyor);

        ktPolygonShape box;
        box.SetAsBox(0.4f, 0.5f);
        ktFixtureDef boxDef;
        boxDef.shape = &box;
        boxDef.friction = 0.9f;
        boxDef.density = 3.0f;
        for (int j = 0; j < 25; ++j)
        {
            ktBodyDef bd;
            bd.type = kt_dynamicBody;
            bd.position.Set(float(j % 5) - 18.5f, float(j) / 6.0f + 32.5f);
            m_world->CreateBody(&bd)->CreateFixture(&boxDef);
        }
    }

    void PreSolve(ktContact* contact, const ktManifold* oldManifold) override
    {
        (void)oldManifold;
        ktWorldManifold worldManifold;
        contact->GetWorldManifold(&worldManifold);

        float speed = BeltSpeed(contact->GetFixtureA(), worldManifold.normal);
        speed += BeltSpeed(contact->GetFixtureB(), -worldManifold.normal);
        contact->SetTangentSpeed(speed);
    }

    void Step(Settings* settings) override
    {
        m_debugDraw.DrawString(5, m_textLine,
                               "Use q/w/e to control circle, a/d to control polygon");
        m_textLine += 15;
        Test::Step(settings);
    }

    void Keyboard(unsigned char key) override
    {
        switch (key)
        {
        case 'q':
            m_circleConveyor.speed = -5.0f;
            break;
        case 'e':
            m_circleConveyor.speed = 5.0f;
            break;
        case 'a':
            m_polygonConveyor.speed = -5.0f;
            break;
        case 'd':
            m_polygonConveyor.speed = 5.0f;
            break;
        case 'w':
            m_circleBody->ApplyLinearImpulse(ktVec2(0.0f, 150.0f), m_circleBody->GetWorldCenter());
            break;
        default:
            break;
        }
    }

    void KeyboardUp(unsigned char key) override
    {
        switch (key)
        {
        case 'q':
        case 'e':
            m_circleConveyor.speed = 0.0f;
            break;
        case 'a':
        case 'd':
            m_polygonConveyor.speed = 0.0f;
            break;
        default:
            break;
        }
    }

    static Test* Create() { return new vantri_Conveyors; }

    ktBody* m_circleBody;
    Conveyor m_circleConveyor;
    Conveyor m_polygonConveyor;
    Conveyor m_upperChainConveyor;
    Conveyor m_lowerChainConveyor;

private:
    /// A wavy open chain of 30 vertices on the walls body, offset from the upper belt's place.
    static void AddBelt(ktBody* walls, const ktVec2& offset, Conveyor* conveyor)
    {
        ktVec2 vertices[30];
        for (int i = 0; i < 30; ++i)
        {
            const float t = float(i - 19);
            vertices[i].Set(t + offset.x, 30.0f + 0.5f * sinf(t) + offset.y);
        }
        ktChainShape chain;
        chain.CreateChain(vertices, 30);
        ktFixtureDef fd;
        fd.shape = &chain;
        fd.density = 0.0f;
        fd.friction = 0.9f;
        fd.userData = conveyor;
        walls->CreateFixture(&fd);
    }

    /// The belt speed that a fixture contributes to a contact, given the contact normal pointing
    /// out of that fixture, in world coordinates.
    static float BeltSpeed(ktFixture* fixture, const ktVec2& outwardNormal)
    {
        const Conveyor* conveyor = static_cast<Conveyor*>(fixture->GetUserData());
        if (conveyor == nullptr)
        {
            return 0.0f;
        }
        const ktVec2 local = fixture->GetBody()->GetLocalVector(outwardNormal);
        const float angle = atan2f(local.y, local.x);
        if (conveyor->lowerAngle < angle && angle < conveyor->upperAngle)
        {
            return conveyor->speed;
        }
        return 0.0f;
    }
};

#endif
