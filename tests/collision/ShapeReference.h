// Independent double-precision geometry for checking shapes and manifolds: convex hulls by the
// monotone chain, polygon integrals by Green's theorem, point containment by winding areas, and
// segment intersections by Cramer's rule.
#ifndef KT_TEST_SHAPE_REFERENCE_H
#define KT_TEST_SHAPE_REFERENCE_H

#include "DoubleGeometry.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace shape_reference
{

using namespace reference;
using reference::ToWorld;

inline std::vector<DVec2> ToWorld(const ktTransform& xf, const ktVec2* vs, int count)
{
    std::vector<DVec2> out;
    for (int i = 0; i < count; ++i)
    {
        out.push_back(ToWorld(xf, vs[i]));
    }
    return out;
}

/// Counter-clockwise hull without collinear points (Andrew's monotone chain), returned as indices
/// into the input.
inline std::vector<int> MonotoneHull(const std::vector<ktVec2>& p)
{
    std::vector<int> idx(p.size());
    for (size_t i = 0; i < p.size(); ++i)
    {
        idx[i] = int(i);
    }
    std::sort(idx.begin(), idx.end(),
              [&](int a, int b)
              { return p[a].x < p[b].x || (p[a].x == p[b].x && p[a].y < p[b].y); });
    auto turn = [&](int o, int a, int b)
    { return Cross(Sub(ToD(p[a]), ToD(p[o])), Sub(ToD(p[b]), ToD(p[o]))); };

    std::vector<int> hull(2 * idx.size());
    size_t k = 0;
    for (size_t i = 0; i < idx.size(); ++i)
    {
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], idx[i]) <= 0.0)
        {
            --k;
        }
        hull[k++] = idx[i];
    }
    for (size_t i = idx.size() - 1, t = k + 1; i-- > 0;)
    {
        while (k >= t && turn(hull[k - 2], hull[k - 1], idx[i]) <= 0.0)
        {
            --k;
        }
        hull[k++] = idx[i];
    }
    hull.resize(k - 1);
    return hull;
}

/// Area, centroid and polar moment about the origin of a counter-clockwise polygon of unit
/// density, by Green's theorem.
struct PolygonIntegrals
{
    double area;
    DVec2 centroid;
    double polarMoment;
};

inline PolygonIntegrals Integrate(const std::vector<DVec2>& v)
{
    double a = 0.0, cx = 0.0, cy = 0.0, ixx = 0.0, iyy = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        DVec2 p = v[i];
        DVec2 q = v[(i + 1) % v.size()];
        double c = Cross(p, q);
        a += 0.5 * c;
        cx += (p.x + q.x) * c;
        cy += (p.y + q.y) * c;
        ixx += (p.y * p.y + p.y * q.y + q.y * q.y) * c;
        iyy += (p.x * p.x + p.x * q.x + q.x * q.x) * c;
    }
    return {a, {cx / (6.0 * a), cy / (6.0 * a)}, (ixx + iyy) / 12.0};
}

/// Signed distance of p from the line through a and b, positive on the left.
inline double LeftDistance(DVec2 p, DVec2 a, DVec2 b)
{
    DVec2 e = Sub(b, a);
    return Cross(e, Sub(p, a)) / Len(e);
}

/// Distance from p to the boundary of a polygon.
inline double BoundaryDistance(DVec2 p, const std::vector<DVec2>& v)
{
    double best = 1e300;
    for (size_t i = 0; i < v.size(); ++i)
    {
        best = std::min(best, PointSegmentDistance(p, v[i], v[(i + 1) % v.size()]));
    }
    return best;
}

/// Containment in a convex polygon: the triangles from p to the edges tile the polygon exactly
/// when p is inside.
inline bool InsideByAreas(DVec2 p, const std::vector<DVec2>& v)
{
    double total = 0.0, fan = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        DVec2 a = v[i];
        DVec2 b = v[(i + 1) % v.size()];
        total += Cross(a, b);
        fan += std::fabs(Cross(Sub(a, p), Sub(b, p)));
    }
    return fan <= std::fabs(total) * (1.0 + 1e-9);
}

/// Crossing of the segments p + t (q - p) and a + s (b - a), t and s in [0, 1]; false when
/// parallel or missing.
inline bool SegmentCrossing(DVec2 p, DVec2 q, DVec2 a, DVec2 b, double* t)
{
    DVec2 d = Sub(q, p);
    DVec2 e = Sub(b, a);
    double den = Cross(d, e);
    if (std::fabs(den) < 1e-12)
    {
        return false;
    }
    DVec2 w = Sub(a, p);
    double tt = Cross(w, e) / den;
    double ss = Cross(w, d) / den;
    if (tt < 0.0 || tt > 1.0 || ss < 0.0 || ss > 1.0)
    {
        return false;
    }
    *t = tt;
    return true;
}

/// Seeded random points in a square.
inline std::vector<ktVec2> RandomPoints(std::mt19937& rng, int n, float half)
{
    std::uniform_real_distribution<float> u(-half, half);
    std::vector<ktVec2> p;
    for (int i = 0; i < n; ++i)
    {
        p.push_back(ktVec2(u(rng), u(rng)));
    }
    return p;
}

} // namespace shape_reference

#endif
