#ifndef KT_CHAIN_SHAPE_H
#define KT_CHAIN_SHAPE_H

#include "ktShape.h"

class ktEdgeShape;

/// A polyline for static terrain and walls: an open chain or a closed loop, without area or mass.
/// Child i is the segment from vertex i to vertex i+1. Contacts collide against one child at a time
/// through GetChildEdge, whose ghost vertices let the edge manifolds slide over interior corners.
/// The chain owns its vertex array (ktAlloc / ktFree).
class ktChainShape : public ktShape
{
public:
    ktChainShape();
    /// Frees the vertex array.
    ~ktChainShape() override;

    // The vertex array is owned: a member-wise copy would free it twice. Use Clone.
    ktChainShape(const ktChainShape&) = delete;
    ktChainShape& operator=(const ktChainShape&) = delete;

    /// A closed loop of count >= 3 points. The array stores the first point again at the end and
    /// both ghosts are set, so every corner is interior. The chain must be empty, and consecutive
    /// points (the last and the first too) farther apart than kt_linearSlop; where they are not,
    /// the later point is dropped.
    void CreateLoop(const ktVec2* vertices, int count);

    /// An open chain of count >= 2 points, without ghosts. The chain must be empty, and consecutive
    /// points farther apart than kt_linearSlop; where they are not, the later point is dropped.
    void CreateChain(const ktVec2* vertices, int count);

    /// Makes the first child behave as if joined to a segment ending at prevVertex.
    void SetPrevVertex(const ktVec2& prevVertex);

    /// Makes the last child behave as if joined to a segment starting towards nextVertex.
    void SetNextVertex(const ktVec2& nextVertex);

    /// Child `index` as an edge carrying its neighbours as ghost vertices.
    void GetChildEdge(ktEdgeShape* edge, int index) const;

    ktShape* Clone(ktBlockAllocator* allocator) const override;
    /// One child per segment: m_count - 1.
    int GetChildCount() const override;
    /// Always false.
    bool TestPoint(const ktTransform& xf, const ktVec2& p) const override;
    /// The child segment's two-sided ray cast.
    bool RayCast(ktRayCastOutput* output, const ktRayCastInput& input, const ktTransform& xf,
                 int childIndex) const override;
    /// The child segment's box, without the skin.
    void ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const override;
    /// Zero mass.
    void ComputeMass(ktMassData* massData, float density) const override;

    ktVec2* m_vertices; ///< the vertices in the body's frame (m), owned by the shape
    /// Number of vertices; a loop counts its repeated first vertex.
    int m_count;
    /// Ghost vertices beyond the first and last vertex, for smooth collision at the ends.
    ///@{
    ktVec2 m_prevVertex, m_nextVertex;
    ///@}
    /// Whether each ghost vertex is used.
    ///@{
    bool m_hasPrevVertex, m_hasNextVertex;
    ///@}

private:
    /// Allocates capacity vertices and copies the points, less each one within kt_linearSlop of
    /// the point kept before it; returns the number kept.
    int CopyVertices(const ktVec2* vertices, int count, int capacity);
};

#endif
