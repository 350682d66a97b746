// Collision Filtering: collision groups and category masks. Small shapes share a positive group
// and always collide with each other; large shapes share a negative group and never do; between
// small and large the category masks decide, and boxes refuse triangles.
#ifndef COLLISION_FILTERING_H
#define COLLISION_FILTERING_H

#include "Test.h"

#include "joints/ktPrismaticJoint.h"

// The constructor drops a small and a large version of each shape, the small one below the large,
// so the filter rules show as soon as they fall. Each kind of shape has one fixture definition,
// changed between its two bodies in size and group only. Two fixtures with the same non-zero group
// follow its sign; in all other cases each one's mask must contain the other's category.
class CollisionFiltering : public Test
{
public:
    static constexpr int16_t k_smallGroup = 1;
    static constexpr int16_t k_largeGroup = -1;
    static constexpr uint16_t k_triangleCategory = 0x0002;
    static constexpr uint16_t k_boxCategory = 0x0004;
    static constexpr uint16_t k_circleCategory = 0x0008;
    static constexpr uint16_t k_triangleMask = 0xFFFF;
    // The exclusive or clears the triangle bit, giving 0xFFFD. A large box and a small triangle
    // then miss each other, since 0xFFFD & 0x0002 is 0, although the triangle's own mask accepts
    // boxes. A small box still hits a small triangle, because their shared group is decided first.
    static constexpr uint16_t k_boxMask = 0xFFFF ^ k_triangleCategory;
    static constexpr uint16_t k_circleMask = 0xFFFF;

    CollisionFiltering()
    {
        {
            ktBodyDef bd;
            ktBody* ground = m_world->CreateBody(&bd);
            ktEdgeShape shape;
            shape.Set(ktVec2(-40.0f, 0.0f), ktVec2(40.0f, 0.0f));
            ktFixtureDef fd;
            fd.shape = &shape;
            fd.friction = 0.3f;
            ground->CreateFixture(&fd);
        }

        // Triangles: the large one is the small one scaled by two.
        const ktVec2 triangle[3] = {ktVec2(-1.0f, 0.0f), ktVec2(1.0f, 0.0f), ktVec2(0.0f, 2.0f)};
        // This one polygon serves the triangles, the rider and the boxes. The definitions hold its
        // address, so it must be given its new outline before each body is created.
        ktPolygonShape polygon;
        polygon.Set(triangle, 3);
        ktFixtureDef triangleDef;
        triangleDef.shape = &polygon;
        triangleDef.density = 1.0f;
        triangleDef.filter.categoryBits = k_triangleCategory;
        triangleDef.filter.maskBits = k_triangleMask;

        triangleDef.filter.groupIndex = k_smallGroup;
        m_smallTriangle = CreateDynamic(ktVec2(-5.0f, 2.0f), false, triangleDef);

        const ktVec2 largeTriangle[3] = {2.0f * triangle[0], 2.0f * triangle[1],
                                         2.0f * triangle[2]};
        polygon.Set(largeTriangle, 3);
        triangleDef.filter.groupIndex = k_largeGroup;
        // Rotation is fixed here so that the triangle stays upright and the joint's axis, given in
        // its frame, stays vertical.
        m_largeTriangle = CreateDynamic(ktVec2(-5.0f, 6.0f), true, triangleDef);

        // A box riding on the large triangle, held to it by a prismatic joint.
        ktBody* rider;
        {
            polygon.SetAsBox(0.5f, 1.0f);
            // The rider sets no filter values, so the defaults of the definition apply to it and
            // not the box category and mask used below.
            ktFixtureDef fd;
            fd.shape = &polygon;
            fd.density = 1.0f;
            rider = CreateDynamic(ktVec2(-5.0f, 10.0f), false, fd);

            ktPrismaticJointDef jd;
            jd.bodyA = m_largeTriangle;
            jd.bodyB = rider;
            jd.enableLimit = true;
            // The anchor is the tip of the large triangle: 6 + 4 = 10 is also the height at which
            // the rider is created. The joint therefore starts at translation 0 and lets the rider
            // slide by 1 up or down.
            jd.localAnchorA.Set(0.0f, 4.0f);
            jd.localAnchorB.SetZero();
            jd.localAxisA.Set(0.0f, 1.0f);
            jd.lowerTranslation = -1.0f;
            jd.upperTranslation = 1.0f;
            m_world->CreateJoint(&jd);
        }

        // Boxes.
        ktFixtureDef boxDef;
        boxDef.shape = &polygon;
        boxDef.density = 1.0f;
        boxDef.restitution = 0.1f;
        boxDef.filter.categoryBits = k_boxCategory;
        // The mask alone decides between a small and a large box: their category 0x0004 is within
        // 0xFFFD on both sides, so they collide.
        boxDef.filter.maskBits = k_boxMask;

        polygon.SetAsBox(1.0f, 0.5f);
        boxDef.filter.groupIndex = k_smallGroup;
        m_smallBox = CreateDynamic(ktVec2(0.0f, 2.0f), false, boxDef);

        polygon.SetAsBox(2.0f, 1.0f);
        boxDef.filter.groupIndex = k_largeGroup;
        m_largeBox = CreateDynamic(ktVec2(0.0f, 6.0f), false, boxDef);

        // Circles.
        ktCircleShape circle;
        ktFixtureDef circleDef;
        circleDef.shape = &circle;
        circleDef.density = 1.0f;
        circleDef.filter.categoryBits = k_circleCategory;
        circleDef.filter.maskBits = k_circleMask;

        // The definition points to the circle, so the radius set here is the one the next body
        // gets.
        circle.m_radius = 1.0f;
        circleDef.filter.groupIndex = k_smallGroup;
        m_smallCircle = CreateDynamic(ktVec2(5.0f, 2.0f), false, circleDef);

        circle.m_radius = 2.0f;
        circleDef.filter.groupIndex = k_largeGroup;
        m_largeCircle = CreateDynamic(ktVec2(5.0f, 6.0f), false, circleDef);
    }

    static Test* Create() { return new CollisionFiltering; }

    ktBody* m_smallTriangle;
    ktBody* m_largeTriangle;
    ktBody* m_smallBox;
    ktBody* m_largeBox;
    ktBody* m_smallCircle;
    ktBody* m_largeCircle;

private:
    // Creates a body with a single fixture from the caller's definition. The shape and filter
    // behind `fd` must be final by the time of the call, as the callers go on to change and reuse
    // them.
    ktBody* CreateDynamic(const ktVec2& position, bool fixedRotation, const ktFixtureDef& fd)
    {
        ktBodyDef bd;
        bd.type = kt_dynamicBody;
        bd.position = position;
        bd.fixedRotation = fixedRotation;
        ktBody* body = m_world->CreateBody(&bd);
        body->CreateFixture(&fd);
        return body;
    }
};

#endif
