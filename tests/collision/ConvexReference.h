// Independent geometry for checking the distance and time-of-impact routines: random convex
// polygons, and closest distances by brute force over vertex-edge pairs in double precision.
#ifndef KT_TEST_CONVEX_REFERENCE_H
#define KT_TEST_CONVEX_REFERENCE_H

#include "DoubleGeometry.h"
#include "collision/ktDistance.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace convex_reference
{

using namespace reference;
using reference::ToWorld;

/// A convex set of up to kt_maxPolygonVertices points, counter-clockwise; fixed storage keeps the
/// sampled references off the heap.
struct Hull
{
    DVec2 v[kt_maxPolygonVertices];
    int n = 0;

    size_t size() const { return size_t(n); }
    const DVec2& operator[](size_t i) const { return v[i]; }
    const DVec2* begin() const { return v; }
    const DVec2* end() const { return v + n; }
};

inline Hull Point(double x, double y)
{
    Hull h;
    h.v[0] = {x, y};
    h.n = 1;
    return h;
}

inline Hull ToWorld(const ktTransform& xf, const std::vector<ktVec2>& vs)
{
    Hull out;
    for (const ktVec2& v : vs)
    {
        out.v[out.n++] = ToWorld(xf, v);
    }
    return out;
}

/// The world points of a distance proxy's vertices (its core, without the radius).
inline Hull ToWorld(const ktTransform& xf, const ktDistanceProxy& proxy)
{
    Hull out;
    for (int i = 0; i < proxy.m_count; ++i)
    {
        out.v[out.n++] = ToWorld(xf, proxy.m_vertices[i]);
    }
    return out;
}

/// Whether an edge normal of `a` separates `b` from it (all of b strictly on the far side). A
/// counter-clockwise polygon offers its outward edge normals, a segment its normal in both
/// directions, a point nothing.
inline bool HasSeparatingEdge(const Hull& a, const Hull& b)
{
    if (a.size() < 2)
    {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        DVec2 e = Sub(a[(i + 1) % a.size()], a[i]);
        DVec2 n = {e.y, -e.x};
        bool allOutside = true, allInside = true;
        for (const DVec2& p : b)
        {
            double s = Dot(n, Sub(p, a[i]));
            allOutside = allOutside && s > 0.0;
            allInside = allInside && s < 0.0;
        }
        if (allOutside || (a.size() == 2 && allInside))
        {
            return true;
        }
    }
    return false;
}

/// Separating-axis test of two convex sets, at least one of them a polygon (3 or more vertices):
/// in the plane the edge normals of both are the only candidate axes.
inline bool ConvexOverlap(const Hull& a, const Hull& b)
{
    return !HasSeparatingEdge(a, b) && !HasSeparatingEdge(b, a);
}

/// Smallest distance between the boundaries: the minimum over vertex-edge pairs (a point or a
/// segment counts as a degenerate polygon).
inline double BoundaryDistance(const Hull& a, const Hull& b)
{
    auto oneWay = [](const Hull& v, const Hull& poly)
    {
        double best = 1e300;
        for (const DVec2& p : v)
        {
            if (poly.size() == 1)
            {
                best = std::min(best, Len(Sub(p, poly[0])));
                continue;
            }
            size_t edges = poly.size() == 2 ? 1 : poly.size();
            for (size_t i = 0; i < edges; ++i)
            {
                best =
                    std::min(best, PointSegmentDistance(p, poly[i], poly[(i + 1) % poly.size()]));
            }
        }
        return best;
    };
    return std::min(oneWay(a, b), oneWay(b, a));
}

/// Distance between two convex sets given by their vertices (0 when they overlap). Two segments
/// that cross are caught by the boundary distance being 0 at a crossing only if it is an end
/// point, so their crossing is tested separately.
inline double ConvexDistance(const Hull& a, const Hull& b)
{
    if ((a.size() >= 3 || b.size() >= 3) && ConvexOverlap(a, b))
    {
        return 0.0;
    }
    if (a.size() == 2 && b.size() == 2)
    {
        double s1 = Cross(Sub(a[1], a[0]), Sub(b[0], a[0]));
        double s2 = Cross(Sub(a[1], a[0]), Sub(b[1], a[0]));
        double s3 = Cross(Sub(b[1], b[0]), Sub(a[0], b[0]));
        double s4 = Cross(Sub(b[1], b[0]), Sub(a[1], b[0]));
        if (s1 * s2 < 0.0 && s3 * s4 < 0.0)
        {
            return 0.0;
        }
    }
    return BoundaryDistance(a, b);
}

/// Seeded random convex polygons: 3 to 8 vertices at sorted random angles on an ellipse, which
/// keeps them strictly convex and counter-clockwise.
class RandomConvex
{
public:
    explicit RandomConvex(unsigned seed) : m_rng(seed) {}

    float Uniform(float lo, float hi)
    {
        return std::uniform_real_distribution<float>(lo, hi)(m_rng);
    }

    std::vector<ktVec2> Polygon(float minSize, float maxSize)
    {
        int count = std::uniform_int_distribution<int>(3, kt_maxPolygonVertices)(m_rng);
        float sx = Uniform(minSize, maxSize), sy = Uniform(minSize, maxSize);
        std::vector<float> angles;
        // Keep neighbours at least a few degrees apart so that no edge is degenerate.
        while (int(angles.size()) < count)
        {
            float a = Uniform(0.0f, 6.2831853f);
            bool farEnough = true;
            for (float b : angles)
            {
                float gap = std::fabs(a - b);
                farEnough = farEnough && std::min(gap, 6.2831853f - gap) > 0.1f;
            }
            if (farEnough)
            {
                angles.push_back(a);
            }
        }
        std::sort(angles.begin(), angles.end());
        std::vector<ktVec2> vs;
        for (float a : angles)
        {
            vs.emplace_back(sx * std::cos(a), sy * std::sin(a));
        }
        return vs;
    }

    ktTransform Transform(float extent)
    {
        ktTransform xf;
        xf.Set(ktVec2(Uniform(-extent, extent), Uniform(-extent, extent)),
               Uniform(-3.1415f, 3.1415f));
        return xf;
    }

private:
    std::mt19937 m_rng;
};

/// A proxy over caller-owned vertices.
inline ktDistanceProxy MakeProxy(const std::vector<ktVec2>& vs, float radius)
{
    ktDistanceProxy proxy;
    proxy.m_vertices = vs.data();
    proxy.m_count = int(vs.size());
    proxy.m_radius = radius;
    return proxy;
}

} // namespace convex_reference

#endif
