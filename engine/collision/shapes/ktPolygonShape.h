#ifndef KT_POLYGON_SHAPE_H
#define KT_POLYGON_SHAPE_H

#include "ktShape.h"

/// A convex polygon of 3 to kt_maxPolygonVertices vertices in counter-clockwise order. Normal i is
/// the outward unit normal of the edge from vertex i to vertex i+1 (the last edge wraps to 0).
/// All collision code relies on convexity, counter-clockwise winding and unit normals.
class ktPolygonShape : public ktShape
{
public:
    ktPolygonShape();

    /// The convex hull of the first kt_maxPolygonVertices points, by gift wrapping. Points inside
    /// a hull edge are dropped; near points are not welded. Fewer than three points give the box
    /// SetAsBox(1, 1). The points must span a non-zero area.
    void Set(const ktVec2* points, int count);

    /// Axis-aligned box of half-widths hx, hy centred on the origin.
    void SetAsBox(float hx, float hy);

    /// The same box centred at center and rotated by angle (radians).
    void SetAsBox(float hx, float hy, const ktVec2& center, float angle);

    /// True when no vertex lies strictly to the right of any edge.
    bool Validate() const;

    ktShape* Clone(ktBlockAllocator* allocator) const override;
    int GetChildCount() const override;
    bool TestPoint(const ktTransform& xf, const ktVec2& p) const override;
    /// A ray starting inside reports no hit.
    bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input, const ktTransform& xf,
                 int childIndex) const override;
    void ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const override;
    /// Both poses at once, in SIMD lanes where the processor has SSE2.
    void ComputeSweptAABB(ktAABB* aabb, const ktTransform& xf1, const ktTransform& xf2,
                          int childIndex) const override;
    /// The skin is ignored.
    void ComputeMass(ktMassData* massData, float density) const override;

    ktVec2 m_centroid;                        ///< the area centroid in the body's frame (m)
    ktVec2 m_vertices[kt_maxPolygonVertices]; ///< the first m_count vertices, counter-clockwise (m)
    ktVec2 m_normals[kt_maxPolygonVertices];  ///< outward unit normals of the edges
    int m_count;                              ///< number of vertices, 3 to kt_maxPolygonVertices
};

#endif
