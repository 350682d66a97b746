// GJK distance between two shape children of any kind, cold and warm-started, and the exact
// shape overlap test.
// Sections: reference - checks - entry point.
//
// Input: shape A, its child, shape B, its child, two transforms, the radii flag, then a small
// motion of B for the warm-started second call.
// Checked against the brute-force distance of the two vertex sets (double precision): the distance,
// the witness points, the cache, the iteration bound and the overlap verdict.

#include "FuzzCommon.h"

#include "collision/ktDistance.h"

using namespace fuzz;

namespace
{

// ------------------------------------------------------------------------------ reference

// ------------------------------------------------------------------------------ checks

void CheckDistance(const ktDistanceInput& input, const ktSimplexCache& cache,
                   const ktDistanceOutput& out, double tol)
{
    FUZZ_CHECK(out.iterations >= 0 && out.iterations <= 20);
    FUZZ_CHECK(kt_gjkMaxIters <= 20);
    FUZZ_CHECK(Finite(out.pointA) && Finite(out.pointB) && Finite(out.distance));
    FUZZ_CHECK(out.distance >= 0.0f);
    FUZZ_CHECK(cache.count >= 1 && cache.count <= 3);
    for (int i = 0; i < cache.count; ++i)
    {
        FUZZ_CHECK(cache.indexA[i] < input.proxyA.m_count);
        FUZZ_CHECK(cache.indexB[i] < input.proxyB.m_count);
    }

    Hull a = ToWorld(input.transformA, input.proxyA);
    Hull b = ToWorld(input.transformB, input.proxyB);
    double core = ConvexDistance(a, b);
    double rA = input.proxyA.m_radius;
    double rB = input.proxyB.m_radius;
    DVec2 pA = ToD(out.pointA);
    DVec2 pB = ToD(out.pointB);
    if (!input.useRadii)
    {
        FUZZ_CHECK(std::fabs(out.distance - core) <= tol);
        FUZZ_CHECK(std::fabs(Len(Sub(pB, pA)) - out.distance) <= tol);
        FUZZ_CHECK(ConvexDistance(a, Point(pA.x, pA.y)) <= tol);
        FUZZ_CHECK(ConvexDistance(b, Point(pB.x, pB.y)) <= tol);
        return;
    }
    double expected = core > rA + rB ? core - rA - rB : 0.0;
    FUZZ_CHECK(std::fabs(out.distance - expected) <= tol);
    if (out.distance > tol)
    {
        FUZZ_CHECK(std::fabs(ConvexDistance(a, Point(pA.x, pA.y)) - rA) <= tol);
        FUZZ_CHECK(std::fabs(ConvexDistance(b, Point(pB.x, pB.y)) - rB) <= tol);
    }
    else if (out.distance == 0.0f)
    {
        FUZZ_CHECK(out.pointA == out.pointB);
    }
}

} // namespace

// ------------------------------------------------------------------------------ entry point

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReader in(data, size);
    const unsigned allKinds = 0xF;
    AnyShape shapeA, shapeB;
    shapeA.Decode(in, allKinds);
    int childA = in.Index(shapeA.Get()->GetChildCount());
    shapeB.Decode(in, allKinds);
    int childB = in.Index(shapeB.Get()->GetChildCount());

    ktDistanceInput input;
    input.proxyA.Set(shapeA.Get(), childA);
    input.proxyB.Set(shapeB.Get(), childB);
    input.transformA = in.Transform(5.0f);
    input.transformB.p = input.transformA.p + in.Vec(-8.0f, 8.0f);
    input.transformB.q.Set(in.Angle());
    input.useRadii = in.Bool();
    double tol =
        5e-4 * (1.0 + 10.0 + ktMax(ktAbs(input.transformA.p.x), ktAbs(input.transformA.p.y)));

    ktSimplexCache cache;
    cache.count = 0;
    ktDistanceOutput out;
    ktDistance(&out, &cache, &input);
    CheckDistance(input, cache, out, tol);

    // The exact overlap test agrees with the reference wherever the verdict is clear.
    {
        Hull a = ToWorld(input.transformA, input.proxyA);
        Hull b = ToWorld(input.transformB, input.proxyB);
        double gap = ConvexDistance(a, b) - input.proxyA.m_radius - input.proxyB.m_radius;
        bool overlap = ktTestOverlap(shapeA.Get(), childA, shapeB.Get(), childB, input.transformA,
                                     input.transformB);
        if (gap > tol)
        {
            FUZZ_CHECK(!overlap);
        }
        if (gap < -tol)
        {
            FUZZ_CHECK(overlap);
        }
    }

    // Warm start from the cache after a small motion of B.
    input.transformB.p += in.Vec(-0.1f, 0.1f);
    input.transformB.q.Set(input.transformB.q.GetAngle() + in.Range(-0.1f, 0.1f));
    ktDistance(&out, &cache, &input);
    CheckDistance(input, cache, out, tol);
    return 0;
}
