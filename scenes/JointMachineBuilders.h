// Small builders shared by the joint and machine scenes: a static ground carrying one edge, a
// dynamic body with one fixture, a row of bodies each joined to the one before it, and the loose
// triangles and balls dropped onto the beams and bridges.
#ifndef JOINT_MACHINE_BUILDERS_H
#define JOINT_MACHINE_BUILDERS_H

#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "dynamics/ktBody.h"
#include "dynamics/ktFixture.h"
#include "dynamics/ktWorld.h"

/// A static body at the origin with one edge from v1 to v2 (density 0).
inline ktBody* CreateEdgeGround(ktWorld* world, const ktVec2& v1, const ktVec2& v2)
{
    ktBodyDef bd;
    ktBody* ground = world->CreateBody(&bd);
    ktEdgeShape shape;
    shape.Set(v1, v2);
    ground->CreateFixture(&shape, 0.0f);
    return ground;
}

/// A dynamic body at `position` carrying the one fixture `fd`.
inline ktBody* CreateDynamicBody(ktWorld* world, const ktVec2& position, const ktFixtureDef& fd)
{
    ktBodyDef bd;
    bd.type = kt_dynamicBody;
    bd.position = position;
    ktBody* body = world->CreateBody(&bd);
    body->CreateFixture(&fd);
    return body;
}

/// A dynamic body at `position` carrying `shape` with only a density (friction 0.2, restitution
/// 0, the default filter).
inline ktBody* CreateDynamicBody(ktWorld* world, const ktVec2& position, const ktShape* shape,
                                 float density)
{
    ktFixtureDef fd;
    fd.shape = shape;
    fd.density = density;
    return CreateDynamicBody(world, position, fd);
}

/// Creates `count` dynamic bodies with the fixture `fd` at first, first + step, first + 2 step, ...
/// and joins each body to the previous one (the first body to `prev`, unless `prev` is null) at
/// the point half a step before the body. `jointDef` carries every field its `Initialize` does not
/// set (the bodies, the anchors and the reference angle are set for each joint). Returns the last
/// body of the row.
template <typename JointDef>
ktBody* CreateJointedRow(ktWorld* world, ktBody* prev, const ktFixtureDef& fd, const ktVec2& first,
                         const ktVec2& step, int count, JointDef jointDef)
{
    for (int i = 0; i < count; ++i)
    {
        ktVec2 position = first + float(i) * step;
        ktBody* body = CreateDynamicBody(world, position, fd);
        if (prev != nullptr)
        {
            jointDef.Initialize(prev, body, position - 0.5f * step);
            world->CreateJoint(&jointDef);
        }
        prev = body;
    }
    return prev;
}

/// Two small triangles at (-8, 12) and (0, 12) and balls of radius 0.5 at the given positions,
/// all dynamic with density 1 and friction 0.2: the load dropped onto beams and bridges.
inline void CreateTrianglesAndBalls(ktWorld* world, const ktVec2* ballPositions, int ballCount)
{
    ktVec2 vertices[3] = {ktVec2(-0.5f, 0.0f), ktVec2(0.5f, 0.0f), ktVec2(0.0f, 1.5f)};
    ktPolygonShape triangle;
    triangle.Set(vertices, 3);
    ktFixtureDef fd;
    fd.shape = &triangle;
    fd.density = 1.0f;
    fd.friction = 0.2f;
    CreateDynamicBody(world, ktVec2(-8.0f, 12.0f), fd);
    CreateDynamicBody(world, ktVec2(0.0f, 12.0f), fd);

    ktCircleShape ball;
    ball.m_radius = 0.5f;
    fd.shape = &ball;
    for (int i = 0; i < ballCount; ++i)
    {
        CreateDynamicBody(world, ballPositions[i], fd);
    }
}

#endif
