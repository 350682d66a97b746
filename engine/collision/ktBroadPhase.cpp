/*
 * Keeps a buffer of proxies whose overlaps need a fresh look and turns it into a buffer of
 * candidate pairs. Creating, moving or touching a proxy appends its id, and the update then marks
 * the buffered ids, queries the tree with each one, clears the marks and sorts what was recorded.
 * The serial search writes to the shared pair buffer, while the parallel one gives each worker a
 * collector that is merged afterwards. Both use the moved marks to leave a pair of two buffered
 * proxies to just one of their queries.
 */
#include "ktBroadPhase.h"

#include <cstring>

namespace
{
// Doubles a buffer of `count` used entries out of `*capacity`.
template <typename T> T* Grow(T* buffer, int count, int* capacity)
{
    *capacity *= 2;
    // Doubling needs a capacity above zero, and the raw byte copy below needs a trivially copyable
    // T.
    T* grown = static_cast<T*>(ktAlloc(*capacity * static_cast<int>(sizeof(T))));
    memcpy(grown, buffer, count * sizeof(T));
    ktFree(buffer);
    return grown;
}
} // namespace

ktBroadPhase::ktBroadPhase()
{
    m_proxyCount = 0;

    m_pairCapacity = 16;
    m_pairCount = 0;
    m_pairBuffer = static_cast<ktPair*>(ktAlloc(m_pairCapacity * static_cast<int>(sizeof(ktPair))));

    m_moveCapacity = 16;
    m_moveCount = 0;
    m_moveBuffer = static_cast<int*>(ktAlloc(m_moveCapacity * static_cast<int>(sizeof(int))));

    m_queryProxyId = e_nullProxy;

    // With capacity 0, FoundByOther rejects every id before it reads the null array.
    m_moved = nullptr;
    m_movedCapacity = 0;

    m_collectors = nullptr;
    m_collectorCount = 0;
}

ktBroadPhase::~ktBroadPhase()
{
    // Each collector owns its pair array, so those go before the array that holds the pointers.
    for (int i = 0; i < m_collectorCount; ++i)
    {
        ktFree(m_collectors[i].pairs);
    }
    ktFree(m_collectors);
    ktFree(m_moved);
    ktFree(m_moveBuffer);
    ktFree(m_pairBuffer);
}

int ktBroadPhase::CreateProxy(const ktAABB& aabb, void* userData)
{
    int proxyId = m_tree.CreateProxy(aabb, userData);
    ++m_proxyCount;
    ReserveMoved(proxyId + 1);
    BufferMove(proxyId);
    return proxyId;
}

void ktBroadPhase::DestroyProxy(int proxyId)
{
    // The id must leave the buffer before the tree drops it, or the next update would query a dead
    // proxy.
    UnBufferMove(proxyId);
    --m_proxyCount;
    m_tree.DestroyProxy(proxyId);
}

void ktBroadPhase::MoveProxy(int proxyId, const ktAABB& aabb, const ktVec2& displacement)
{
    bool buffer = m_tree.MoveProxy(proxyId, aabb, displacement);
    if (buffer)
    {
        BufferMove(proxyId);
    }
}

void ktBroadPhase::TouchProxy(int proxyId)
{
    BufferMove(proxyId);
}

bool ktBroadPhase::TestOverlap(int proxyIdA, int proxyIdB) const
{
    return ktTestOverlap(m_tree.GetFatAABB(proxyIdA), m_tree.GetFatAABB(proxyIdB));
}

// Does not look for an earlier entry, so an id can be buffered twice; ReportPairs drops the
// resulting duplicate pairs.
void ktBroadPhase::BufferMove(int proxyId)
{
    if (m_moveCount == m_moveCapacity)
    {
        m_moveBuffer = Grow(m_moveBuffer, m_moveCount, &m_moveCapacity);
    }

    m_moveBuffer[m_moveCount] = proxyId;
    ++m_moveCount;
}

void ktBroadPhase::UnBufferMove(int proxyId)
{
    // Holes keep the buffer's order; UpdatePairs skips them.
    for (int i = 0; i < m_moveCount; ++i)
    {
        // No early exit, because the same id may occur more than once.
        if (m_moveBuffer[i] == proxyId)
        {
            m_moveBuffer[i] = e_nullProxy;
        }
    }
}

// If 3 and 7 are both buffered, the query of 7 skips 3 and the query of 3 records (3, 7). If only
// 7 is buffered, its own query records the pair.
bool ktBroadPhase::QueryCallback(int proxyId)
{
    // The leaf query never reports the queried proxy itself.
    if (FoundByOther(m_queryProxyId, proxyId))
    {
        return true;
    }

    if (m_pairCount == m_pairCapacity)
    {
        GrowPairBuffer();
    }

    m_pairBuffer[m_pairCount].proxyIdA = proxyId < m_queryProxyId ? proxyId : m_queryProxyId;
    m_pairBuffer[m_pairCount].proxyIdB = proxyId < m_queryProxyId ? m_queryProxyId : proxyId;
    ++m_pairCount;

    return true;
}

void ktBroadPhase::GrowPairBuffer()
{
    m_pairBuffer = Grow(m_pairBuffer, m_pairCount, &m_pairCapacity);
}

void ktBroadPhase::ReserveMoved(int limit)
{
    if (limit > m_movedCapacity)
    {
        // Twice the need, so that proxies created one by one do not regrow it every time.
        ktFree(m_moved);
        // Ids 0, 1 and 2 created in turn give capacity 2, then no change, then 6.
        m_movedCapacity = 2 * limit;
        m_moved = static_cast<bool*>(ktAlloc(m_movedCapacity));
        // Old marks are discarded rather than copied, so this may run only while none are set;
        // MarkMoved reserves before it marks.
        memset(m_moved, 0, m_movedCapacity);
    }
}

void ktBroadPhase::MarkMoved(bool moved)
{
    if (moved)
    {
        // Creation made room for its ids; a tree written in place (a snapshot) may not have.
        int limit = 0;
        for (int i = 0; i < m_moveCount; ++i)
        {
            // A hole is -1 and so adds 0 to the limit.
            limit = std::max(limit, m_moveBuffer[i] + 1);
        }
        ReserveMoved(limit);
    }
    // Clearing walks the same entries as setting, so the move buffer must stay unchanged between
    // the two calls.
    for (int i = 0; i < m_moveCount; ++i)
    {
        if (m_moveBuffer[i] != e_nullProxy)
        {
            m_moved[m_moveBuffer[i]] = moved;
        }
    }
}

// ------------------------------------------------------------------------------ parallel search

bool ktBroadPhase::PairCollector::QueryCallback(int proxyId)
{
    if (owner->FoundByOther(queryProxyId, proxyId))
    {
        return true;
    }
    if (count == capacity)
    {
        pairs = Grow(pairs, count, &capacity);
    }
    pairs[count].proxyIdA = proxyId < queryProxyId ? proxyId : queryProxyId;
    pairs[count].proxyIdB = proxyId < queryProxyId ? queryProxyId : proxyId;
    ++count;
    return true;
}

// Appends without resetting the count, so one collector can take several ranges. Shared state is
// only read here; writes go to the collector.
void ktBroadPhase::CollectPairs(PairCollector* collector, int begin, int end) const
{
    for (int i = begin; i < end; ++i)
    {
        collector->queryProxyId = m_moveBuffer[i];
        if (collector->queryProxyId == e_nullProxy)
        {
            continue;
        }
        m_tree.QueryLeaf(collector, collector->queryProxyId);
    }
}

void ktBroadPhase::ReserveCollectors(int count, int pairCapacity)
{
    if (count > m_collectorCount)
    {
        PairCollector* grown =
            static_cast<PairCollector*>(ktAlloc(count * static_cast<int>(sizeof(PairCollector))));
        if (m_collectorCount > 0)
        {
            // The pair arrays change hands with the copied pointers, so only the old outer array
            // is freed below.
            memcpy(grown, m_collectors, m_collectorCount * sizeof(PairCollector));
        }
        for (int i = m_collectorCount; i < count; ++i)
        {
            // Zero capacity makes the loop below allocate the first pair array.
            grown[i].capacity = 0;
            grown[i].count = 0;
            grown[i].queryProxyId = e_nullProxy;
            grown[i].owner = this;
            grown[i].pairs = nullptr;
        }
        ktFree(m_collectors);
        m_collectors = grown;
        m_collectorCount = count;
    }
    for (int i = 0; i < count; ++i)
    {
        PairCollector& collector = m_collectors[i];
        // Replacing the array loses its pairs, so this must precede the search. A collector that
        // has already grown past pairCapacity keeps its larger array.
        if (collector.capacity < pairCapacity)
        {
            ktFree(collector.pairs);
            collector.capacity = pairCapacity;
            collector.pairs =
                static_cast<ktPair*>(ktAlloc(pairCapacity * static_cast<int>(sizeof(ktPair))));
        }
    }
}
