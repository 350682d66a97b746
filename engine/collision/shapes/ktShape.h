// The abstract shape, its kinds and the mass record shared by all shapes.
#ifndef KT_SHAPE_H
#define KT_SHAPE_H

#include "../../foundation/ktMath.h"
#include "../ktAABB.h"

class ktBlockAllocator;

/// Mass properties of a shape at a given density.
struct ktMassData
{
    float mass;
    /// Centre of mass in the shape's frame.
    ktVec2 center;
    /// Rotational inertia about the origin of the shape's frame, not about the centre of mass.
    float I;
};

/// A shape in the frame of the body that carries it. Every query receives the body's transform and
/// answers in world coordinates. A shape with several children (a chain) answers ray casts and
/// boxes per child; the others have one child and ignore the child index.
class ktShape
{
public:
    enum Type
    {
        e_circle = 0,
        e_edge = 1,
        e_polygon = 2,
        e_chain = 3,
        e_typeCount = 4
    };

    virtual ~ktShape();

    /// A copy in a block of the given allocator. The caller destroys it and returns the block with
    /// the size of the concrete shape.
    virtual ktShape* Clone(ktBlockAllocator* allocator) const = 0;

    virtual int GetChildCount() const = 0;

    /// Whether the world point p lies inside; boundaries count as inside, the skin does not.
    virtual bool TestPoint(const ktTransform& xf, const ktVec2& p) const = 0;

    /// On a hit writes the fraction and the world normal and returns true; a miss writes nothing.
    virtual bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input,
                         const ktTransform& xf, int childIndex) const = 0;

    virtual void ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const = 0;

    virtual void ComputeMass(ktMassData* massData, float density) const = 0;

    Type GetType() const { return m_type; }

    Type m_type;
    /// A circle's radius; for the other kinds a collision skin that keeps the core shapes apart.
    float m_radius;
};

#endif
