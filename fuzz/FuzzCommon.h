#ifndef KT_FUZZ_COMMON_H
#define KT_FUZZ_COMMON_H

// Shared by the fuzz harnesses.
// Sections: failure check - byte reader - reference geometry - shape decoders.
//
// The byte reader turns whatever the fuzzer produces into values inside the engine's contracts:
// finite numbers within sane ranges, polygons whose hull is sound, edges and chain segments of
// non-trivial length. Everything outside those contracts is skipped or replaced, never passed on.
// A violated property calls abort() so that libFuzzer records the input.

#include "../tests/collision/ConvexReference.h"
#include "collision/shapes/ktChainShape.h"
#include "collision/shapes/ktCircleShape.h"
#include "collision/shapes/ktEdgeShape.h"
#include "collision/shapes/ktPolygonShape.h"
#include "foundation/ktMath.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz
{

// ------------------------------------------------------------------------------ failure check

[[noreturn]] inline void Fail(const char* what, const char* file, int line)
{
    fprintf(stderr, "fuzz property violated: %s (%s:%d)\n", what, file, line);
    abort();
}

#define FUZZ_CHECK(cond) ((cond) ? (void)0 : fuzz::Fail(#cond, __FILE__, __LINE__))

inline bool Finite(float a)
{
    return std::isfinite(a);
}
inline bool Finite(const ktVec2& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}
inline bool Finite(const ktTransform& xf)
{
    return Finite(xf.p) && Finite(xf.q.s) && Finite(xf.q.c);
}

// ------------------------------------------------------------------------------ byte reader

// Reads the input front to back; once it is exhausted every read returns zero, so a decoder
// never runs past the end and short inputs still decode to something valid.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(size), m_pos(0) {}

    bool Empty() const { return m_pos >= m_size; }

    uint8_t U8() { return m_pos < m_size ? m_data[m_pos++] : 0; }

    uint16_t U16()
    {
        uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }

    bool Bool() { return (U8() & 1) != 0; }

    // An index in [0, n); n > 0. One byte when that suffices, two otherwise.
    int Index(int n) { return static_cast<int>((n <= 256 ? U8() : U16()) % n); }

    // A float in [0, 1] with 16 bits of resolution.
    float Unit() { return static_cast<float>(U16()) / 65535.0f; }

    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

    ktVec2 Vec(float lo, float hi)
    {
        float x = Range(lo, hi);
        return ktVec2(x, Range(lo, hi));
    }

    float Angle() { return Range(-2.0f * kt_pi, 2.0f * kt_pi); }

    ktTransform Transform(float extent)
    {
        ktTransform xf;
        xf.p = Vec(-extent, extent);
        xf.q.Set(Angle());
        return xf;
    }

    // A point on the grid of 1/64 inside [-4, 4]²: differences and cross products of such points
    // are exact in single precision, so hull and orientation decisions made from them are exact.
    ktVec2 GridPoint()
    {
        float x = static_cast<float>(static_cast<int>(U16() % 513) - 256) / 64.0f;
        float y = static_cast<float>(static_cast<int>(U16() % 513) - 256) / 64.0f;
        return ktVec2(x, y);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos;
};

// Largest coordinate magnitude of a set of points: scales the tolerances of single-precision
// results.
inline float MaxAbs(const ktVec2* v, int n)
{
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        m = ktMax(m, ktMax(ktAbs(v[i].x), ktAbs(v[i].y)));
    }
    return m;
}

// ------------------------------------------------------------------------------ reference geometry

// The independent double-precision references of the collision tests.
using namespace convex_reference;

// A ray p1 + t·d for t in [0, maxFraction], with the tolerances its checks use.
struct Ray
{
    DVec2 p1, d;
    double maxFraction;
    double tolD; // distance tolerance
    double tolT; // the same as a ray fraction
};

// Entry point of a segment into a box (Liang-Barsky in double precision), with the start inside
// counted as a crossing at 0; -1 when the segment [0, maxFraction] misses the box.
inline double SegmentBoxEntry(const Ray& ray, DVec2 lower, DVec2 upper)
{
    double t0 = 0.0, t1 = ray.maxFraction;
    const double p[2] = {ray.p1.x, ray.p1.y};
    const double d[2] = {ray.d.x, ray.d.y};
    const double lo[2] = {lower.x, lower.y};
    const double hi[2] = {upper.x, upper.y};
    for (int k = 0; k < 2; ++k)
    {
        if (d[k] == 0.0)
        {
            if (p[k] < lo[k] || p[k] > hi[k])
            {
                return -1.0;
            }
            continue;
        }
        double ta = (lo[k] - p[k]) / d[k];
        double tb = (hi[k] - p[k]) / d[k];
        t0 = std::fmax(t0, std::fmin(ta, tb));
        t1 = std::fmin(t1, std::fmax(ta, tb));
    }
    return t0 <= t1 ? t0 : -1.0;
}

// ------------------------------------------------------------------------------ shape decoders

// The shortest edge or chain segment the decoders produce: well above kt_linearSlop, so that
// every derived normal is a sound unit vector.
constexpr float kMinSegment = 0.05f;

// Whether a polygon meets every invariant the collision code relies on: 3..8 vertices, convex and
// counter-clockwise, unit normals, no edge shorter than kt_linearSlop, a positive area.
inline bool PolygonIsSound(const ktPolygonShape& poly)
{
    if (poly.m_count < 3 || poly.m_count > kt_maxPolygonVertices || !poly.Validate())
    {
        return false;
    }
    double area2 = 0.0;
    for (int i = 0; i < poly.m_count; ++i)
    {
        const ktVec2& v1 = poly.m_vertices[i];
        const ktVec2& v2 = poly.m_vertices[(i + 1) % poly.m_count];
        if (!Finite(v1) || (v2 - v1).Length() < kt_linearSlop)
        {
            return false;
        }
        if (std::fabs(poly.m_normals[i].Length() - 1.0f) > 1e-4f)
        {
            return false;
        }
        area2 += Cross(ToD(v1), ToD(v2));
    }
    return area2 > 2.0e-4 && Finite(poly.m_centroid);
}

// The contract of ktPolygonShape::Set: its first eight points span an area, clearly enough that
// single precision cannot mistake them for collinear ones (some triple's cross product is above
// 1e-5 of the squared extent, about a hundred times the rounding error of the hull test).
inline bool SpansArea(const ktVec2* p, int count)
{
    int n = count < kt_maxPolygonVertices ? count : kt_maxPolygonVertices;
    double extent = MaxAbs(p, n);
    double best = 0.0;
    for (int i = 0; i < n; ++i)
    {
        for (int j = 0; j < n; ++j)
        {
            for (int k = 0; k < n; ++k)
            {
                best = std::fmax(
                    best, std::fabs(Cross(Sub(ToD(p[j]), ToD(p[i])), Sub(ToD(p[k]), ToD(p[i])))));
            }
        }
    }
    return best > 1e-5 * (extent * extent) && best > 0.0;
}

// The smallest width of a convex polygon: the least extent along any of its face normals.
inline float PolygonWidth(const ktPolygonShape& poly)
{
    float width = kt_maxFloat;
    for (int i = 0; i < poly.m_count; ++i)
    {
        float depth = 0.0f;
        for (int j = 0; j < poly.m_count; ++j)
        {
            depth =
                ktMax(depth, -ktDot(poly.m_normals[i], poly.m_vertices[j] - poly.m_vertices[i]));
        }
        width = ktMin(width, depth);
    }
    return width;
}

// Decodes a polygon: an axis-aligned box, an oriented box, or the hull of up to eight grid points
// scaled down; an unsound hull, or one thinner than 2 * minHalf, falls back to a box.
inline void DecodePolygon(ByteReader& in, ktPolygonShape* poly, float minHalf = 0.02f)
{
    int mode = in.Index(3);
    if (mode == 0)
    {
        float hx = in.Range(minHalf, 3.0f);
        poly->SetAsBox(hx, in.Range(minHalf, 3.0f));
        return;
    }
    if (mode == 1)
    {
        float hx = in.Range(minHalf, 3.0f);
        float hy = in.Range(minHalf, 3.0f);
        ktVec2 center = in.Vec(-1.0f, 1.0f);
        poly->SetAsBox(hx, hy, center, in.Angle());
        return;
    }
    ktVec2 points[kt_maxPolygonVertices];
    int count = 3 + in.Index(kt_maxPolygonVertices - 2);
    float scale = in.Range(0.05f, 1.0f);
    for (int i = 0; i < count; ++i)
    {
        points[i] = scale * in.GridPoint();
    }
    if (!SpansArea(points, count))
    {
        poly->SetAsBox(0.5f, 0.5f);
        return;
    }
    poly->Set(points, count);
    if (!PolygonIsSound(*poly) || PolygonWidth(*poly) < 2.0f * minHalf)
    {
        poly->SetAsBox(0.5f, 0.5f);
    }
}

inline void DecodeCircle(ByteReader& in, ktCircleShape* circle, float minRadius = 0.02f)
{
    circle->m_radius = in.Range(minRadius, 3.0f);
    circle->m_p = in.Vec(-1.0f, 1.0f);
}

// A point at least kMinSegment away from p (replaced by a fixed offset if it is too close).
inline ktVec2 AwayFrom(const ktVec2& p, const ktVec2& q)
{
    return (q - p).Length() >= kMinSegment ? q : p + ktVec2(0.5f, 0.25f);
}

inline void DecodeEdge(ByteReader& in, ktEdgeShape* edge, bool allowGhosts)
{
    ktVec2 v1 = in.Vec(-4.0f, 4.0f);
    ktVec2 v2 = AwayFrom(v1, in.Vec(-4.0f, 4.0f));
    edge->Set(v1, v2);
    if (allowGhosts)
    {
        if (in.Bool())
        {
            edge->m_vertex0 = AwayFrom(v1, in.Vec(-4.0f, 4.0f));
            edge->m_hasVertex0 = true;
        }
        if (in.Bool())
        {
            edge->m_vertex3 = AwayFrom(v2, in.Vec(-4.0f, 4.0f));
            edge->m_hasVertex3 = true;
        }
    }
}

// Whether every segment of the polyline v[0..n-1] (closed when loop is set) is at least
// kMinSegment long.
inline bool SegmentsLongEnough(const ktVec2* v, int n, bool loop)
{
    int segments = loop ? n : n - 1;
    for (int i = 0; i < segments; ++i)
    {
        if ((v[(i + 1) % n] - v[i]).Length() < kMinSegment)
        {
            return false;
        }
    }
    return true;
}

// Decodes an open chain (2..8 vertices, optional ghost ends) or a loop (3..8 vertices). A
// polyline with a too short segment is replaced by a regular one.
inline void DecodeChain(ByteReader& in, ktChainShape* chain)
{
    bool loop = in.Bool();
    int count = (loop ? 3 : 2) + in.Index(loop ? 6 : 7);
    ktVec2 points[kt_maxPolygonVertices];
    points[0] = in.Vec(-6.0f, 6.0f);
    for (int i = 1; i < count; ++i)
    {
        points[i] = points[i - 1] + in.Vec(-3.0f, 3.0f);
    }
    if (!SegmentsLongEnough(points, count, loop))
    {
        for (int i = 0; i < count; ++i)
        {
            float a = 2.0f * kt_pi * static_cast<float>(i) / static_cast<float>(count);
            points[i].Set(2.0f * cosf(a), 2.0f * sinf(a));
        }
    }
    if (loop)
    {
        chain->CreateLoop(points, count);
        return;
    }
    chain->CreateChain(points, count);
    if (in.Bool())
    {
        chain->SetPrevVertex(AwayFrom(points[0], in.Vec(-6.0f, 6.0f)));
    }
    if (in.Bool())
    {
        chain->SetNextVertex(AwayFrom(points[count - 1], in.Vec(-6.0f, 6.0f)));
    }
}

// One shape of any kind, decoded from the input. Holds all four kinds so that the chain, which
// owns heap memory, is released with the holder.
struct AnyShape
{
    ktShape::Type type = ktShape::e_circle;
    ktCircleShape circle;
    ktEdgeShape edge;
    ktPolygonShape polygon;
    ktChainShape chain;

    // kinds: a bit set of the shape kinds allowed (bit = 1 << ktShape::Type); minSize: the least
    // radius or half-width of a circle or polygon.
    void Decode(ByteReader& in, unsigned kinds, float minSize = 0.02f)
    {
        int pick = in.Index(ktShape::e_typeCount);
        for (int i = 0; i < ktShape::e_typeCount; ++i)
        {
            int k = (pick + i) % ktShape::e_typeCount;
            if (kinds & (1u << k))
            {
                type = static_cast<ktShape::Type>(k);
                break;
            }
        }
        switch (type)
        {
        case ktShape::e_circle:
            DecodeCircle(in, &circle, minSize);
            break;
        case ktShape::e_edge:
            DecodeEdge(in, &edge, true);
            break;
        case ktShape::e_polygon:
            DecodePolygon(in, &polygon, minSize);
            break;
        default:
            DecodeChain(in, &chain);
            break;
        }
    }

    const ktShape* Get() const
    {
        switch (type)
        {
        case ktShape::e_circle:
            return &circle;
        case ktShape::e_edge:
            return &edge;
        case ktShape::e_polygon:
            return &polygon;
        default:
            return &chain;
        }
    }
};

} // namespace fuzz

#endif
