/*
 * Provides a massless line segment that rays can hit from either side but that contains no point.
 * Ray casts test the bare segment, while the bounding box is widened by the radius. The queries
 * read only the two end points; ghost vertices are just stored and cloned. The constructor assigns
 * no end points, so they must be set before any query.
 */
#include "ktEdgeShape.h"

#include "../../foundation/ktBlockAllocator.h"

#include <new>

ktEdgeShape::ktEdgeShape()
{
    m_type = e_edge;
    m_radius = kt_polygonRadius;
    m_vertex0.SetZero();
    m_vertex3.SetZero();
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

void ktEdgeShape::Set(const ktVec2& v1, const ktVec2& v2)
{
    m_vertex1 = v1;
    m_vertex2 = v2;
    m_hasVertex0 = false;
    m_hasVertex3 = false;
}

ktShape* ktEdgeShape::Clone(ktBlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(ktEdgeShape));
    return new (mem) ktEdgeShape(*this);
}

int ktEdgeShape::GetChildCount() const
{
    return 1;
}

bool ktEdgeShape::TestPoint(const ktTransform& /*xf*/, const ktVec2& /*p*/) const
{
    return false;
}

// Intersects the ray with the edge's line in the edge's frame, then checks that the crossing lies
// between the end points.
bool ktEdgeShape::RayCast(ktRayCastOutput* output, const ktRayCastInput& input,
                          const ktTransform& xf, int /*childIndex*/) const
{
    ktVec2 p1 = ktMulT(xf.q, input.p1 - xf.p);
    ktVec2 p2 = ktMulT(xf.q, input.p2 - xf.p);
    ktVec2 d = p2 - p1;

    ktVec2 e = m_vertex2 - m_vertex1;
    ktVec2 normal(e.y, -e.x);
    normal.Normalize();

    // Line: dot(normal, x - v1) = 0; ray: x = p1 + t d.
    float numerator = ktDot(normal, m_vertex1 - p1);
    float denominator = ktDot(normal, d);
    // A ray parallel to the line, even one lying along it, counts as a miss; this also guards the
    // division.
    if (denominator == 0.0f)
    {
        return false;
    }

    float t = numerator / denominator;
    if (t < 0.0f || input.maxFraction < t)
    {
        return false;
    }

    ktVec2 q = p1 + t * d;
    float rr = ktDot(e, e);
    if (rr == 0.0f)
    {
        return false;
    }

    // Fraction along the edge; both end points count as hits.
    float s = ktDot(q - m_vertex1, e) / rr;
    if (s < 0.0f || 1.0f < s)
    {
        return false;
    }

    output->fraction = t;
    // A positive numerator puts the start behind the normal, so it is flipped. Edge (0,0)-(2,0)
    // has normal (0,-1); a ray from (1,1) to (1,-1) gives numerator 1, t = 0.5 and reported normal
    // (0,1).
    output->normal = numerator > 0.0f ? -ktMul(xf.q, normal) : ktMul(xf.q, normal);
    return true;
}

void ktEdgeShape::ComputeAABB(ktAABB* aabb, const ktTransform& xf, int /*childIndex*/) const
{
    ktVec2 v1 = ktMul(xf, m_vertex1);
    ktVec2 v2 = ktMul(xf, m_vertex2);
    ktVec2 r(m_radius, m_radius);
    aabb->lowerBound = ktMin(v1, v2) - r;
    aabb->upperBound = ktMax(v1, v2) + r;
}

void ktEdgeShape::ComputeMass(ktMassData* massData, float /*density*/) const
{
    massData->mass = 0.0f;
    massData->center = 0.5f * (m_vertex1 + m_vertex2);
    massData->I = 0.0f;
}
