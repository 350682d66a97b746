// GJK distance.
//
// Sections: counters - distance proxy - simplex (cache, solvers, witness points) - ktDistance -
// shape overlap.
//
// The simplex lives in the Minkowski difference B - A: each vertex w = wB - wA pairs a support
// point of A with one of B, so the closest point of the simplex to the origin gives the closest
// points of the two shapes through its barycentric weights.
#include "ktDistance.h"

#include "shapes/ktChainShape.h"
#include "shapes/ktCircleShape.h"
#include "shapes/ktEdgeShape.h"
#include "shapes/ktPolygonShape.h"

// ---------------------------------------------------------------------------------------- counters

thread_local int kt_gjkCalls = 0;
thread_local int kt_gjkIters = 0;
thread_local int kt_gjkMaxIters = 0;

// ---------------------------------------------------------------------------------- distance proxy

ktDistanceProxy& ktDistanceProxy::operator=(const ktDistanceProxy& other)
{
    m_buffer[0] = other.m_buffer[0];
    m_buffer[1] = other.m_buffer[1];
    m_vertices = other.m_vertices == other.m_buffer ? m_buffer : other.m_vertices;
    m_count = other.m_count;
    m_radius = other.m_radius;
    return *this;
}

void ktDistanceProxy::Set(const ktShape* shape, int index)
{
    switch (shape->GetType())
    {
    case ktShape::e_circle:
    {
        const ktCircleShape* circle = static_cast<const ktCircleShape*>(shape);
        m_vertices = &circle->m_p;
        m_count = 1;
        m_radius = circle->m_radius;
    }
    break;

    case ktShape::e_polygon:
    {
        const ktPolygonShape* polygon = static_cast<const ktPolygonShape*>(shape);
        m_vertices = polygon->m_vertices;
        m_count = polygon->m_count;
        m_radius = polygon->m_radius;
    }
    break;

    case ktShape::e_chain:
    {
        const ktChainShape* chain = static_cast<const ktChainShape*>(shape);
        m_buffer[0] = chain->m_vertices[index];
        m_buffer[1] =
            index + 1 < chain->m_count ? chain->m_vertices[index + 1] : chain->m_vertices[0];
        m_vertices = m_buffer;
        m_count = 2;
        m_radius = chain->m_radius;
    }
    break;

    case ktShape::e_edge:
    {
        // The two end points are copied rather than addressed as an array inside the edge record.
        const ktEdgeShape* edge = static_cast<const ktEdgeShape*>(shape);
        m_buffer[0] = edge->m_vertex1;
        m_buffer[1] = edge->m_vertex2;
        m_vertices = m_buffer;
        m_count = 2;
        m_radius = edge->m_radius;
    }
    break;

    default:
        break;
    }
}

int ktDistanceProxy::GetSupport(const ktVec2& d) const
{
    int bestIndex = 0;
    float bestValue = ktDot(m_vertices[0], d);
    for (int i = 1; i < m_count; ++i)
    {
        float value = ktDot(m_vertices[i], d);
        if (value > bestValue)
        {
            bestIndex = i;
            bestValue = value;
        }
    }
    return bestIndex;
}

// ----------------------------------------------------------------------------------------- simplex

namespace
{

struct ktSimplexVertex
{
    ktVec2 wA; ///< support point of A, world
    ktVec2 wB; ///< support point of B, world
    ktVec2 w;  ///< wB - wA
    float a;   ///< barycentric weight
    int indexA;
    int indexB;
};

struct ktSimplex
{
    ktSimplexVertex* Vertices() { return &m_v1; }

    void SetVertex(ktSimplexVertex* v, int indexA, int indexB, const ktDistanceProxy& proxyA,
                   const ktTransform& xfA, const ktDistanceProxy& proxyB, const ktTransform& xfB)
    {
        v->indexA = indexA;
        v->indexB = indexB;
        v->wA = ktMul(xfA, proxyA.GetVertex(indexA));
        v->wB = ktMul(xfB, proxyB.GetVertex(indexB));
        v->w = v->wB - v->wA;
    }

    void ReadCache(const ktSimplexCache* cache, const ktDistanceProxy& proxyA,
                   const ktTransform& xfA, const ktDistanceProxy& proxyB, const ktTransform& xfB)
    {
        m_count = cache->count;
        ktSimplexVertex* vertices = Vertices();
        for (int i = 0; i < m_count; ++i)
        {
            SetVertex(vertices + i, cache->indexA[i], cache->indexB[i], proxyA, xfA, proxyB, xfB);
            vertices[i].a = 0.0f;
        }

        // A simplex that has grown or shrunk by more than a factor of two no longer describes the
        // closest features; start over.
        if (m_count > 1)
        {
            float metric1 = cache->metric;
            float metric2 = GetMetric();
            if (metric2 < 0.5f * metric1 || 2.0f * metric1 < metric2 || metric2 < kt_epsilon)
            {
                m_count = 0;
            }
        }

        if (m_count == 0)
        {
            SetVertex(&m_v1, 0, 0, proxyA, xfA, proxyB, xfB);
            m_v1.a = 1.0f;
            m_count = 1;
        }
    }

    void WriteCache(ktSimplexCache* cache) const
    {
        cache->metric = GetMetric();
        cache->count = static_cast<uint16_t>(m_count);
        const ktSimplexVertex* vertices = &m_v1;
        for (int i = 0; i < m_count; ++i)
        {
            cache->indexA[i] = static_cast<uint8_t>(vertices[i].indexA);
            cache->indexB[i] = static_cast<uint8_t>(vertices[i].indexB);
        }
    }

    /// Direction from the simplex towards the origin (not normalised).
    ktVec2 GetSearchDirection() const
    {
        if (m_count == 1)
        {
            return -m_v1.w;
        }

        ktVec2 e12 = m_v2.w - m_v1.w;
        float sgn = ktCross(e12, -m_v1.w);
        if (sgn > 0.0f)
        {
            // The origin is left of e12.
            return ktCross(1.0f, e12);
        }
        return ktCross(e12, 1.0f);
    }

    void GetWitnessPoints(ktVec2* pA, ktVec2* pB) const
    {
        switch (m_count)
        {
        case 1:
            *pA = m_v1.wA;
            *pB = m_v1.wB;
            break;

        case 2:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA;
            *pB = m_v1.a * m_v1.wB + m_v2.a * m_v2.wB;
            break;

        case 3:
            *pA = m_v1.a * m_v1.wA + m_v2.a * m_v2.wA + m_v3.a * m_v3.wA;
            *pB = *pA;
            break;

        default:
            break;
        }
    }

    float GetMetric() const
    {
        switch (m_count)
        {
        case 2:
            return (m_v2.w - m_v1.w).Length();
        case 3:
            return ktCross(m_v2.w - m_v1.w, m_v3.w - m_v1.w);
        default:
            return 0.0f;
        }
    }

    void Solve2();
    void Solve3();

    ktSimplexVertex m_v1, m_v2, m_v3;
    int m_count;
};

// Closest point of the segment w1-w2 to the origin, by its barycentric coordinates. The regions
// are the two end points and the segment's interior.
void ktSimplex::Solve2()
{
    ktVec2 w1 = m_v1.w;
    ktVec2 w2 = m_v2.w;
    ktVec2 e12 = w2 - w1;

    float d12_2 = -ktDot(w1, e12);
    if (d12_2 <= 0.0f)
    {
        m_v1.a = 1.0f;
        m_count = 1;
        return;
    }

    float d12_1 = ktDot(w2, e12);
    if (d12_1 <= 0.0f)
    {
        m_v2.a = 1.0f;
        m_count = 1;
        m_v1 = m_v2;
        return;
    }

    float inv_d12 = 1.0f / (d12_1 + d12_2);
    m_v1.a = d12_1 * inv_d12;
    m_v2.a = d12_2 * inv_d12;
    m_count = 2;
}

// Closest point of the triangle w1-w2-w3 to the origin. The Voronoi regions are tested vertex,
// edge, interior in a fixed order; the first that holds decides and the simplex shrinks to it.
// The edges 13 and 23 and the interior divide by the sum of their weights, while edge 12 multiplies
// by its inverse as the segment does: the last bits are those of the documented coordinates.
void ktSimplex::Solve3()
{
    ktVec2 w1 = m_v1.w;
    ktVec2 w2 = m_v2.w;
    ktVec2 w3 = m_v3.w;

    ktVec2 e12 = w2 - w1;
    float d12_1 = ktDot(w2, e12);
    float d12_2 = -ktDot(w1, e12);

    ktVec2 e13 = w3 - w1;
    float d13_1 = ktDot(w3, e13);
    float d13_2 = -ktDot(w1, e13);

    ktVec2 e23 = w3 - w2;
    float d23_1 = ktDot(w3, e23);
    float d23_2 = -ktDot(w2, e23);

    float n123 = ktCross(e12, e13);
    float d123_1 = n123 * ktCross(w2, w3);
    float d123_2 = n123 * ktCross(w3, w1);
    float d123_3 = n123 * ktCross(w1, w2);

    if (d12_2 <= 0.0f && d13_2 <= 0.0f)
    {
        m_v1.a = 1.0f;
        m_count = 1;
        return;
    }

    if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
    {
        float inv_d12 = 1.0f / (d12_1 + d12_2);
        m_v1.a = d12_1 * inv_d12;
        m_v2.a = d12_2 * inv_d12;
        m_count = 2;
        return;
    }

    if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
    {
        float sum = d13_1 + d13_2;
        m_v1.a = d13_1 / sum;
        m_v3.a = d13_2 / sum;
        m_count = 2;
        m_v2 = m_v3;
        return;
    }

    if (d12_1 <= 0.0f && d23_2 <= 0.0f)
    {
        m_v2.a = 1.0f;
        m_count = 1;
        m_v1 = m_v2;
        return;
    }

    if (d13_1 <= 0.0f && d23_1 <= 0.0f)
    {
        m_v3.a = 1.0f;
        m_count = 1;
        m_v1 = m_v3;
        return;
    }

    if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
    {
        float sum = d23_1 + d23_2;
        m_v2.a = d23_1 / sum;
        m_v3.a = d23_2 / sum;
        m_count = 2;
        m_v1 = m_v3;
        return;
    }

    // The origin is inside the triangle.
    float sum = d123_1 + d123_2 + d123_3;
    m_v1.a = d123_1 / sum;
    m_v2.a = d123_2 / sum;
    m_v3.a = d123_3 / sum;
    m_count = 3;
}

} // namespace

// -------------------------------------------------------------------------------------- ktDistance

void ktDistance(ktDistanceOutput* output, ktSimplexCache* cache, const ktDistanceInput* input)
{
    ktCountUp(kt_gjkCalls, 1);

    const ktDistanceProxy* proxyA = &input->proxyA;
    const ktDistanceProxy* proxyB = &input->proxyB;
    ktTransform transformA = input->transformA;
    ktTransform transformB = input->transformB;

    ktSimplex simplex;
    simplex.ReadCache(cache, *proxyA, transformA, *proxyB, transformB);

    ktSimplexVertex* vertices = simplex.Vertices();
    const int maxIters = 20;

    // The vertex pairs of the previous simplex, to detect a support point that repeats.
    int saveA[3], saveB[3];
    int saveCount = 0;

    int iter = 0;
    while (iter < maxIters)
    {
        saveCount = simplex.m_count;
        for (int i = 0; i < saveCount; ++i)
        {
            saveA[i] = vertices[i].indexA;
            saveB[i] = vertices[i].indexB;
        }

        switch (simplex.m_count)
        {
        case 2:
            simplex.Solve2();
            break;
        case 3:
            simplex.Solve3();
            break;
        default:
            break;
        }

        // The origin is enclosed: the shapes overlap.
        if (simplex.m_count == 3)
        {
            break;
        }

        ktVec2 d = simplex.GetSearchDirection();

        // The origin lies on the simplex within precision; a support search along d would be
        // meaningless.
        if (d.LengthSquared() < kt_epsilon * kt_epsilon)
        {
            break;
        }

        ktSimplexVertex* vertex = vertices + simplex.m_count;
        int indexA = proxyA->GetSupport(ktMulT(transformA.q, -d));
        int indexB = proxyB->GetSupport(ktMulT(transformB.q, d));
        simplex.SetVertex(vertex, indexA, indexB, *proxyA, transformA, *proxyB, transformB);

        ++iter;

        // No new support point: the simplex cannot get closer to the origin.
        bool duplicate = false;
        for (int i = 0; i < saveCount; ++i)
        {
            if (vertex->indexA == saveA[i] && vertex->indexB == saveB[i])
            {
                duplicate = true;
                break;
            }
        }
        if (duplicate)
        {
            break;
        }

        ++simplex.m_count;
    }

    ktCountUp(kt_gjkIters, iter);
    kt_gjkMaxIters = iter > kt_gjkMaxIters ? iter : kt_gjkMaxIters;

    simplex.GetWitnessPoints(&output->pointA, &output->pointB);
    output->distance = (output->pointB - output->pointA).Length();
    output->iterations = iter;

    simplex.WriteCache(cache);

    if (input->useRadii)
    {
        float rA = proxyA->m_radius;
        float rB = proxyB->m_radius;

        if (output->distance > rA + rB && output->distance > kt_epsilon)
        {
            // The shapes are apart: move the witness points onto the rounded surfaces.
            output->distance -= rA + rB;
            ktVec2 normal = output->pointB - output->pointA;
            normal.Normalize();
            output->pointA += rA * normal;
            output->pointB -= rB * normal;
        }
        else
        {
            // The rounded shapes overlap: report their meeting point.
            ktVec2 p = 0.5f * (output->pointA + output->pointB);
            output->pointA = p;
            output->pointB = p;
            output->distance = 0.0f;
        }
    }
}

// ----------------------------------------------------------------------------------- shape overlap

bool ktTestOverlap(const ktShape* shapeA, int indexA, const ktShape* shapeB, int indexB,
                   const ktTransform& xfA, const ktTransform& xfB)
{
    ktDistanceInput input;
    input.proxyA.Set(shapeA, indexA);
    input.proxyB.Set(shapeB, indexB);
    input.transformA = xfA;
    input.transformB = xfB;
    input.useRadii = true;

    ktSimplexCache cache;
    cache.count = 0;

    ktDistanceOutput output;
    ktDistance(&output, &cache, &input);

    return output.distance < 10.0f * kt_epsilon;
}
