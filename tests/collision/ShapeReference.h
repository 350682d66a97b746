// Independent double-precision geometry for checking shapes and manifolds: convex hulls by the
// monotone chain, polygon integrals by Green's theorem, point containment by winding areas, and
// segment intersections by Cramer's rule.
#ifndef KT_TEST_SHAPE_REFERENCE_H
#define KT_TEST_SHAPE_REFERENCE_H

#include "foundation/ktMath.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace shape_reference
{

struct D2
{
    double x, y;
};

inline D2 ToD(const ktVec2& v)
{
    return {v.x, v.y};
}
inline D2 Add(D2 a, D2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline D2 Sub(D2 a, D2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline D2 Scale(double s, D2 a)
{
    return {s * a.x, s * a.y};
}
inline double Dot(D2 a, D2 b)
{
    return a.x * b.x + a.y * b.y;
}
inline double Cross(D2 a, D2 b)
{
    return a.x * b.y - a.y * b.x;
}
inline double Len(D2 a)
{
    return std::sqrt(Dot(a, a));
}

/// World position of a local point, in double from the float transform.
inline D2 ToWorld(const ktTransform& xf, const ktVec2& v)
{
    return {double(xf.q.c) * v.x - double(xf.q.s) * v.y + xf.p.x,
            double(xf.q.s) * v.x + double(xf.q.c) * v.y + xf.p.y};
}

inline std::vector<D2> ToWorld(const ktTransform& xf, const ktVec2* vs, int count)
{
    std::vector<D2> out;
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
    D2 centroid;
    double polarMoment;
};

inline PolygonIntegrals Integrate(const std::vector<D2>& v)
{
    double a = 0.0, cx = 0.0, cy = 0.0, ixx = 0.0, iyy = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        D2 p = v[i];
        D2 q = v[(i + 1) % v.size()];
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
inline double LeftDistance(D2 p, D2 a, D2 b)
{
    D2 e = Sub(b, a);
    return Cross(e, Sub(p, a)) / Len(e);
}

inline double SegmentDistance(D2 p, D2 a, D2 b)
{
    D2 e = Sub(b, a);
    double t = std::clamp(Dot(Sub(p, a), e) / Dot(e, e), 0.0, 1.0);
    return Len(Sub(p, Add(a, Scale(t, e))));
}

/// Distance from p to the boundary of a polygon.
inline double BoundaryDistance(D2 p, const std::vector<D2>& v)
{
    double best = 1e300;
    for (size_t i = 0; i < v.size(); ++i)
    {
        best = std::min(best, SegmentDistance(p, v[i], v[(i + 1) % v.size()]));
    }
    return best;
}

/// Containment in a convex polygon: the triangles from p to the edges tile the polygon exactly
/// when p is inside.
inline bool InsideByAreas(D2 p, const std::vector<D2>& v)
{
    double total = 0.0, fan = 0.0;
    for (size_t i = 0; i < v.size(); ++i)
    {
        D2 a = v[i];
        D2 b = v[(i + 1) % v.size()];
        total += Cross(a, b);
        fan += std::fabs(Cross(Sub(a, p), Sub(b, p)));
    }
    return fan <= std::fabs(total) * (1.0 + 1e-9);
}

/// Crossing of the segments p + t (q - p) and a + s (b - a), t and s in [0, 1]; false when
/// parallel or missing.
inline bool SegmentCrossing(D2 p, D2 q, D2 a, D2 b, double* t)
{
    D2 d = Sub(q, p);
    D2 e = Sub(b, a);
    double den = Cross(d, e);
    if (std::fabs(den) < 1e-12)
    {
        return false;
    }
    D2 w = Sub(a, p);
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
