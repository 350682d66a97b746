// The broad-phase: turns the movement of proxies into candidate pairs.
//
// Sections: pair - broad-phase - templates.
//
// One dynamic tree holds a fat box per proxy. Proxies that were created, moved out of their fat
// box or touched since the last update sit in the move buffer; UpdatePairs queries the tree with
// each of them and reports every overlapping pair once.
#ifndef KT_BROAD_PHASE_H
#define KT_BROAD_PHASE_H

#include "../tasks/ktTaskSystem.h"
#include "ktDynamicTree.h"

#include <algorithm>

// -------------------------------------------------------------------------------------------- pair

/// A candidate pair, always stored with proxyIdA < proxyIdB.
struct ktPair
{
    int proxyIdA; ///< the smaller proxy id of the pair
    int proxyIdB; ///< the larger proxy id of the pair
};

/// Orders pairs by proxyIdA, then proxyIdB, so that duplicates become neighbours.
inline bool ktPairLessThan(const ktPair& pair1, const ktPair& pair2)
{
    if (pair1.proxyIdA < pair2.proxyIdA)
    {
        return true;
    }
    if (pair1.proxyIdA == pair2.proxyIdA)
    {
        return pair1.proxyIdB < pair2.proxyIdB;
    }
    return false;
}

// ------------------------------------------------------------------------------------- broad-phase

/// The pair consumer of UpdatePairs is a template parameter with the member
///   void T::AddPair(void* userDataA, void* userDataB)
/// which receives the user pointers in the order of the ascending proxy ids. Pairs that did not
/// move since the last update are not reported again; rejecting pairs it already holds is the
/// consumer's business.
class ktBroadPhase
{
public:
    enum
    {
        e_nullProxy = -1
    };

    ktBroadPhase();
    ~ktBroadPhase();

    ktBroadPhase(const ktBroadPhase&) = delete;
    ktBroadPhase& operator=(const ktBroadPhase&) = delete;

    /// Creates a proxy whose fat box is `aabb` grown by the tree's margin, and buffers it.
    int CreateProxy(const ktAABB& aabb, void* userData);

    /// Destroys the proxy and drops it from the move buffer.
    void DestroyProxy(int proxyId);

    /// Buffers the proxy only if the tree had to replace its fat box.
    void MoveProxy(int proxyId, const ktAABB& aabb, const ktVec2& displacement);

    /// Buffers the proxy unconditionally, so that the next update reports its overlaps again.
    void TouchProxy(int proxyId);

    /// The proxy's enlarged box (m); proxyId must be live.
    const ktAABB& GetFatAABB(int proxyId) const { return m_tree.GetFatAABB(proxyId); }
    /// The user data given when the proxy was created; proxyId must be live.
    void* GetUserData(int proxyId) const { return m_tree.GetUserData(proxyId); }

    /// Whether the two stored fat boxes overlap.
    bool TestOverlap(int proxyIdA, int proxyIdB) const;

    /// Number of live proxies.
    int GetProxyCount() const { return m_proxyCount; }

    /// Height of the tree; 0 for a single leaf.
    int GetTreeHeight() const { return m_tree.GetHeight(); }
    /// Largest height difference between two sibling subtrees.
    int GetTreeBalance() const { return m_tree.GetMaxBalance(); }
    /// Sum of the node perimeters over the root's: 1 is ideal, larger is worse.
    float GetTreeQuality() const { return m_tree.GetAreaRatio(); }

    /// Reports each new overlapping pair of a buffered proxy once, in ascending (proxyIdA,
    /// proxyIdB) order, and empties the move buffer.
    template <typename T> void UpdatePairs(T* callback);

    /// The same, with the tree queries of the buffered proxies run on the task system's workers,
    /// each into a pair buffer of its own; the buffers are merged, sorted and reported on the
    /// calling thread, so the pairs and their order are those of UpdatePairs(callback). Without a
    /// task system, UpdatePairs(callback).
    template <typename T> void UpdatePairs(T* callback, ktTaskSystem* tasks);

    /// The tree's box query, unchanged (callback protocol of ktDynamicTree).
    template <typename T> void Query(T* callback, const ktAABB& aabb) const
    {
        m_tree.Query(callback, aabb);
    }

    /// The tree's ray cast, unchanged (callback protocol of ktDynamicTree).
    template <typename T> void RayCast(T* callback, const ktRayCastInput& input) const
    {
        m_tree.RayCast(callback, input);
    }

    /// Tree-query callback of UpdatePairs: records the pair of the queried proxy and `proxyId`.
    bool QueryCallback(int proxyId);

private:
    friend struct ktSnapshotFields;

    /// A worker's pairs: the tree-query callback of the parallel search.
    struct PairCollector
    {
        ktPair* pairs;
        int count;
        int capacity;
        int queryProxyId;
        const ktBroadPhase* owner; ///< whose moved marks the search reads

        bool QueryCallback(int proxyId);
    };

    /// Queries the tree with the buffered proxies [begin, end) into the collector.
    void CollectPairs(PairCollector* collector, int begin, int end) const;

    /// Sorts the pair buffer and reports each distinct pair once, then empties the move buffer.
    template <typename T> void ReportPairs(T* callback);

    /// Makes room for `count` collectors of at least `pairCapacity` pairs each, kept from search
    /// to search. Each can hold every pair the merged buffer holds, because how the moved proxies
    /// are shared among the workers changes from search to search: sized by what a worker once
    /// received, a collector would still grow in a steady step when it receives more.
    void ReserveCollectors(int count, int pairCapacity);

    /// Doubles the pair buffer.
    void GrowPairBuffer();

    /// Makes room for the moved marks of the ids below `limit`; room is kept, and creation makes
    /// it, so that a search never needs to grow it.
    void ReserveMoved(int limit);
    /// Sets (or clears) the moved mark of every buffered proxy.
    void MarkMoved(bool moved);
    /// Whether the pair of a queried proxy and `proxyId` is left to the query of `proxyId`: both
    /// moved and `proxyId` is the smaller, so that the search finds every pair once.
    bool FoundByOther(int queryProxyId, int proxyId) const
    {
        return proxyId < queryProxyId && proxyId < m_movedCapacity && m_moved[proxyId];
    }

    void BufferMove(int proxyId);
    void UnBufferMove(int proxyId);

    ktDynamicTree m_tree;

    int m_proxyCount;

    int* m_moveBuffer;
    int m_moveCapacity;
    int m_moveCount;

    ktPair* m_pairBuffer;
    int m_pairCapacity;
    int m_pairCount;

    int m_queryProxyId;

    // Per proxy id, whether the proxy is in the move buffer; set only during a search.
    bool* m_moved;
    int m_movedCapacity;

    PairCollector* m_collectors;
    int m_collectorCount;
};

// --------------------------------------------------------------------------------------- templates

template <typename T> void ktBroadPhase::UpdatePairs(T* callback)
{
    m_pairCount = 0;
    MarkMoved(true);
    for (int i = 0; i < m_moveCount; ++i)
    {
        m_queryProxyId = m_moveBuffer[i];
        if (m_queryProxyId == e_nullProxy)
        {
            continue;
        }

        m_tree.QueryLeaf(this, m_queryProxyId);
    }
    MarkMoved(false);
    ReportPairs(callback);
}

template <typename T> void ktBroadPhase::UpdatePairs(T* callback, ktTaskSystem* tasks)
{
    // Fewer moved proxies than two ranges of queries are not worth the buffers' merge.
    constexpr int queryRange = 256;
    if (tasks == nullptr || m_moveCount < 2 * queryRange)
    {
        UpdatePairs(callback);
        return;
    }

    int workerCount = tasks->GetWorkerCount();
    ReserveCollectors(workerCount, m_pairCapacity);
    for (int w = 0; w < workerCount; ++w)
    {
        m_collectors[w].count = 0;
    }
    auto collect = [this](int begin, int end, int worker)
    { CollectPairs(m_collectors + worker, begin, end); };
    MarkMoved(true);
    ktParallelFor(tasks, m_moveCount, queryRange, collect);
    MarkMoved(false);

    // The sort below puts the pairs in one order whatever buffer and place each came from.
    m_pairCount = 0;
    for (int w = 0; w < workerCount; ++w)
    {
        const PairCollector& collector = m_collectors[w];
        while (m_pairCount + collector.count > m_pairCapacity)
        {
            GrowPairBuffer();
        }
        std::copy(collector.pairs, collector.pairs + collector.count, m_pairBuffer + m_pairCount);
        m_pairCount += collector.count;
    }
    ReportPairs(callback);
}

template <typename T> void ktBroadPhase::ReportPairs(T* callback)
{
    m_moveCount = 0;

    // A pair of two moved proxies found twice (ids the moved marks did not cover) and a proxy
    // buffered twice leave copies; sorting makes them adjacent. The order is wrapped in a lambda so
    // that the sort inlines it instead of calling through a pointer.
    std::sort(m_pairBuffer, m_pairBuffer + m_pairCount,
              [](const ktPair& a, const ktPair& b) { return ktPairLessThan(a, b); });

    int i = 0;
    while (i < m_pairCount)
    {
        const ktPair* primaryPair = m_pairBuffer + i;
        void* userDataA = m_tree.GetUserData(primaryPair->proxyIdA);
        void* userDataB = m_tree.GetUserData(primaryPair->proxyIdB);

        callback->AddPair(userDataA, userDataB);
        ++i;

        while (i < m_pairCount)
        {
            const ktPair* pair = m_pairBuffer + i;
            if (pair->proxyIdA != primaryPair->proxyIdA || pair->proxyIdB != primaryPair->proxyIdB)
            {
                break;
            }
            ++i;
        }
    }
}

#endif
