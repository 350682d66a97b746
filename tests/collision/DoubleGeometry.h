// Double-precision plane geometry for the independent references that the engine's
// single-precision collision routines are checked against, in the tests and the fuzz harnesses.
#ifndef KT_TEST_DOUBLE_GEOMETRY_H
#define KT_TEST_DOUBLE_GEOMETRY_H

#include "foundation/ktMath.h"

#include <algorithm>
#include <cmath>

namespace reference
{

struct DVec2
{
    double x, y;
};

inline DVec2 ToD(const ktVec2& v)
{
    return {v.x, v.y};
}
inline DVec2 Add(DVec2 a, DVec2 b)
{
    return {a.x + b.x, a.y + b.y};
}
inline DVec2 Sub(DVec2 a, DVec2 b)
{
    return {a.x - b.x, a.y - b.y};
}
inline DVec2 Scale(double s, DVec2 a)
{
    return {s * a.x, s * a.y};
}
inline double Dot(DVec2 a, DVec2 b)
{
    return a.x * b.x + a.y * b.y;
}
inline double Cross(DVec2 a, DVec2 b)
{
    return a.x * b.y - a.y * b.x;
}
inline double Len(DVec2 a)
{
    return std::sqrt(Dot(a, a));
}

/// The world position of a local point, computed in double from the float transform.
inline DVec2 ToWorld(const ktTransform& xf, const ktVec2& v)
{
    return {double(xf.q.c) * v.x - double(xf.q.s) * v.y + xf.p.x,
            double(xf.q.s) * v.x + double(xf.q.c) * v.y + xf.p.y};
}

/// Distance from p to the segment [a, b]; a degenerate segment is the point a.
inline double PointSegmentDistance(DVec2 p, DVec2 a, DVec2 b)
{
    DVec2 e = Sub(b, a);
    double ee = Dot(e, e);
    double t = ee > 0.0 ? std::clamp(Dot(Sub(p, a), e) / ee, 0.0, 1.0) : 0.0;
    return Len(Sub(p, Add(a, Scale(t, e))));
}

} // namespace reference

#endif
