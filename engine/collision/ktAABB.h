#ifndef KT_AABB_H
#define KT_AABB_H

#include "../foundation/ktMath.h"

/// The input of a ray cast: the ray runs from p1 towards p2, and only hits at fractions in
/// [0, maxFraction] of p1 -> p2 count.
struct ktRayCastInput
{
    /// Start and through-point of the ray (m).
    ///@{
    ktVec2 p1, p2;
    ///@}
    float maxFraction; ///< largest fraction of p1 -> p2 that counts; may exceed 1
};

/// The result of a ray cast: the hit point is p1 + fraction * (p2 - p1).
struct ktRayCastOutput
{
    ktVec2 normal;  ///< unit surface normal at the hit
    float fraction; ///< hit point's fraction of p1 -> p2
};

/// An axis-aligned bounding box. Every operation assumes a well-formed box (lower <= upper).
struct ktAABB
{
    /// The centre point.
    ktVec2 GetCenter() const { return 0.5f * (lowerBound + upperBound); }

    /// Half-widths.
    ktVec2 GetExtents() const { return 0.5f * (upperBound - lowerBound); }

    /// The perimeter: the tree's insertion cost, cheaper than the area and as good for boxes.
    float GetPerimeter() const
    {
        float wx = upperBound.x - lowerBound.x;
        float wy = upperBound.y - lowerBound.y;
        return 2.0f * (wx + wy);
    }

    /// Grows this box to hold aabb as well.
    void Combine(const ktAABB& aabb)
    {
        lowerBound = ktMin(lowerBound, aabb.lowerBound);
        upperBound = ktMax(upperBound, aabb.upperBound);
    }

    /// Makes this box the union of the two boxes.
    void Combine(const ktAABB& aabb1, const ktAABB& aabb2)
    {
        lowerBound = ktMin(aabb1.lowerBound, aabb2.lowerBound);
        upperBound = ktMax(aabb1.upperBound, aabb2.upperBound);
    }

    /// True when aabb lies inside this box; shared boundaries count as inside.
    bool Contains(const ktAABB& aabb) const
    {
        return lowerBound.x <= aabb.lowerBound.x && lowerBound.y <= aabb.lowerBound.y &&
               aabb.upperBound.x <= upperBound.x && aabb.upperBound.y <= upperBound.y;
    }

    /// Slab test. A ray starting inside the box reports no hit; the normal of a hit is the axis
    /// direction facing the ray's start.
    bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input) const;

    ktVec2 lowerBound; ///< the lower-left corner
    ktVec2 upperBound; ///< the upper-right corner
};

/// Box overlap; boxes sharing only an edge or a corner overlap.
inline bool ktTestOverlap(const ktAABB& a, const ktAABB& b)
{
    ktVec2 d1 = b.lowerBound - a.upperBound;
    ktVec2 d2 = a.lowerBound - b.upperBound;
    if (d1.x > 0.0f || d1.y > 0.0f)
    {
        return false;
    }
    if (d2.x > 0.0f || d2.y > 0.0f)
    {
        return false;
    }
    return true;
}

#endif
