// Time of impact of two shape children of any kind moving along sweeps.
// Sections: helpers - entry point.
//
// Input: shape A and child, shape B and child, the two sweeps (optionally without rotation), tMax.
// Always checked: a final state, t within [0, tMax] and consistent with the state, the iteration
// bounds of the outer loop, the root finder and GJK, and that a touching result is within target
// plus tolerance. For sweeps without rotation conservative advancement is exact, so then also:
// between 0 and the reported time the shapes never come closer than target minus tolerance, and
// an overlap is reported only for shapes that overlap at time 0 (brute-force distance).

#include "FuzzCommon.h"

#include "collision/ktTimeOfImpact.h"

using namespace fuzz;

namespace
{

// ------------------------------------------------------------------------------ helpers

ktSweep DecodeSweep(ByteReader& in, bool rotate)
{
    ktSweep s;
    s.localCenter = in.Vec(-1.0f, 1.0f);
    s.c0 = in.Vec(-10.0f, 10.0f);
    s.c = s.c0 + in.Vec(-12.0f, 12.0f);
    s.a0 = in.Range(-10.0f, 10.0f);
    s.a = rotate ? s.a0 + in.Range(-4.0f, 4.0f) : s.a0;
    s.alpha0 = 0.0f;
    return s;
}

// Brute-force core distance of the two proxies at time t of their sweeps.
double CoreDistance(const ktTOIInput& input, float t)
{
    ktTransform xfA, xfB;
    input.sweepA.GetTransform(&xfA, t);
    input.sweepB.GetTransform(&xfB, t);
    return ConvexDistance(ToWorld(xfA, input.proxyA), ToWorld(xfB, input.proxyB));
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

    bool rotate = in.Bool();
    ktTOIInput input;
    input.proxyA.Set(shapeA.Get(), childA);
    input.proxyB.Set(shapeB.Get(), childB);
    input.sweepA = DecodeSweep(in, rotate);
    input.sweepB = DecodeSweep(in, rotate);
    input.tMax = in.Range(0.05f, 1.0f);

    ktTOIOutput out;
    ktTimeOfImpact(&out, &input);

    FUZZ_CHECK(kt_toiMaxIters <= 20 && kt_toiMaxRootIters <= 50 && kt_gjkMaxIters <= 20);
    FUZZ_CHECK(out.state == ktTOIOutput::e_failed || out.state == ktTOIOutput::e_overlapped ||
               out.state == ktTOIOutput::e_touching || out.state == ktTOIOutput::e_separated);
    FUZZ_CHECK(Finite(out.t) && out.t >= 0.0f && out.t <= input.tMax);
    if (out.state == ktTOIOutput::e_overlapped)
    {
        FUZZ_CHECK(out.t == 0.0f);
    }
    if (out.state == ktTOIOutput::e_separated)
    {
        FUZZ_CHECK(out.t == input.tMax);
    }

    double target =
        ktMax(kt_linearSlop, input.proxyA.m_radius + input.proxyB.m_radius - 3.0f * kt_linearSlop);
    double tolerance = 0.25 * kt_linearSlop;
    // Positions reach about 30 units, where single precision resolves about 2e-6.
    double eps = 1e-4;
    if (out.state == ktTOIOutput::e_touching)
    {
        FUZZ_CHECK(CoreDistance(input, out.t) < target + tolerance + eps);
    }
    if (rotate)
    {
        return 0;
    }
    if (out.state == ktTOIOutput::e_overlapped)
    {
        FUZZ_CHECK(CoreDistance(input, 0.0f) <= eps);
        return 0;
    }
    // Conservative advancement never steps past the target separation (shapes that start closer
    // than that are reported at once).
    double floor = ktMin(static_cast<float>(CoreDistance(input, 0.0f)),
                         static_cast<float>(target - tolerance)) -
                   eps;
    const int samples = 16;
    for (int i = 0; i <= samples; ++i)
    {
        float t = out.t * static_cast<float>(i) / static_cast<float>(samples);
        FUZZ_CHECK(CoreDistance(input, t) > floor);
    }
    return 0;
}
