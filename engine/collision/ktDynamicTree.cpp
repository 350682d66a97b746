// Dynamic AABB tree.
//
// Sections: construction - node pool - proxies - insertion and removal - balancing - metrics -
// validation - bottom-up rebuild.
#include "ktDynamicTree.h"

#include <cassert>
#include <cstring>

// ------------------------------------------------------------------------------------ construction

ktDynamicTree::ktDynamicTree()
{
    m_root = kt_nullNode;

    m_nodeCapacity = 16;
    m_nodeCount = 0;
    m_nodes =
        static_cast<ktTreeNode*>(ktAlloc(m_nodeCapacity * static_cast<int>(sizeof(ktTreeNode))));
    memset(m_nodes, 0, m_nodeCapacity * sizeof(ktTreeNode));
    m_freeList = 0;
    m_nodeHighWater = 0;
}

ktDynamicTree::~ktDynamicTree()
{
    ktFree(m_nodes);
}

// --------------------------------------------------------------------------------------- node pool

int ktDynamicTree::AllocateNode()
{
    if (m_freeList == kt_nullNode)
    {
        // The pool is full: double it by copying, which keeps every index valid. The new half
        // is the free list's tail, which stays unwritten until it is handed out.
        ktAssert(m_nodeCount == m_nodeCapacity && m_nodeHighWater == m_nodeCapacity,
                 "an empty free list means every node is in use");
        ktTreeNode* oldNodes = m_nodes;
        m_nodeCapacity *= 2;
        m_nodes = static_cast<ktTreeNode*>(
            ktAlloc(m_nodeCapacity * static_cast<int>(sizeof(ktTreeNode))));
        memcpy(m_nodes, oldNodes, m_nodeCount * sizeof(ktTreeNode));
        ktFree(oldNodes);
        m_freeList = m_nodeCount;
    }

    int nodeId = m_freeList;
    ktTreeNode* node = m_nodes + nodeId;
    m_freeList = NextFree(nodeId);
    m_nodeHighWater = ktMax(m_nodeHighWater, nodeId + 1);
    node->parent = kt_nullNode;
    node->child1 = kt_nullNode;
    node->child2 = kt_nullNode;
    node->height = 0;
    node->userData = nullptr;
    ++m_nodeCount;
    return nodeId;
}

void ktDynamicTree::FreeNode(int nodeId)
{
    m_nodes[nodeId].next = m_freeList;
    m_nodes[nodeId].height = -1;
    m_freeList = nodeId;
    --m_nodeCount;
}

// ----------------------------------------------------------------------------------------- proxies

int ktDynamicTree::CreateProxy(const ktAABB& aabb, void* userData)
{
    int proxyId = AllocateNode();

    ktVec2 r(kt_aabbExtension, kt_aabbExtension);
    ktTreeNode* node = m_nodes + proxyId;
    node->aabb.lowerBound = aabb.lowerBound - r;
    node->aabb.upperBound = aabb.upperBound + r;
    node->userData = userData;
    node->height = 0;

    InsertLeaf(proxyId);
    return proxyId;
}

void ktDynamicTree::DestroyProxy(int proxyId)
{
    ktAssert(0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].height == 0,
             "a proxy id names a live leaf of the tree");
    RemoveLeaf(proxyId);
    FreeNode(proxyId);
}

bool ktDynamicTree::MoveProxy(int proxyId, const ktAABB& aabb, const ktVec2& displacement)
{
    ktAssert(0 <= proxyId && proxyId < m_nodeCapacity && m_nodes[proxyId].height == 0,
             "a proxy id names a live leaf of the tree");
    if (m_nodes[proxyId].aabb.Contains(aabb))
    {
        return false;
    }

    // Grow by the margin, then stretch along the motion so that a proxy moving steadily stays
    // inside its fat box for a few steps.
    ktAABB b = aabb;
    ktVec2 r(kt_aabbExtension, kt_aabbExtension);
    b.lowerBound = b.lowerBound - r;
    b.upperBound = b.upperBound + r;

    ktVec2 d = kt_aabbMultiplier * displacement;
    for (int axis = 0; axis < 2; ++axis)
    {
        if (d[axis] < 0.0f)
        {
            b.lowerBound[axis] += d[axis];
        }
        else
        {
            b.upperBound[axis] += d[axis];
        }
    }

    // A leaf whose new box stays inside its parent's box has not left its neighbourhood: the
    // insertion would most likely put it back beside the same sibling. Keeping its place and
    // refitting the boxes above costs a few unions instead of two walks to the root.
    const int parent = m_nodes[proxyId].parent;
    if (parent == kt_nullNode || m_nodes[parent].aabb.Contains(b))
    {
        m_nodes[proxyId].aabb = b;
        RefitBoxes(parent);
        return true;
    }

    // Otherwise the search for a sibling starts at the lowest ancestor that holds the new box:
    // the nodes above it hold the box as well, so a descent from the root would mostly pay their
    // costs only to come down the same way. Nothing above that ancestor is written until the
    // leaf is back, so the final walk can stop where a node comes out as it was.
    int start = m_nodes[parent].parent;
    while (start != kt_nullNode && !m_nodes[start].aabb.Contains(b))
    {
        start = m_nodes[start].parent;
    }

    const int grandParent = DetachLeaf(proxyId);
    // Exact heights and boxes below the start, for the descent. A node on both this path and the
    // insertion's is written again by the insertion's walk, after its other child is exact.
    for (int index = grandParent; index != start; index = m_nodes[index].parent)
    {
        FitNode(index);
    }

    m_nodes[proxyId].aabb = b;
    InsertLeaf(proxyId, start);
    return true;
}

// --------------------------------------------------------------------------- insertion and removal

namespace
{
int MaxHeight(const ktTreeNode& a, const ktTreeNode& b)
{
    return a.height > b.height ? a.height : b.height;
}

// Cost of descending into `child` with the leaf box: a leaf would get a new parent of the union's
// size; an internal node grows by the union minus its own perimeter.
KT_FORCE_INLINE float DescentCost(const ktTreeNode& child, const ktAABB& leafAABB)
{
    ktAABB aabb;
    aabb.Combine(leafAABB, child.aabb);
    if (child.IsLeaf())
    {
        return aabb.GetPerimeter();
    }
    return aabb.GetPerimeter() - child.aabb.GetPerimeter();
}
} // namespace

void ktDynamicTree::InsertLeaf(int leaf)
{
    InsertLeaf(leaf, kt_nullNode);
}

void ktDynamicTree::InsertLeaf(int leaf, int start)
{
    if (m_root == kt_nullNode)
    {
        m_root = leaf;
        m_nodes[m_root].parent = kt_nullNode;
        return;
    }

    // Find the best sibling by the surface-area heuristic, with the perimeter as the area measure.
    ktAABB leafAABB = m_nodes[leaf].aabb;
    int index = start == kt_nullNode ? m_root : start;
    while (!m_nodes[index].IsLeaf())
    {
        const ktTreeNode& node = m_nodes[index];

        float area = node.aabb.GetPerimeter();
        ktAABB combinedAABB;
        combinedAABB.Combine(node.aabb, leafAABB);
        float combinedArea = combinedAABB.GetPerimeter();

        // Cost of a new parent for this node and the leaf.
        float cost = 2.0f * combinedArea;

        // Least cost of pushing the leaf further down.
        float inheritanceCost = 2.0f * (combinedArea - area);

        float cost1 = DescentCost(m_nodes[node.child1], leafAABB) + inheritanceCost;
        float cost2 = DescentCost(m_nodes[node.child2], leafAABB) + inheritanceCost;

        if (cost < cost1 && cost < cost2)
        {
            break;
        }

        index = cost1 < cost2 ? node.child1 : node.child2;
    }

    int sibling = index;
    if (sibling == start)
    {
        // The move's removal left the start's height and box as they were.
        FitNode(start);
    }

    // A new parent for the sibling and the leaf. The allocation may move the pool.
    int oldParent = m_nodes[sibling].parent;
    int newParent = AllocateNode();
    ktTreeNode* parent = m_nodes + newParent;
    parent->parent = oldParent;
    parent->userData = nullptr;
    parent->aabb.Combine(leafAABB, m_nodes[sibling].aabb);
    parent->height = m_nodes[sibling].height + 1;

    Reparent(sibling, newParent, oldParent);
    parent->child1 = sibling;
    parent->child2 = leaf;
    m_nodes[sibling].parent = newParent;
    m_nodes[leaf].parent = newParent;

    // Where the new parent took the start's place, the start's old parent is the first node
    // whose former state still holds.
    Refit(newParent, sibling == start ? oldParent : start);
}

void ktDynamicTree::RemoveLeaf(int leaf)
{
    if (leaf == m_root)
    {
        m_root = kt_nullNode;
        return;
    }

    Refit(DetachLeaf(leaf), kt_nullNode);
}

// Takes a leaf that is not the root out of the tree: its sibling takes their parent's place.
// Returns the former grandparent, whose height and box are left as they were.
int ktDynamicTree::DetachLeaf(int leaf)
{
    int parent = m_nodes[leaf].parent;
    int grandParent = m_nodes[parent].parent;
    int sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;

    Reparent(parent, sibling, grandParent);
    m_nodes[sibling].parent = grandParent;
    FreeNode(parent);
    return grandParent;
}

// Height and box of an internal node from its children. Inlined: the walks to the root call it
// for every node they pass.
KT_FORCE_INLINE void ktDynamicTree::FitNode(int index)
{
    ktTreeNode* node = m_nodes + index;
    const ktTreeNode& child1 = m_nodes[node->child1];
    const ktTreeNode& child2 = m_nodes[node->child2];
    node->height = 1 + MaxHeight(child1, child2);
    node->aabb.Combine(child1.aabb, child2.aabb);
}

// A single rotation that lifts the taller child of A when the children's heights differ by more
// than one (Rotate); returns the subtree's new root. Inlined into the walks to the root, which
// call it for every node they pass and seldom rotate.
KT_FORCE_INLINE int ktDynamicTree::Balance(int iA)
{
    const ktTreeNode& A = m_nodes[iA];
    if (A.IsLeaf() || A.height < 2)
    {
        return iA;
    }
    int balance = m_nodes[A.child2].height - m_nodes[A.child1].height;
    if (balance > 1 || balance < -1)
    {
        return Rotate(iA, balance > 1);
    }
    return iA;
}

// Walks from `index` to the root, balancing each node and then refitting its height and box.
// From `settled` on (a node the change has not written yet, or null for none), a node that keeps
// its place, height and box ends the walk: every node higher up is a function of the same
// children as before.
void ktDynamicTree::Refit(int index, int settled)
{
    bool mayStop = false;
    while (index != kt_nullNode)
    {
        const int before = index;
        const ktAABB oldAABB = m_nodes[index].aabb;
        const int oldHeight = m_nodes[index].height;
        mayStop = mayStop || index == settled;
        index = Balance(index);
        FitNode(index);

        const ktTreeNode& node = m_nodes[index];
        if (mayStop && index == before && node.height == oldHeight &&
            node.aabb.lowerBound == oldAABB.lowerBound &&
            node.aabb.upperBound == oldAABB.upperBound)
        {
            return;
        }
        index = node.parent;
    }
}

// Recomputes the boxes from `index` up, without touching the structure, and stops at the first
// node whose box comes out unchanged: the boxes above it are unions of the same boxes.
void ktDynamicTree::RefitBoxes(int index)
{
    while (index != kt_nullNode)
    {
        ktTreeNode* node = m_nodes + index;
        ktAABB aabb;
        aabb.Combine(m_nodes[node->child1].aabb, m_nodes[node->child2].aabb);
        if (aabb.lowerBound == node->aabb.lowerBound && aabb.upperBound == node->aabb.upperBound)
        {
            return;
        }
        node->aabb = aabb;
        index = node->parent;
    }
}

// Puts newChild in the slot of `parent` that holds oldChild, or makes it the root.
void ktDynamicTree::Reparent(int oldChild, int newChild, int parent)
{
    if (parent == kt_nullNode)
    {
        m_root = newChild;
    }
    else if (m_nodes[parent].child1 == oldChild)
    {
        m_nodes[parent].child1 = newChild;
    }
    else
    {
        m_nodes[parent].child2 = newChild;
    }
}

// --------------------------------------------------------------------------------------- balancing

// The rotation of Balance, lifting child2 of A or child1. The lifted node U takes A's place and
// adopts A as its first child; of U's children the taller stays with U and the shorter takes U's
// old slot under A. Returns the subtree's new root.
int ktDynamicTree::Rotate(int iA, bool liftChild2)
{
    ktTreeNode* A = m_nodes + iA;
    int iB = A->child1;
    int iC = A->child2;
    int iUp = liftChild2 ? iC : iB;
    int iKeep = liftChild2 ? iB : iC;
    ktTreeNode* up = m_nodes + iUp;
    const ktTreeNode* keep = m_nodes + iKeep;

    int i1 = up->child1;
    int i2 = up->child2;

    up->child1 = iA;
    up->parent = A->parent;
    A->parent = iUp;
    Reparent(iA, iUp, up->parent);

    int iTall = m_nodes[i1].height > m_nodes[i2].height ? i1 : i2;
    int iShort = iTall == i1 ? i2 : i1;
    ktTreeNode* tall = m_nodes + iTall;
    ktTreeNode* shorter = m_nodes + iShort;

    up->child2 = iTall;
    if (liftChild2)
    {
        A->child2 = iShort;
    }
    else
    {
        A->child1 = iShort;
    }
    shorter->parent = iA;

    A->aabb.Combine(keep->aabb, shorter->aabb);
    up->aabb.Combine(A->aabb, tall->aabb);
    A->height = 1 + MaxHeight(*keep, *shorter);
    up->height = 1 + MaxHeight(*A, *tall);

    return iUp;
}

// ----------------------------------------------------------------------------------------- metrics

int ktDynamicTree::GetHeight() const
{
    if (m_root == kt_nullNode)
    {
        return 0;
    }
    return m_nodes[m_root].height;
}

int ktDynamicTree::GetMaxBalance() const
{
    int maxBalance = 0;
    for (int i = 0; i < m_nodeHighWater; ++i)
    {
        const ktTreeNode* node = m_nodes + i;
        if (node->height <= 1)
        {
            continue;
        }

        int balance = m_nodes[node->child2].height - m_nodes[node->child1].height;
        balance = balance < 0 ? -balance : balance;
        maxBalance = balance > maxBalance ? balance : maxBalance;
    }
    return maxBalance;
}

float ktDynamicTree::GetAreaRatio() const
{
    if (m_root == kt_nullNode)
    {
        return 0.0f;
    }

    float rootArea = m_nodes[m_root].aabb.GetPerimeter();

    float totalArea = 0.0f;
    for (int i = 0; i < m_nodeHighWater; ++i)
    {
        const ktTreeNode* node = m_nodes + i;
        if (node->height < 0)
        {
            continue;
        }
        totalArea += node->aabb.GetPerimeter();
    }

    return totalArea / rootArea;
}

int ktDynamicTree::ComputeHeight() const
{
    return ComputeHeight(m_root);
}

int ktDynamicTree::ComputeHeight(int nodeId) const
{
    const ktTreeNode* node = m_nodes + nodeId;
    if (node->IsLeaf())
    {
        return 0;
    }

    int height1 = ComputeHeight(node->child1);
    int height2 = ComputeHeight(node->child2);
    return 1 + (height1 > height2 ? height1 : height2);
}

// -------------------------------------------------------------------------------------- validation

void ktDynamicTree::ValidateStructure(int index) const
{
    if (index == kt_nullNode)
    {
        return;
    }

    const ktTreeNode* node = m_nodes + index;
    assert(index != m_root || node->parent == kt_nullNode);

    int child1 = node->child1;
    int child2 = node->child2;
    if (node->IsLeaf())
    {
        assert(child2 == kt_nullNode);
        assert(node->height == 0);
        return;
    }

    assert(0 <= child1 && child1 < m_nodeCapacity);
    assert(0 <= child2 && child2 < m_nodeCapacity);
    assert(m_nodes[child1].parent == index);
    assert(m_nodes[child2].parent == index);

    ValidateStructure(child1);
    ValidateStructure(child2);
}

void ktDynamicTree::ValidateMetrics(int index) const
{
    if (index == kt_nullNode)
    {
        return;
    }

    const ktTreeNode* node = m_nodes + index;
    if (node->IsLeaf())
    {
        assert(node->child2 == kt_nullNode);
        assert(node->height == 0);
        return;
    }

    int child1 = node->child1;
    int child2 = node->child2;
    assert(node->height == 1 + MaxHeight(m_nodes[child1], m_nodes[child2]));

    ktAABB aabb;
    aabb.Combine(m_nodes[child1].aabb, m_nodes[child2].aabb);
    assert(aabb.lowerBound == node->aabb.lowerBound);
    assert(aabb.upperBound == node->aabb.upperBound);
    (void)aabb;

    ValidateMetrics(child1);
    ValidateMetrics(child2);
}

void ktDynamicTree::Validate() const
{
    ValidateStructure(m_root);
    ValidateMetrics(m_root);

    int freeCount = 0;
    for (int freeIndex = m_freeList; freeIndex != kt_nullNode; freeIndex = NextFree(freeIndex))
    {
        assert(0 <= freeIndex && freeIndex < m_nodeCapacity);
        assert(freeIndex >= m_nodeHighWater || m_nodes[freeIndex].height == -1);
        ++freeCount;
    }
    assert(m_root == kt_nullNode || GetHeight() == ComputeHeight());
    assert(m_nodeCount + freeCount == m_nodeCapacity);
    (void)freeCount;
}

// ------------------------------------------------------------------------------- bottom-up rebuild

void ktDynamicTree::RebuildBottomUp()
{
    int* nodes = static_cast<int*>(ktAlloc(m_nodeCount * static_cast<int>(sizeof(int))));
    int count = 0;

    // Keep the leaves, release the internal nodes.
    for (int i = 0; i < m_nodeHighWater; ++i)
    {
        if (m_nodes[i].height < 0)
        {
            continue;
        }

        if (m_nodes[i].IsLeaf())
        {
            m_nodes[i].parent = kt_nullNode;
            nodes[count] = i;
            ++count;
        }
        else
        {
            FreeNode(i);
        }
    }

    // Greedily join the pair whose union has the smallest perimeter. The released internal nodes
    // are exactly enough for the new parents, so the pool does not move. The first pair stands
    // until a cheaper one is found, so a pair is joined even when no perimeter compares (all
    // overflow to +inf or are NaN).
    while (count > 1)
    {
        float minCost = kt_maxFloat;
        int iMin = 0, jMin = 1;
        for (int i = 0; i < count; ++i)
        {
            const ktAABB& aabbi = m_nodes[nodes[i]].aabb;
            for (int j = i + 1; j < count; ++j)
            {
                ktAABB b;
                b.Combine(aabbi, m_nodes[nodes[j]].aabb);
                float cost = b.GetPerimeter();
                if (cost < minCost)
                {
                    iMin = i;
                    jMin = j;
                    minCost = cost;
                }
            }
        }

        int index1 = nodes[iMin];
        int index2 = nodes[jMin];

        int parentIndex = AllocateNode();
        ktTreeNode* parent = m_nodes + parentIndex;
        ktTreeNode* child1 = m_nodes + index1;
        ktTreeNode* child2 = m_nodes + index2;
        parent->child1 = index1;
        parent->child2 = index2;
        parent->height = 1 + MaxHeight(*child1, *child2);
        parent->aabb.Combine(child1->aabb, child2->aabb);
        parent->parent = kt_nullNode;

        child1->parent = parentIndex;
        child2->parent = parentIndex;

        nodes[jMin] = nodes[count - 1];
        nodes[iMin] = parentIndex;
        --count;
    }

    m_root = nodes[0];
    ktFree(nodes);

    Validate();
}
