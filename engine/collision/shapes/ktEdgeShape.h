#ifndef KT_EDGE_SHAPE_H
#define KT_EDGE_SHAPE_H

#include "ktShape.h"

/// A line segment from m_vertex1 to m_vertex2. The optional ghost vertices m_vertex0 (before
/// m_vertex1) and m_vertex3 (after m_vertex2) describe the neighbouring segments of a chain, so
/// that the edge's manifolds can ignore contacts that belong to a neighbour and shapes slide
/// smoothly over the joints.
class ktEdgeShape : public ktShape
{
public:
    ktEdgeShape();

    /// Sets the end points and drops both ghost vertices (their positions are kept).
    void Set(const ktVec2& v1, const ktVec2& v2);

    ktShape* Clone(ktBlockAllocator* allocator) const override;
    int GetChildCount() const override;
    /// Always false: a segment has no interior.
    bool TestPoint(const ktTransform& xf, const ktVec2& p) const override;
    /// Two-sided; the normal faces the ray's start.
    bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input, const ktTransform& xf,
                 int childIndex) const override;
    void ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const override;
    /// Zero mass; the centre is the midpoint.
    void ComputeMass(ktMassData* massData, float density) const override;

    /// The end points in the body's frame (m).
    ///@{
    ktVec2 m_vertex1, m_vertex2;
    ///@}
    /// Ghost vertices before vertex 1 and after vertex 2, for smooth collision with neighbours.
    ///@{
    ktVec2 m_vertex0, m_vertex3;
    ///@}
    /// Whether each ghost vertex is used.
    ///@{
    bool m_hasVertex0, m_hasVertex3;
    ///@}
};

#endif
