// Ray casts against shapes of every kind and through a dynamic tree.
// Sections: reference intersections - shape ray casts - tree ray casts - entry point.
//
// Input: a mode byte, then either a shape, a transform and a ray, or a set of boxes and rays.
// Shapes: every reported hit lies on the shape's boundary within [0, maxFraction] with a unit
// normal facing the ray's start, and hit or miss and the fraction agree with an independent
// double-precision intersection wherever the case is not grazing (tangent rays, rays through a
// vertex, starts on the boundary, hits at maxFraction).
// Tree: a callback that clips to each exact box hit must end with the closest box of a brute-force
// scan; one that ignores every hit must be offered every box the segment crosses; one that stops
// after k calls must get exactly k calls.

#include "FuzzCommon.h"

#include "collision/ktDynamicTree.h"

#include <vector>

using namespace fuzz;

namespace
{

// ------------------------------------------------------------------------------ reference

// Result of a reference intersection: whether the ray hits, where, and whether the case is too
// close to a decision boundary for single precision to be held to it.
struct RefHit
{
    bool hit = false;
    double t = 0.0;
    bool ambiguous = false;
};

// Crossing of the ray's line with segment a-b: t along the ray, u along the segment.
RefHit SegmentHit(const Ray& ray, DVec2 a, DVec2 b)
{
    RefHit r;
    DVec2 e = Sub(b, a);
    double denom = Cross(ray.d, e);
    double lenE = Len(e);
    if (std::fabs(denom) <= 1e-3 * Len(ray.d) * lenE)
    {
        // Parallel: a miss unless the ray runs along the segment.
        double off = std::fabs(Cross(Sub(a, ray.p1), ray.d)) / Len(ray.d);
        r.ambiguous = off < 10.0 * ray.tolD + 1e-3 * lenE;
        return r;
    }
    DVec2 w = Sub(a, ray.p1);
    double t = Cross(w, e) / denom;
    double u = Cross(w, ray.d) / denom;
    double tolU = ray.tolD / lenE;
    r.ambiguous = std::fabs(u) < tolU || std::fabs(u - 1.0) < tolU || std::fabs(t) < ray.tolT ||
                  std::fabs(t - ray.maxFraction) < ray.tolT;
    r.hit = t >= 0.0 && t <= ray.maxFraction && u >= 0.0 && u <= 1.0;
    r.t = t;
    return r;
}

RefHit CircleHit(const Ray& ray, DVec2 c, double radius)
{
    RefHit r;
    DVec2 s = Sub(ray.p1, c);
    double start = Len(s);
    double h = std::fabs(Cross(s, ray.d)) / Len(ray.d);
    r.ambiguous = std::fabs(start - radius) < ray.tolD || std::fabs(h - radius) < ray.tolD;
    if (start < radius || h > radius)
    {
        return r;
    }
    double a = Dot(ray.d, ray.d);
    double b = Dot(s, ray.d);
    double t = (-b - std::sqrt(std::fmax(0.0, b * b - a * (Dot(s, s) - radius * radius)))) / a;
    r.ambiguous = r.ambiguous || std::fabs(t - ray.maxFraction) < ray.tolT;
    r.hit = t >= 0.0 && t <= ray.maxFraction;
    r.t = t;
    return r;
}

// A convex polygon, counter-clockwise: the first boundary crossing, or a miss when the ray starts
// inside.
RefHit PolygonHit(const Ray& ray, const DVec2* v, int n)
{
    RefHit r;
    double depth = INFINITY; // distance of the start inside the polygon, negative outside
    for (int i = 0; i < n; ++i)
    {
        DVec2 e = Sub(v[(i + 1) % n], v[i]);
        depth = std::fmin(depth, Cross(e, Sub(ray.p1, v[i])) / Len(e));
    }
    r.ambiguous = std::fabs(depth) < ray.tolD;
    if (depth > 0.0)
    {
        return r;
    }
    r.t = INFINITY;
    for (int i = 0; i < n; ++i)
    {
        RefHit s = SegmentHit(ray, v[i], v[(i + 1) % n]);
        r.ambiguous = r.ambiguous || s.ambiguous;
        if (s.hit && s.t < r.t)
        {
            r.hit = true;
            r.t = s.t;
        }
    }
    return r;
}

// ------------------------------------------------------------------------------ shape ray casts

void ShapeMode(ByteReader& in)
{
    AnyShape shape;
    shape.Decode(in, 0xF);
    int child = in.Index(shape.Get()->GetChildCount());
    ktTransform xf = in.Transform(5.0f);
    ktRayCastInput input;
    input.p1 = in.Vec(-12.0f, 12.0f);
    input.p2 = input.p1 + in.Vec(-15.0f, 15.0f);
    input.maxFraction = in.Range(0.0f, 1.0f);
    if ((input.p2 - input.p1).Length() < 0.01f)
    {
        return;
    }

    Ray ray;
    ray.p1 = ToD(input.p1);
    ray.d = Sub(ToD(input.p2), ray.p1);
    ray.maxFraction = input.maxFraction;
    ray.tolD = 2e-4 * (1.0 + 30.0);
    ray.tolT = ray.tolD / Len(ray.d);

    // The reference, and the boundary the hit point must lie on.
    RefHit ref;
    DVec2 v[kt_maxPolygonVertices];
    int n = 0;
    DVec2 center{0.0, 0.0};
    double radius = 0.0;
    const ktShape* s = shape.Get();
    ktEdgeShape edge;
    switch (shape.type)
    {
    case ktShape::e_circle:
        center = ToD(ktMul(xf, shape.circle.m_p));
        radius = shape.circle.m_radius;
        ref = CircleHit(ray, center, radius);
        break;
    case ktShape::e_polygon:
        n = shape.polygon.m_count;
        for (int i = 0; i < n; ++i)
        {
            v[i] = ToD(ktMul(xf, shape.polygon.m_vertices[i]));
        }
        ref = PolygonHit(ray, v, n);
        break;
    default:
        if (shape.type == ktShape::e_chain)
        {
            shape.chain.GetChildEdge(&edge, child);
        }
        else
        {
            edge = shape.edge;
        }
        n = 2;
        v[0] = ToD(ktMul(xf, edge.m_vertex1));
        v[1] = ToD(ktMul(xf, edge.m_vertex2));
        ref = SegmentHit(ray, v[0], v[1]);
        break;
    }

    ktRayCastOutput out;
    bool hit = s->RayCast(&out, input, xf, child);
    if (!ref.ambiguous)
    {
        FUZZ_CHECK(hit == ref.hit);
        if (hit)
        {
            FUZZ_CHECK(std::fabs(out.fraction - ref.t) <= ray.tolT);
        }
    }
    if (!hit)
    {
        return;
    }
    FUZZ_CHECK(Finite(out.fraction) && out.fraction >= 0.0f && out.fraction <= input.maxFraction);
    FUZZ_CHECK(Finite(out.normal) && std::fabs(out.normal.Length() - 1.0f) < 1e-4f);
    DVec2 point{ray.p1.x + out.fraction * ray.d.x, ray.p1.y + out.fraction * ray.d.y};
    DVec2 normal = ToD(out.normal);
    if (shape.type == ktShape::e_circle)
    {
        DVec2 radial = Sub(point, center);
        FUZZ_CHECK(std::fabs(Len(radial) - radius) <= ray.tolD);
        // A position error δ of the hit turns the normal by about δ / radius.
        FUZZ_CHECK(Len(Sub(normal, DVec2{radial.x / radius, radial.y / radius})) <=
                   2.0 * ray.tolD / radius + 1e-4);
        return;
    }
    // On the boundary, facing the start.
    double onBoundary = INFINITY;
    int edges = n == 2 ? 1 : n;
    for (int i = 0; i < edges; ++i)
    {
        onBoundary = std::fmin(onBoundary, PointSegmentDistance(point, v[i], v[(i + 1) % n]));
    }
    FUZZ_CHECK(onBoundary <= ray.tolD);
    FUZZ_CHECK(Dot(normal, ray.d) <= 1e-4 * Len(ray.d));
    if (n == 2)
    {
        DVec2 e = Sub(v[1], v[0]);
        FUZZ_CHECK(std::fabs(Dot(normal, e)) <= 1e-4 * Len(e));
    }
    else
    {
        bool isFaceNormal = false;
        for (int i = 0; i < n; ++i)
        {
            DVec2 fn = ToD(ktMul(xf.q, shape.polygon.m_normals[i]));
            isFaceNormal = isFaceNormal || Len(Sub(fn, normal)) <= 1e-5;
        }
        FUZZ_CHECK(isFaceNormal);
    }
}

// ------------------------------------------------------------------------------ tree ray casts

struct TreeCallback
{
    enum Mode
    {
        e_closest,
        e_ignore,
        e_stop
    };
    const ktDynamicTree* tree;
    ktRayCastInput original;
    Mode mode;
    int stopAfter;
    int calls = 0;
    float clip;
    std::vector<int> seen;

    float RayCastCallback(const ktRayCastInput& input, int proxyId)
    {
        FUZZ_CHECK(input.p1 == original.p1 && input.p2 == original.p2);
        FUZZ_CHECK(input.maxFraction == clip);
        ++calls;
        seen.push_back(proxyId);
        if (mode == e_ignore)
        {
            return -1.0f;
        }
        if (mode == e_stop)
        {
            FUZZ_CHECK(calls <= stopAfter);
            return calls == stopAfter ? 0.0f : -1.0f;
        }
        ktRayCastOutput out;
        if (!tree->GetFatAABB(proxyId).RayCast(&out, input))
        {
            return -1.0f;
        }
        FUZZ_CHECK(out.fraction >= 0.0f && out.fraction <= input.maxFraction);
        clip = out.fraction;
        return out.fraction;
    }
};

void TreeMode(ByteReader& in)
{
    ktDynamicTree tree;
    std::vector<int> ids;
    int count = 1 + in.Index(40);
    for (int i = 0; i < count; ++i)
    {
        ktVec2 c = in.Vec(-20.0f, 20.0f);
        ktVec2 h = in.Vec(0.01f, 4.0f);
        ktAABB box;
        box.lowerBound = c - h;
        box.upperBound = c + h;
        ids.push_back(tree.CreateProxy(box, nullptr));
    }
    int rays = 1 + in.Index(4);
    for (int r = 0; r < rays; ++r)
    {
        TreeCallback cb;
        cb.tree = &tree;
        cb.original.p1 = in.Vec(-25.0f, 25.0f);
        cb.original.p2 = cb.original.p1 + in.Vec(-40.0f, 40.0f);
        cb.original.maxFraction = in.Range(0.05f, 1.0f);
        cb.clip = cb.original.maxFraction;
        cb.mode = static_cast<TreeCallback::Mode>(in.Index(3));
        cb.stopAfter = 1 + in.Index(count);
        if ((cb.original.p2 - cb.original.p1).Length() < 0.01f)
        {
            continue;
        }
        tree.RayCast(&cb, cb.original);

        Ray ray;
        ray.p1 = ToD(cb.original.p1);
        ray.d = Sub(ToD(cb.original.p2), ray.p1);
        ray.maxFraction = cb.original.maxFraction;
        ray.tolD = 1e-3;
        ray.tolT = ray.tolD / Len(ray.d);

        // Brute force over every box: the exact closest hit, and the boxes the segment crosses
        // clearly (even when shrunk by the tolerance).
        float closest = cb.original.maxFraction;
        bool any = false;
        int crossed = 0;
        double closestShrunk = INFINITY;
        for (int id : ids)
        {
            const ktAABB& fat = tree.GetFatAABB(id);
            ktRayCastOutput out;
            if (fat.RayCast(&out, cb.original))
            {
                any = true;
                closest = ktMin(closest, out.fraction);
            }
            DVec2 lower{fat.lowerBound.x + ray.tolD, fat.lowerBound.y + ray.tolD};
            DVec2 upper{fat.upperBound.x - ray.tolD, fat.upperBound.y - ray.tolD};
            double entry = SegmentBoxEntry(ray, lower, upper);
            if (entry < 0.0)
            {
                continue;
            }
            ++crossed;
            bool seen = false;
            for (int s : cb.seen)
            {
                seen = seen || s == id;
            }
            if (cb.mode == TreeCallback::e_ignore)
            {
                FUZZ_CHECK(seen);
            }
            // A start outside the box (even grown by the tolerance) makes the crossing a hit.
            DVec2 grownLower{fat.lowerBound.x - ray.tolD, fat.lowerBound.y - ray.tolD};
            DVec2 grownUpper{fat.upperBound.x + ray.tolD, fat.upperBound.y + ray.tolD};
            if (SegmentBoxEntry(ray, grownLower, grownUpper) > 0.0)
            {
                closestShrunk = std::fmin(closestShrunk, entry);
            }
        }
        if (cb.mode == TreeCallback::e_closest)
        {
            if (any)
            {
                FUZZ_CHECK(cb.clip >= closest);
            }
            FUZZ_CHECK(cb.clip <= closestShrunk + ray.tolT);
        }
        if (cb.mode == TreeCallback::e_stop && crossed >= cb.stopAfter)
        {
            FUZZ_CHECK(cb.calls == cb.stopAfter);
        }
    }
}

} // namespace

// ------------------------------------------------------------------------------ entry point

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    if (in.Index(2) == 0)
    {
        ShapeMode(in);
    }
    else
    {
        TreeMode(in);
    }
    return 0;
}
