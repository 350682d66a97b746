// Polygon construction and mass.
// Sections: reference hull - checks of a built polygon - the three input modes - entry point.
//
// Input: one mode byte, then the mode's data.
// - grid points (exact arithmetic): the hull must equal an exact reference hull vertex for vertex,
//   and centroid and mass must match double-precision references;
// - free points, optionally pressed close to a line or onto each other (but spanning an area, the
//   contract of Set): Set must return a hull of at least three input points that contains every
//   input point, and a sound result must be convex with finite positive mass;
// - boxes (both SetAsBox forms) against closed forms.

#include "FuzzCommon.h"

#include "foundation/ktBlockAllocator.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace fuzz;

namespace
{

// ------------------------------------------------------------------------------ reference hull

struct IPoint
{
    int64_t x, y;
};

int64_t Orient(const IPoint& o, const IPoint& a, const IPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Strict convex hull (collinear and duplicate points dropped), counter-clockwise, starting at the
// point of largest x and, among those, smallest y. Andrew's monotone chain in exact integers.
std::vector<IPoint> ReferenceHull(std::vector<IPoint> p)
{
    std::sort(p.begin(), p.end(),
              [](const IPoint& a, const IPoint& b)
              { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(),
                        [](const IPoint& a, const IPoint& b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (p.size() < 3)
    {
        return {};
    }
    std::vector<IPoint> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i)
    {
        while (k >= 2 && Orient(h[k - 2], h[k - 1], p[i]) <= 0)
        {
            --k;
        }
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i)
    {
        while (k >= t && Orient(h[k - 2], h[k - 1], p[i - 1]) <= 0)
        {
            --k;
        }
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    if (h.size() < 3)
    {
        return {};
    }
    size_t start = 0;
    for (size_t i = 1; i < h.size(); ++i)
    {
        if (h[i].x > h[start].x || (h[i].x == h[start].x && h[i].y < h[start].y))
        {
            start = i;
        }
    }
    std::rotate(h.begin(), h.begin() + static_cast<long>(start), h.end());
    return h;
}

struct RefMass
{
    double area, cx, cy, I; // I about the origin, for unit density
};

// Shoelace area, centroid and polar second moment about the origin, in double precision.
RefMass ReferenceMass(const ktVec2* v, int n)
{
    RefMass m{0, 0, 0, 0};
    for (int i = 0; i < n; ++i)
    {
        double x1 = v[i].x, y1 = v[i].y;
        double x2 = v[(i + 1) % n].x, y2 = v[(i + 1) % n].y;
        double c = x1 * y2 - x2 * y1;
        m.area += 0.5 * c;
        m.cx += c * (x1 + x2) / 6.0;
        m.cy += c * (y1 + y2) / 6.0;
        m.I += c * (x1 * x1 + x1 * x2 + x2 * x2 + y1 * y1 + y1 * y2 + y2 * y2) / 12.0;
    }
    m.cx /= m.area;
    m.cy /= m.area;
    return m;
}

// ------------------------------------------------------------------------------ polygon checks

bool Near(double a, double b, double tol)
{
    return std::fabs(a - b) <= tol;
}

// Properties every sound polygon has, whatever produced it.
void CheckSoundPolygon(const ktPolygonShape& poly, ByteReader& in)
{
    int n = poly.m_count;
    FUZZ_CHECK(poly.Validate());
    FUZZ_CHECK(poly.GetChildCount() == 1);
    float extent = MaxAbs(poly.m_vertices, n);
    for (int i = 0; i < n; ++i)
    {
        ktVec2 e = poly.m_vertices[(i + 1) % n] - poly.m_vertices[i];
        const ktVec2& normal = poly.m_normals[i];
        FUZZ_CHECK(Finite(normal) && std::fabs(normal.Length() - 1.0f) < 1e-5f);
        // Outward: the edge turns left, so its right-hand perpendicular points out.
        FUZZ_CHECK(std::fabs(ktDot(normal, e)) <= 1e-5f * (1.0f + extent));
        FUZZ_CHECK(ktCross(e, normal) < 0.0f);
    }

    RefMass ref = ReferenceMass(poly.m_vertices, n);
    FUZZ_CHECK(ref.area > 0.0);
    double ctol = 1e-4 * (1.0 + extent);
    // The centroid is summed about the origin: its rounding grows with the size of the products in
    // the edge cross products relative to the area (a sliver far from the origin cancels badly).
    double crossSum = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const ktVec2& v1 = poly.m_vertices[i];
        const ktVec2& v2 = poly.m_vertices[(i + 1) % n];
        crossSum += std::fabs(double(v1.x) * v2.y) + std::fabs(double(v1.y) * v2.x);
    }
    double centroidTol = ctol + 1e-6 * extent * crossSum / (2.0 * ref.area);
    FUZZ_CHECK(Near(poly.m_centroid.x, ref.cx, centroidTol) &&
               Near(poly.m_centroid.y, ref.cy, centroidTol));

    float density = in.Range(0.1f, 10.0f);
    ktMassData md;
    poly.ComputeMass(&md, density);
    FUZZ_CHECK(Finite(md.mass) && Finite(md.center) && Finite(md.I));
    FUZZ_CHECK(md.mass > 0.0f && md.I > 0.0f);
    // The mass is summed about the vertex average s; its rounding grows with the condition
    // kappa = sum |e1| |e2| / (2 area) of the triangle fan (large only for slivers).
    DVec2 avg{0.0, 0.0};
    for (int i = 0; i < n; ++i)
    {
        avg.x += poly.m_vertices[i].x / n;
        avg.y += poly.m_vertices[i].y / n;
    }
    double fan = 0.0;
    double reachS = 0.0;
    for (int i = 0; i < n; ++i)
    {
        DVec2 e1 = Sub(ToD(poly.m_vertices[i]), avg);
        DVec2 e2 = Sub(ToD(poly.m_vertices[(i + 1) % n]), avg);
        fan += Len(e1) * Len(e2);
        reachS = std::fmax(reachS, Len(e1));
    }
    double kappa = fan / (2.0 * ref.area);
    double rel = 1e-4 + 1e-6 * kappa;
    FUZZ_CHECK(Near(md.mass, density * ref.area, rel * density * ref.area + 1e-6));
    double mtol = ctol + 1e-6 * kappa * reachS;
    FUZZ_CHECK(Near(md.center.x, ref.cx, mtol) && Near(md.center.y, ref.cy, mtol));
    double itol = (1e-3 + 1e-6 * kappa) * (density * ref.I + md.mass * extent * extent) + 1e-6;
    FUZZ_CHECK(Near(md.I, density * ref.I, itol));

    ktTransform xf = in.Transform(20.0f);
    ktAABB box;
    poly.ComputeAABB(&box, xf, 0);
    float btol = 1e-5f * (1.0f + extent + 20.0f);
    ktVec2 lower(kt_maxFloat, kt_maxFloat), upper(-kt_maxFloat, -kt_maxFloat);
    for (int i = 0; i < n; ++i)
    {
        ktVec2 w = ktMul(xf, poly.m_vertices[i]);
        lower = ktMin(lower, w);
        upper = ktMax(upper, w);
    }
    ktVec2 r(poly.m_radius, poly.m_radius);
    FUZZ_CHECK((box.lowerBound - (lower - r)).Length() <= btol);
    FUZZ_CHECK((box.upperBound - (upper + r)).Length() <= btol);

    // The centroid of a convex polygon is inside it (unless it lies so close to an edge that
    // rounding of the transform decides); a point a metre out in front of a face is not.
    ktVec2 centroid(static_cast<float>(ref.cx), static_cast<float>(ref.cy));
    double depth = INFINITY;
    for (int i = 0; i < n; ++i)
    {
        depth = std::fmin(
            depth, -Dot(ToD(poly.m_normals[i]), Sub(ToD(centroid), ToD(poly.m_vertices[i]))));
    }
    FUZZ_CHECK(depth < btol || poly.TestPoint(xf, ktMul(xf, centroid)));
    int face = in.Index(n);
    ktVec2 mid = 0.5f * (poly.m_vertices[face] + poly.m_vertices[(face + 1) % n]);
    FUZZ_CHECK(!poly.TestPoint(xf, ktMul(xf, mid + poly.m_normals[face])));

    // A clone copies every field.
    ktBlockAllocator allocator;
    ktShape* clone = poly.Clone(&allocator);
    FUZZ_CHECK(clone->GetType() == ktShape::e_polygon);
    const ktPolygonShape* copy = static_cast<const ktPolygonShape*>(clone);
    FUZZ_CHECK(copy->m_count == n && copy->m_radius == poly.m_radius);
    FUZZ_CHECK(memcmp(copy->m_vertices, poly.m_vertices, sizeof(poly.m_vertices)) == 0);
    FUZZ_CHECK(memcmp(copy->m_normals, poly.m_normals, sizeof(poly.m_normals)) == 0);
    clone->~ktShape();
    allocator.Free(clone, sizeof(ktPolygonShape));
}

// The hull vertices are input points and every input point lies inside the hull.
void CheckHullOf(const ktPolygonShape& poly, const ktVec2* points, int n, float tol)
{
    for (int i = 0; i < poly.m_count; ++i)
    {
        bool found = false;
        for (int j = 0; j < n && !found; ++j)
        {
            found = poly.m_vertices[i] == points[j];
        }
        FUZZ_CHECK(found);
    }
    for (int j = 0; j < n; ++j)
    {
        for (int i = 0; i < poly.m_count; ++i)
        {
            FUZZ_CHECK(ktDot(poly.m_normals[i], points[j] - poly.m_vertices[i]) <= tol);
        }
    }
}

// ------------------------------------------------------------------------------ input modes

void GridMode(ByteReader& in)
{
    int count = in.Index(13);
    float scale = ldexpf(1.0f, in.Index(6) - 4);
    ktVec2 points[12];
    std::vector<IPoint> ipoints;
    for (int i = 0; i < count; ++i)
    {
        ktVec2 g = in.GridPoint();
        points[i] = scale * g;
        if (i < kt_maxPolygonVertices)
        {
            ipoints.push_back(
                IPoint{static_cast<int64_t>(g.x * 64.0f), static_cast<int64_t>(g.y * 64.0f)});
        }
    }
    std::vector<IPoint> hull = ReferenceHull(ipoints);
    if (count >= 3 && hull.empty())
    {
        return; // all points collinear: outside the contract of Set
    }
    ktPolygonShape poly;
    poly.Set(points, count);
    FUZZ_CHECK(poly.m_count >= 3 && poly.m_count <= kt_maxPolygonVertices);
    if (count < 3)
    {
        ktPolygonShape box;
        box.SetAsBox(1.0f, 1.0f);
        FUZZ_CHECK(poly.m_count == 4 && poly.m_centroid == box.m_centroid);
        FUZZ_CHECK(memcmp(poly.m_vertices, box.m_vertices, 4 * sizeof(ktVec2)) == 0);
        FUZZ_CHECK(memcmp(poly.m_normals, box.m_normals, 4 * sizeof(ktVec2)) == 0);
        return;
    }
    FUZZ_CHECK(poly.m_count == static_cast<int>(hull.size()));
    for (int i = 0; i < poly.m_count; ++i)
    {
        ktVec2 expected(scale * (static_cast<float>(hull[i].x) / 64.0f),
                        scale * (static_cast<float>(hull[i].y) / 64.0f));
        FUZZ_CHECK(poly.m_vertices[i] == expected);
    }
    if (PolygonIsSound(poly))
    {
        CheckSoundPolygon(poly, in);
    }
}

void FreeMode(ByteReader& in, bool nearLine)
{
    int count = 3 + in.Index(10);
    ktVec2 points[12];
    ktVec2 a = in.Vec(-10.0f, 10.0f);
    ktVec2 b = in.Vec(-10.0f, 10.0f);
    ktVec2 n = ktCross(1.0f, b - a);
    float offset = ldexpf(1.0f, -in.Index(24));
    for (int i = 0; i < count; ++i)
    {
        if (nearLine)
        {
            float t = in.Range(-1.0f, 2.0f);
            float s = in.Range(-1.0f, 1.0f) * offset;
            points[i] = a + t * (b - a) + s * n;
        }
        else
        {
            points[i] = in.Vec(-10.0f, 10.0f);
        }
    }
    if (!SpansArea(points, count))
    {
        return;
    }
    ktPolygonShape poly;
    poly.Set(points, count);
    FUZZ_CHECK(poly.m_count >= 3 && poly.m_count <= kt_maxPolygonVertices);
    // Gift wrapping with exact orientations returns the exact hull, sliver or not.
    int used = count < kt_maxPolygonVertices ? count : kt_maxPolygonVertices;
    CheckHullOf(poly, points, used, 1e-4f * (1.0f + MaxAbs(points, used)));
    if (PolygonIsSound(poly))
    {
        CheckSoundPolygon(poly, in);
    }
}

void BoxMode(ByteReader& in)
{
    float hx = in.Range(0.01f, 10.0f);
    float hy = in.Range(0.01f, 10.0f);
    bool oriented = in.Bool();
    ktVec2 center(0.0f, 0.0f);
    ktPolygonShape poly;
    if (oriented)
    {
        center = in.Vec(-10.0f, 10.0f);
        poly.SetAsBox(hx, hy, center, in.Angle());
    }
    else
    {
        poly.SetAsBox(hx, hy);
    }
    FUZZ_CHECK(poly.m_count == 4);
    float density = in.Range(0.1f, 10.0f);
    ktMassData md;
    poly.ComputeMass(&md, density);
    double mass = 4.0 * hx * hy * density;
    double I = mass * ((hx * hx + hy * hy) / 3.0 + center.x * center.x + center.y * center.y);
    FUZZ_CHECK(Near(md.mass, mass, 1e-4 * mass));
    double extent = 1.0 + hx + hy + std::fabs(center.x) + std::fabs(center.y);
    FUZZ_CHECK(Near(md.center.x, center.x, 1e-5 * extent));
    FUZZ_CHECK(Near(md.center.y, center.y, 1e-5 * extent));
    FUZZ_CHECK(Near(md.I, I, 1e-3 * (I + mass * extent * extent)));
    CheckSoundPolygon(poly, in);
}

} // namespace

// ------------------------------------------------------------------------------ entry point

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    switch (in.Index(4))
    {
    case 0:
        GridMode(in);
        break;
    case 1:
        FreeMode(in, false);
        break;
    case 2:
        FreeMode(in, true);
        break;
    default:
        BoxMode(in);
        break;
    }
    return 0;
}
