// The abstract shape, its kinds and the mass record shared by all shapes.
#ifndef KT_SHAPE_H
#define KT_SHAPE_H

#include "../../foundation/ktMath.h"
#include "../ktAABB.h"

class ktBlockAllocator;

/// Mass properties of a shape at a given density.
struct ktMassData
{
    float mass; ///< mass (kg)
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
    /// The kind of a shape; also the row and column of the contact registry.
    enum Type
    {
        e_circle = 0,   ///< ktCircleShape
        e_edge = 1,     ///< ktEdgeShape
        e_polygon = 2,  ///< ktPolygonShape
        e_chain = 3,    ///< ktChainShape
        e_typeCount = 4 ///< number of kinds, not a kind
    };

    virtual ~ktShape();

    /// A copy in a block of the given allocator. The caller destroys it and returns the block with
    /// the size of the concrete shape.
    virtual ktShape* Clone(ktBlockAllocator* allocator) const = 0;

    /// Number of children: the segments of a chain, 1 for the other kinds.
    virtual int GetChildCount() const = 0;

    /// Whether the world point p lies inside; boundaries count as inside, the skin does not.
    virtual bool TestPoint(const ktTransform& xf, const ktVec2& p) const = 0;

    /// On a hit writes the fraction and the world normal and returns true; a miss writes nothing.
    virtual bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input,
                         const ktTransform& xf, int childIndex) const = 0;

    /// The world box of one child at the transform, including the skin.
    virtual void ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const = 0;

    /// The union of the child's boxes at xf1 and at xf2: ComputeAABB at both, then
    /// ktAABB::Combine. A kind may compute it faster, with the same bits.
    virtual void ComputeSweptAABB(ktAABB* aabb, const ktTransform& xf1, const ktTransform& xf2,
                                  int childIndex) const;

    /// Mass, centre and inertia about the shape origin at density (kg/m^2).
    virtual void ComputeMass(ktMassData* massData, float density) const = 0;

    /// The kind, fixed by the concrete class.
    Type GetType() const { return m_type; }

    Type m_type; ///< the kind
    /// A circle's radius; for the other kinds a collision skin that keeps the core shapes apart.
    float m_radius;
};

#endif
