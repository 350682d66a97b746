// A dynamic bounding-volume hierarchy of axis-aligned boxes.
//
// Sections: tree node - tree - traversal templates.
//
// Each leaf is a proxy: a fat box (the given box grown by kt_aabbExtension and stretched along the
// motion) plus an opaque user pointer. Insertion picks a sibling by the perimeter cost heuristic,
// every change rebalances the path to the root by rotations, and small moves are absorbed by the
// fat box.
#ifndef KT_DYNAMIC_TREE_H
#define KT_DYNAMIC_TREE_H

#include "../foundation/ktGrowableStack.h"
#include "ktAABB.h"

/// The absence of a node in every node-index field.
constexpr int kt_nullNode = -1;

// --------------------------------------------------------------------------------------- tree node

/// One entry of the node pool.
struct ktTreeNode
{
    /// Whether the node holds a proxy rather than two children.
    bool IsLeaf() const { return child1 == kt_nullNode; }

    /// A leaf's fat box, or the union of an internal node's two children.
    ktAABB aabb;
    /// The proxy's user data on leaves, null on internal nodes.
    void* userData;
    union
    {
        int parent; ///< while the node is in the tree
        int next;   ///< while the node is on the free list
    };
    int child1; ///< first child, kt_nullNode on leaves
    int child2; ///< second child, kt_nullNode on leaves
    /// 0 for a leaf, 1 + the larger child height for an internal node, -1 for a free node.
    int height;
};

// -------------------------------------------------------------------------------------------- tree

/// A proxy id is the index of its leaf in the node pool. The pool is one contiguous array that
/// grows by copying, so ids stay valid while pointers into the pool do not.
///
/// The traversals are templates over the callback class:
///   bool  T::QueryCallback(int proxyId)                                  false stops the query;
///   float T::RayCastCallback(const ktRayCastInput& input, int proxyId)  0 stops the cast, a
///         positive value clips the ray to that fraction, a negative value ignores the proxy.
/// A callback must not change the tree that calls it.
class ktDynamicTree
{
public:
    /// An empty tree with a pool of 16 nodes.
    ktDynamicTree();
    ~ktDynamicTree();

    ktDynamicTree(const ktDynamicTree&) = delete;
    ktDynamicTree& operator=(const ktDynamicTree&) = delete;

    /// Inserts a leaf for the box grown by kt_aabbExtension on every side.
    int CreateProxy(const ktAABB& aabb, void* userData);

    /// The id must be a live leaf.
    void DestroyProxy(int proxyId);

    /// Gives the leaf a new fat box unless its current fat box still contains `aabb`. The new fat
    /// box is stretched by kt_aabbMultiplier times the displacement in the direction of motion. A
    /// leaf whose new box lies inside its parent's keeps its place; otherwise it is re-inserted,
    /// searching from the lowest ancestor that holds the new box. Returns true only when the fat
    /// box changed.
    bool MoveProxy(int proxyId, const ktAABB& aabb, const ktVec2& displacement);

    /// The user data given when the proxy was created; proxyId must be live.
    void* GetUserData(int proxyId) const { return m_nodes[proxyId].userData; }
    /// The proxy's enlarged box (m); proxyId must be live.
    const ktAABB& GetFatAABB(int proxyId) const { return m_nodes[proxyId].aabb; }

    /// Calls callback->QueryCallback for every leaf whose fat box overlaps `aabb` (touching
    /// counts).
    template <typename T> void Query(T* callback, const ktAABB& aabb) const;

    /// Calls callback->QueryCallback for every other leaf whose fat box overlaps the fat box of
    /// leaf `proxyId` (touching counts): the leaves Query with that box reports, less the leaf
    /// itself, in another order. The walk goes up from the leaf and searches only the siblings of
    /// its ancestors, whose boxes are the ones that may miss: the ancestors' own boxes hold the
    /// leaf's, so a search from the root would test them all, and one of every ancestor's two
    /// children, in vain.
    template <typename T> void QueryLeaf(T* callback, int proxyId) const;

    /// Calls callback->RayCastCallback for every leaf whose fat box the segment may cross, with the
    /// current, possibly clipped, maxFraction. The ray must not have zero length.
    template <typename T> void RayCast(T* callback, const ktRayCastInput& input) const;

    /// Debugging walk of the structure, the metrics and the free list. Changes nothing and reports
    /// nothing; its checks are assertions.
    void Validate() const;

    /// 0 for an empty tree, else the root's stored height.
    int GetHeight() const;

    /// The largest height difference of two siblings among nodes of height greater than 1.
    int GetMaxBalance() const;

    /// Sum of the perimeters of all nodes over the root's perimeter; 0 for an empty tree.
    float GetAreaRatio() const;

    /// Rebuilds the tree from its leaves by greedy pairing of the smallest union perimeter. The
    /// tree must not be empty.
    void RebuildBottomUp();

    /// The height recomputed from the structure. The tree must not be empty.
    int ComputeHeight() const;

private:
    // Read-only access to the pool for structural checks from outside the engine.
    friend struct ktDynamicTreeInspector;
    // The snapshot saves and restores the pool as it is, free list included.
    friend struct ktSnapshotFields;

    int AllocateNode();
    void FreeNode(int nodeId);

    void InsertLeaf(int leaf);
    void InsertLeaf(int leaf, int start);
    void RemoveLeaf(int leaf);
    int DetachLeaf(int leaf);
    void Refit(int index, int settled);
    void FitNode(int index);
    void RefitBoxes(int index);

    int Balance(int iA);
    int Rotate(int iA, bool liftChild2);
    void Reparent(int oldChild, int newChild, int parent);

    int ComputeHeight(int nodeId) const;

    /// Query's search of the subtree at `root`, whose box overlaps `aabb`, on an empty stack;
    /// false when the callback stopped it.
    template <typename T>
    bool QuerySubtree(T* callback, const ktAABB& aabb, int root,
                      ktGrowableStack<int, 256>* stack) const;

    void ValidateStructure(int index) const;
    void ValidateMetrics(int index) const;

    /// The node after free node `id` on the free list.
    int NextFree(int id) const
    {
        if (id < m_nodeHighWater)
        {
            return m_nodes[id].next;
        }
        return id + 1 < m_nodeCapacity ? id + 1 : kt_nullNode;
    }

    int m_root;
    ktTreeNode* m_nodes;
    int m_nodeCount;
    int m_nodeCapacity;
    int m_freeList;
    // Nodes [m_nodeHighWater, m_nodeCapacity) have never been handed out: they are the free
    // list's tail in index order and are not written (a doubled pool's new half stays untouched
    // until the tree needs it).
    int m_nodeHighWater;
};

// ----------------------------------------------------------------------------- traversal templates

template <typename T> inline void ktDynamicTree::Query(T* callback, const ktAABB& aabb) const
{
    if (m_root == kt_nullNode || !ktTestOverlap(m_nodes[m_root].aabb, aabb))
    {
        return;
    }
    ktGrowableStack<int, 256> stack;
    QuerySubtree(callback, aabb, m_root, &stack);
}

template <typename T> inline void ktDynamicTree::QueryLeaf(T* callback, int proxyId) const
{
    const ktAABB& aabb = m_nodes[proxyId].aabb;
    ktGrowableStack<int, 256> stack;
    int child = proxyId;
    for (int parent = m_nodes[proxyId].parent; parent != kt_nullNode;
         parent = m_nodes[parent].parent)
    {
        const ktTreeNode* node = m_nodes + parent;
        int sibling = node->child1 == child ? node->child2 : node->child1;
        if (ktTestOverlap(m_nodes[sibling].aabb, aabb) &&
            !QuerySubtree(callback, aabb, sibling, &stack))
        {
            return;
        }
        child = parent;
    }
}

template <typename T>
inline bool ktDynamicTree::QuerySubtree(T* callback, const ktAABB& aabb, int root,
                                        ktGrowableStack<int, 256>* stack) const
{
    // Only nodes whose box overlaps are pushed. Leaving the others out of the stack does not
    // change the order in which the overlapping ones are popped: child2's subtree is still
    // visited before child1's.
    stack->Push(root);
    while (stack->GetCount() > 0)
    {
        int nodeId = stack->Pop();
        const ktTreeNode* node = m_nodes + nodeId;

        if (node->IsLeaf())
        {
            if (!callback->QueryCallback(nodeId))
            {
                return false;
            }
        }
        else
        {
            if (ktTestOverlap(m_nodes[node->child1].aabb, aabb))
            {
                stack->Push(node->child1);
            }
            if (ktTestOverlap(m_nodes[node->child2].aabb, aabb))
            {
                stack->Push(node->child2);
            }
        }
    }
    return true;
}

template <typename T>
inline void ktDynamicTree::RayCast(T* callback, const ktRayCastInput& input) const
{
    ktVec2 p1 = input.p1;
    ktVec2 p2 = input.p2;
    ktVec2 r = p2 - p1;
    r.Normalize();

    // The ray's perpendicular: |v . (p1 - c)| is the distance of a box centre c from the ray's
    // line, to be compared with the box's extent along v.
    ktVec2 v = ktCross(1.0f, r);
    ktVec2 abs_v = ktAbs(v);

    float maxFraction = input.maxFraction;

    ktAABB segmentAABB;
    {
        ktVec2 t = p1 + maxFraction * (p2 - p1);
        segmentAABB.lowerBound = ktMin(p1, t);
        segmentAABB.upperBound = ktMax(p1, t);
    }

    ktGrowableStack<int, 256> stack;
    stack.Push(m_root);

    while (stack.GetCount() > 0)
    {
        int nodeId = stack.Pop();
        if (nodeId == kt_nullNode)
        {
            continue;
        }

        const ktTreeNode* node = m_nodes + nodeId;
        if (!ktTestOverlap(node->aabb, segmentAABB))
        {
            continue;
        }

        ktVec2 c = node->aabb.GetCenter();
        ktVec2 h = node->aabb.GetExtents();
        float separation = ktAbs(ktDot(v, p1 - c)) - ktDot(abs_v, h);
        if (separation > 0.0f)
        {
            continue;
        }

        if (node->IsLeaf())
        {
            ktRayCastInput subInput;
            subInput.p1 = input.p1;
            subInput.p2 = input.p2;
            subInput.maxFraction = maxFraction;

            float value = callback->RayCastCallback(subInput, nodeId);

            if (value == 0.0f)
            {
                // The callback ended the cast.
                return;
            }

            if (value > 0.0f)
            {
                // Clip the segment to the new fraction: farther leaves can no longer matter.
                maxFraction = value;
                ktVec2 t = p1 + maxFraction * (p2 - p1);
                segmentAABB.lowerBound = ktMin(p1, t);
                segmentAABB.upperBound = ktMax(p1, t);
            }
        }
        else
        {
            stack.Push(node->child1);
            stack.Push(node->child2);
        }
    }
}

#endif
