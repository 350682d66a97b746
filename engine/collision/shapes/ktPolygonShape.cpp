// Convex polygon: construction (boxes, gift-wrapping hull), validation, mass, boxes, point test and
// ray cast.
#include "ktPolygonShape.h"

#include "../../foundation/ktBlockAllocator.h"

#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

const float kt_inv3 = 1.0f / 3.0f;

/// Area centroid as a sum of the signed triangles (origin, v_k, v_k+1); the area is written too.
ktVec2 ktComputeCentroid(const ktVec2* vs, int count, float* area)
{
    ktVec2 c(0.0f, 0.0f);
    *area = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const ktVec2& p2 = vs[i];
        const ktVec2& p3 = i + 1 < count ? vs[i + 1] : vs[0];
        float triangleArea = 0.5f * ktCross(p2, p3);
        *area += triangleArea;
        c += triangleArea * kt_inv3 * (p2 + p3);
    }
    c *= 1.0f / *area;
    return c;
}

} // namespace

ktPolygonShape::ktPolygonShape()
{
    m_type = e_polygon;
    m_radius = kt_polygonRadius;
    m_count = 0;
    m_centroid.SetZero();
}

ktShape* ktPolygonShape::Clone(ktBlockAllocator* allocator) const
{
    void* mem = allocator->Allocate(sizeof(ktPolygonShape));
    return new (mem) ktPolygonShape(*this);
}

void ktPolygonShape::SetAsBox(float hx, float hy)
{
    m_count = 4;
    m_vertices[0].Set(-hx, -hy);
    m_vertices[1].Set(hx, -hy);
    m_vertices[2].Set(hx, hy);
    m_vertices[3].Set(-hx, hy);
    m_normals[0].Set(0.0f, -1.0f);
    m_normals[1].Set(1.0f, 0.0f);
    m_normals[2].Set(0.0f, 1.0f);
    m_normals[3].Set(-1.0f, 0.0f);
    m_centroid.SetZero();
}

void ktPolygonShape::SetAsBox(float hx, float hy, const ktVec2& center, float angle)
{
    SetAsBox(hx, hy);
    m_centroid = center;

    ktTransform xf;
    xf.p = center;
    xf.q.Set(angle);
    for (int i = 0; i < m_count; ++i)
    {
        m_vertices[i] = ktMul(xf, m_vertices[i]);
        m_normals[i] = ktMul(xf.q, m_normals[i]);
    }
}

void ktPolygonShape::Set(const ktVec2* points, int count)
{
    if (count < 3)
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    int n = count < kt_maxPolygonVertices ? count : kt_maxPolygonVertices;
    ktVec2 ps[kt_maxPolygonVertices];
    for (int i = 0; i < n; ++i)
    {
        ps[i] = points[i];
    }

    // The right-most point (lowest y among equals) is certainly on the hull.
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; ++i)
    {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y))
        {
            i0 = i;
            x0 = x;
        }
    }

    // Gift wrapping: from each hull point take the candidate that leaves every other point on or
    // to its left; of collinear candidates the farthest, so that points inside an edge drop out.
    int hull[kt_maxPolygonVertices];
    int m = 0;
    int ih = i0;
    for (;;)
    {
        hull[m] = ih;
        ++m;

        int ie = 0;
        for (int j = 1; j < n; ++j)
        {
            if (ie == ih)
            {
                ie = j;
                continue;
            }

            // The orientation is decided in double precision, where the products of the point
            // differences do not round away: in single precision points collinear up to rounding
            // (a point on an edge of a scaled polygon) can be judged to the left from one hull
            // point and to the right from the next, and the wrap then closes on two points.
            double rx = static_cast<double>(ps[ie].x) - ps[ih].x;
            double ry = static_cast<double>(ps[ie].y) - ps[ih].y;
            double vx = static_cast<double>(ps[j].x) - ps[ih].x;
            double vy = static_cast<double>(ps[j].y) - ps[ih].y;
            double c = rx * vy - ry * vx;
            if (c < 0.0)
            {
                ie = j;
            }
            if (c == 0.0 && vx * vx + vy * vy > rx * rx + ry * ry)
            {
                ie = j;
            }
        }

        ih = ie;
        // A hull of n points is complete after n steps; inconsistent rounding of nearly
        // collinear points must not run past the index array.
        if (ie == i0 || m == n)
        {
            break;
        }
    }

    ktAssert(m >= 3, "a polygon has at least three hull vertices (its points are not collinear)");
    ktVec2 vertices[kt_maxPolygonVertices];
    for (int i = 0; i < m; ++i)
    {
        vertices[i] = ps[hull[i]];
    }
    float area;
    ktVec2 centroid = ktComputeCentroid(vertices, m, &area);

    // Collinear or coincident points leave fewer than three hull vertices; a sliver whose area
    // rounds to nothing leaves a centroid divided by zero. Either would poison the body's mass,
    // so such input gets the shape that fewer than three points get.
    if (m < 3 || !(area > 0.0f) || !std::isfinite(centroid.x) || !std::isfinite(centroid.y))
    {
        SetAsBox(1.0f, 1.0f);
        return;
    }

    m_count = m;
    for (int i = 0; i < m; ++i)
    {
        m_vertices[i] = vertices[i];
        int i2 = i + 1 < m ? i + 1 : 0;
        ktVec2 edge = vertices[i2] - vertices[i];
        m_normals[i] = ktCross(edge, 1.0f);
        m_normals[i].Normalize();
    }
    m_centroid = centroid;
}

bool ktPolygonShape::Validate() const
{
    for (int i = 0; i < m_count; ++i)
    {
        int i2 = i + 1 < m_count ? i + 1 : 0;
        ktVec2 p = m_vertices[i];
        ktVec2 e = m_vertices[i2] - p;
        for (int j = 0; j < m_count; ++j)
        {
            if (j == i || j == i2)
            {
                continue;
            }
            if (ktCross(e, m_vertices[j] - p) < 0.0f)
            {
                return false;
            }
        }
    }
    return true;
}

int ktPolygonShape::GetChildCount() const
{
    return 1;
}

bool ktPolygonShape::TestPoint(const ktTransform& xf, const ktVec2& p) const
{
    ktVec2 pLocal = ktMulT(xf.q, p - xf.p);
    for (int i = 0; i < m_count; ++i)
    {
        if (ktDot(m_normals[i], pLocal - m_vertices[i]) > 0.0f)
        {
            return false;
        }
    }
    return true;
}

// Clips the ray's parameter interval [lower, upper] against each edge's half-plane; the entering
// edge that raised lower last is the one hit.
bool ktPolygonShape::RayCast(ktRayCastOutput* output, const ktRayCastInput& input,
                             const ktTransform& xf, int /*childIndex*/) const
{
    ktVec2 p1 = ktMulT(xf.q, input.p1 - xf.p);
    ktVec2 p2 = ktMulT(xf.q, input.p2 - xf.p);
    ktVec2 d = p2 - p1;

    float lower = 0.0f;
    float upper = input.maxFraction;
    int index = -1;

    for (int i = 0; i < m_count; ++i)
    {
        // Half-plane i: dot(normal, x - v_i) <= 0, with x = p1 + t d.
        float numerator = ktDot(m_normals[i], m_vertices[i] - p1);
        float denominator = ktDot(m_normals[i], d);

        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
            {
                return false;
            }
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            // Entering this half-plane later than any before.
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            // Leaving this half-plane earlier than any before.
            upper = numerator / denominator;
        }

        if (upper < lower)
        {
            return false;
        }
    }

    // Never entering includes starting inside.
    if (index < 0)
    {
        return false;
    }

    output->fraction = lower;
    output->normal = ktMul(xf.q, m_normals[index]);
    return true;
}

void ktPolygonShape::ComputeAABB(ktAABB* aabb, const ktTransform& xf, int /*childIndex*/) const
{
    ktVec2 lower = ktMul(xf, m_vertices[0]);
    ktVec2 upper = lower;
    for (int i = 1; i < m_count; ++i)
    {
        ktVec2 v = ktMul(xf, m_vertices[i]);
        lower = ktMin(lower, v);
        upper = ktMax(upper, v);
    }

    ktVec2 r(m_radius, m_radius);
    aabb->lowerBound = lower - r;
    aabb->upperBound = upper + r;
}

void ktPolygonShape::ComputeSweptAABB(ktAABB* aabb, const ktTransform& xf1, const ktTransform& xf2,
                                      int childIndex) const
{
#if defined(__SSE2__)
    // Lanes (x1, y1, x2, y2): the vertex at both poses. Each lane performs ComputeAABB's
    // operations on its coordinate in their order: x = (c v.x - s v.y) + p.x and
    // y = (s v.x + c v.y) + p.y, the first products in `a`, the second in `b`. minps and maxps
    // choose as ktMin and ktMax do (a < b ? a : b, a > b ? a : b), so the running bounds, then the
    // skin and the union of the two poses, as Combine takes it, are those of the scalar code.
    (void)childIndex;
    const __m128 cosSin = _mm_setr_ps(xf1.q.c, xf1.q.s, xf2.q.c, xf2.q.s);
    const __m128 sinCos = _mm_setr_ps(xf1.q.s, xf1.q.c, xf2.q.s, xf2.q.c);
    const __m128 p = _mm_setr_ps(xf1.p.x, xf1.p.y, xf2.p.x, xf2.p.y);
    const __m128 xLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
    auto place = [&](const ktVec2& v)
    {
        const __m128 a = _mm_mul_ps(cosSin, _mm_set1_ps(v.x));
        const __m128 b = _mm_mul_ps(sinCos, _mm_set1_ps(v.y));
        const __m128 rotated = _mm_or_ps(_mm_and_ps(xLanes, _mm_sub_ps(a, b)),
                                         _mm_andnot_ps(xLanes, _mm_add_ps(a, b)));
        return _mm_add_ps(rotated, p);
    };
    __m128 lower = place(m_vertices[0]);
    __m128 upper = lower;
    for (int i = 1; i < m_count; ++i)
    {
        const __m128 v = place(m_vertices[i]);
        lower = _mm_min_ps(lower, v);
        upper = _mm_max_ps(upper, v);
    }
    const __m128 r = _mm_set1_ps(m_radius);
    lower = _mm_sub_ps(lower, r);
    upper = _mm_add_ps(upper, r);
    lower = _mm_min_ps(lower, _mm_movehl_ps(lower, lower));
    upper = _mm_max_ps(upper, _mm_movehl_ps(upper, upper));
    alignas(16) float bounds[8];
    _mm_store_ps(bounds, lower);
    _mm_store_ps(bounds + 4, upper);
    aabb->lowerBound.Set(bounds[0], bounds[1]);
    aabb->upperBound.Set(bounds[4], bounds[5]);
#else
    ktShape::ComputeSweptAABB(aabb, xf1, xf2, childIndex);
#endif
}

// Triangle fan about the vertex average s, which keeps the products small and the sums accurate
// for polygons far from their frame's origin. The inertia is accumulated about s and moved to the
// frame origin at the end.
void ktPolygonShape::ComputeMass(ktMassData* massData, float density) const
{
    ktVec2 s(0.0f, 0.0f);
    for (int i = 0; i < m_count; ++i)
    {
        s += m_vertices[i];
    }
    s *= 1.0f / m_count;

    ktVec2 center(0.0f, 0.0f);
    float area = 0.0f;
    float I = 0.0f;
    for (int i = 0; i < m_count; ++i)
    {
        ktVec2 e1 = m_vertices[i] - s;
        ktVec2 e2 = i + 1 < m_count ? m_vertices[i + 1] - s : m_vertices[0] - s;

        float D = ktCross(e1, e2);
        float triangleArea = 0.5f * D;
        area += triangleArea;
        center += triangleArea * kt_inv3 * (e1 + e2);

        float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        I += (0.25f * kt_inv3 * D) * (intx2 + inty2);
    }

    massData->mass = density * area;
    center *= 1.0f / area;
    massData->center = center + s;
    massData->I = density * I + massData->mass * (ktDot(massData->center, massData->center) -
                                                  ktDot(center, center));
}
