#include "ktChainShape.h"

#include "../../foundation/ktBlockAllocator.h"
#include "ktEdgeShape.h"

#include <new>

ktChainShape::ktChainShape()
{
    m_type = e_chain;
    m_radius = kt_polygonRadius;
    m_vertices = nullptr;
    m_count = 0;
    m_prevVertex.SetZero();
    m_nextVertex.SetZero();
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

ktChainShape::~ktChainShape()
{
    ktFree(m_vertices);
    m_vertices = nullptr;
    m_count = 0;
}

namespace
{

/// Vertices within kt_linearSlop of each other make a segment too short to have a direction: its
/// normal is zero, and a shape at that vertex touches three children.
bool ktTooClose(const ktVec2& a, const ktVec2& b)
{
    return ktDistanceSquared(a, b) <= kt_linearSlop * kt_linearSlop;
}

/// (Read by the debug contract only.) Whether every two consecutive points are farther apart than
/// kt_linearSlop; for a loop also the last and the first.
[[maybe_unused]] bool ktConsecutiveApart(const ktVec2* vertices, int count, bool loop)
{
    for (int i = 1; i < count; ++i)
    {
        if (ktTooClose(vertices[i - 1], vertices[i]))
        {
            return false;
        }
    }
    return !loop || !ktTooClose(vertices[count - 1], vertices[0]);
}

} // namespace

int ktChainShape::CopyVertices(const ktVec2* vertices, int count, int capacity)
{
    // A point too close to the one kept before it is dropped, so that no child has no length
    // (the contract asks for none; release builds, which do not check it, still get none).
    m_vertices = static_cast<ktVec2*>(ktAlloc(capacity * static_cast<int>(sizeof(ktVec2))));
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        if (kept == 0 || !ktTooClose(m_vertices[kept - 1], vertices[i]))
        {
            m_vertices[kept] = vertices[i];
            ++kept;
        }
    }
    return kept;
}

void ktChainShape::CreateLoop(const ktVec2* vertices, int count)
{
    ktAssert(m_vertices == nullptr, "a chain is created once");
    ktAssert(count >= 3, "a loop has at least three vertices");
    ktAssert(ktConsecutiveApart(vertices, count, true),
             "consecutive chain vertices are farther apart than kt_linearSlop");
    int kept = CopyVertices(vertices, count, count + 1);
    // The points closing the loop onto the first one are dropped as well.
    while (kept > 1 && ktTooClose(m_vertices[kept - 1], m_vertices[0]))
    {
        --kept;
    }
    if (kept < 2)
    {
        // All the points in one place: no segment at all.
        m_count = kept;
        return;
    }
    m_count = kept + 1;
    m_vertices[kept] = m_vertices[0];
    m_prevVertex = m_vertices[m_count - 2];
    m_nextVertex = m_vertices[1];
    m_hasPrevVertex = true;
    m_hasNextVertex = true;
}

void ktChainShape::CreateChain(const ktVec2* vertices, int count)
{
    ktAssert(m_vertices == nullptr, "a chain is created once");
    ktAssert(count >= 2, "a chain has at least two vertices");
    ktAssert(ktConsecutiveApart(vertices, count, false),
             "consecutive chain vertices are farther apart than kt_linearSlop");
    m_count = CopyVertices(vertices, count, count);
    m_hasPrevVertex = false;
    m_hasNextVertex = false;
}

void ktChainShape::SetPrevVertex(const ktVec2& prevVertex)
{
    m_prevVertex = prevVertex;
    m_hasPrevVertex = true;
}

void ktChainShape::SetNextVertex(const ktVec2& nextVertex)
{
    m_nextVertex = nextVertex;
    m_hasNextVertex = true;
}

ktShape* ktChainShape::Clone(ktBlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(ktChainShape));
    ktChainShape* clone = new (mem) ktChainShape;
    clone->CreateChain(m_vertices, m_count);
    clone->m_radius = m_radius;
    clone->m_prevVertex = m_prevVertex;
    clone->m_nextVertex = m_nextVertex;
    clone->m_hasPrevVertex = m_hasPrevVertex;
    clone->m_hasNextVertex = m_hasNextVertex;
    return clone;
}

int ktChainShape::GetChildCount() const
{
    return m_count - 1;
}

void ktChainShape::GetChildEdge(ktEdgeShape* edge, int index) const
{
    edge->m_type = e_edge;
    edge->m_radius = m_radius;

    edge->m_vertex1 = m_vertices[index];
    edge->m_vertex2 = m_vertices[index + 1];

    if (index > 0)
    {
        edge->m_vertex0 = m_vertices[index - 1];
        edge->m_hasVertex0 = true;
    }
    else
    {
        edge->m_vertex0 = m_prevVertex;
        edge->m_hasVertex0 = m_hasPrevVertex;
    }

    if (index < m_count - 2)
    {
        edge->m_vertex3 = m_vertices[index + 2];
        edge->m_hasVertex3 = true;
    }
    else
    {
        edge->m_vertex3 = m_nextVertex;
        edge->m_hasVertex3 = m_hasNextVertex;
    }
}

bool ktChainShape::TestPoint(const ktTransform& /*xf*/, const ktVec2& /*p*/) const
{
    return false;
}

bool ktChainShape::RayCast(ktRayCastOutput* output, const ktRayCastInput& input,
                           const ktTransform& xf, int childIndex) const
{
    int i1 = childIndex;
    int i2 = childIndex + 1 < m_count ? childIndex + 1 : 0;

    ktEdgeShape edge;
    edge.m_vertex1 = m_vertices[i1];
    edge.m_vertex2 = m_vertices[i2];
    return edge.RayCast(output, input, xf, 0);
}

void ktChainShape::ComputeAABB(ktAABB* aabb, const ktTransform& xf, int childIndex) const
{
    int i1 = childIndex;
    int i2 = childIndex + 1 < m_count ? childIndex + 1 : 0;

    ktVec2 v1 = ktMul(xf, m_vertices[i1]);
    ktVec2 v2 = ktMul(xf, m_vertices[i2]);
    aabb->lowerBound = ktMin(v1, v2);
    aabb->upperBound = ktMax(v1, v2);
}

void ktChainShape::ComputeMass(ktMassData* massData, float /*density*/) const
{
    massData->mass = 0.0f;
    massData->center.SetZero();
    massData->I = 0.0f;
}
