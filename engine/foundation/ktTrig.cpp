// Sections: constants - range reduction - polynomials - sine and cosine - four at once - arc
// tangent.
//
// Every function here is a fixed sequence of IEEE double operations (each rounded to nearest once;
// the library is built without contraction into fused multiply-adds) and integer operations, so
// the results are the same on every conforming platform. The polynomials' errors are far below
// the final rounding to float.
#include "ktTrig.h"

#include "ktSettings.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{

// -------------------------------------------------------------------------------------- constants

constexpr double k_quarterPi = 0x1.921fb54442d18p-1;
constexpr double k_halfPi = 0x1.921fb54442d18p+0;
constexpr double k_pi = 0x1.921fb54442d18p+1;
constexpr double k_twoOverPi = 0x1.45f306dc9c883p-1;
constexpr double k_tanEighthPi = 0x1.a827999fcef32p-2;
constexpr double k_roundingShift = 0x1.8p52;

// pi/2 in three parts. The first two have 25 significant bits each, so that their products with a
// quadrant count below 2^27 are exact; the third holds the next 53 bits, 103 bits in all.
constexpr double k_halfPi1 = 0x1.921fb5p+0;
constexpr double k_halfPi2 = 0x1.110b46p-26;
constexpr double k_halfPi3 = 0x1.1a62633145c07p-54;

// The first 256 bits of the binary fraction 2/pi, most significant first: enough for the largest
// float exponent plus a 96-bit window.
constexpr uint32_t k_twoOverPiBits[8] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0,
                                         0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561};

// ------------------------------------------------------------------------------- range reduction

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float FromFloatBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

/// angle = quadrant * pi/2 + r with |r| <= pi/4 (a hair more where the quadrant count rounds a
/// tie).
struct Reduced
{
    int quadrant;
    double r;
};

/// For |angle| < 2^27. x - n * k_halfPi1 is exact: for |x| >= 1/2 both are multiples of 2^-24 and
/// their difference is below 1; for smaller x, n is 0. The two later subtractions round once each,
/// relative to r.
Reduced ReduceMedium(float angle)
{
    const double x = angle;
    // Adding 1.5 * 2^52 rounds to an integer, which then sits in the low bits of the sum.
    const double shifted = x * k_twoOverPi + k_roundingShift;
    const double fn = shifted - k_roundingShift;
    uint64_t low;
    std::memcpy(&low, &shifted, sizeof low);
    const int n = static_cast<int>(static_cast<uint32_t>(low));
    return {n, ((x - fn * k_halfPi1) - fn * k_halfPi2) - fn * k_halfPi3};
}

/// For a finite magnitude of at least 2^27, given as its float bits: the angle is m * 2^e with a
/// 24-bit integer m, and angle * 2/pi modulo 4 is m times a 96-bit window of the bits of 2/pi
/// (the bits before the window only add multiples of 4), computed exactly in integers.
Reduced ReduceHuge(uint32_t magnitudeBits)
{
    const int e = static_cast<int>(magnitudeBits >> 23) - 150;
    const uint64_t m = (magnitudeBits & 0x7fffffu) | 0x800000u;

    // The window starts at bit e - 2 of the fraction (bit 0 being worth 1/2): bit e - 1 is worth
    // 2^-(e - 1), times 2^e it is 2, and the bits above it give multiples of 4.
    const int first = e - 2;
    const int word = first >> 5;
    const int shift = first & 31;
    uint32_t w[3];
    for (int i = 0; i < 3; ++i)
    {
        const uint32_t high = k_twoOverPiBits[word + i];
        const uint32_t low = k_twoOverPiBits[word + i + 1];
        w[i] = shift == 0 ? high : (high << shift) | (low >> (32 - shift));
    }

    // m * w as 120 bits: bits 94 and 95 are the quadrant, the 94 below the fraction of it.
    const uint64_t p2 = m * w[2];
    const uint64_t p1 = m * w[1] + (p2 >> 32);
    const uint64_t p0 = m * w[0] + (p1 >> 32);
    int n = static_cast<int>((p0 >> 30) & 3u);
    int64_t f = static_cast<int64_t>(((p0 & 0x3fffffffu) << 32) | (p1 & 0xffffffffu));
    if (f >= (int64_t{1} << 61))
    {
        // A fraction of a half or more rounds up to the next quadrant.
        f -= int64_t{1} << 62;
        ++n;
    }
    const double fraction =
        (static_cast<double>(f) + static_cast<double>(p2 & 0xffffffffu) * 0x1p-32) * 0x1p-62;
    return {n, fraction * k_halfPi};
}

// ----------------------------------------------------------------------------------- polynomials

// sin(r) = r + r^3 S(r^2) and cos(r) = 1 + r^2 C(r^2) for |r| <= pi/4, with S and C fitted to
// the least maximum relative error of sin and cos over that interval (below 2^-37 and 2^-33);
// evaluated in Estrin's form, whose independent halves overlap in the processor.
constexpr double k_sin0 = -0.16666666640796923;
constexpr double k_sin1 = 0.008333329304826349;
constexpr double k_sin2 = -0.00019839312264149792;
constexpr double k_sin3 = 2.7181215764785632e-06;
constexpr double k_cos0 = -0.4999999969447439;
constexpr double k_cos1 = 0.04166662035694426;
constexpr double k_cos2 = -0.001388668164204316;
constexpr double k_cos3 = 2.4383566749452273e-05;

/// sin(r) from r and z = r^2. The sum of r = -0 and a zero product is +0; the sine has the sign of
/// r throughout, so the sign is copied back.
double SinSeries(double r, double z)
{
    const double p = (k_sin0 + k_sin1 * z) + (z * z) * (k_sin2 + k_sin3 * z);
    return std::copysign(r + (r * z) * p, r);
}

/// cos(r) from z = r^2.
double CosSeries(double z)
{
    const double p = (k_cos0 + k_cos1 * z) + (z * z) * (k_cos2 + k_cos3 * z);
    return 1.0 + z * p;
}

/// atan(u) for |u| <= tan(pi/8), to u^23: u + u^3 (-1/3 + u^2 (1/5 + u^2 (-1/7 + ...))).
double AtanSeries(double u)
{
    // (-1)^k / (2k + 1) for k = 1 ... 11.
    static constexpr double k_terms[11] = {-0.3333333333333333,  0.2,
                                           -0.14285714285714285, 0.1111111111111111,
                                           -0.09090909090909091, 0.07692307692307693,
                                           -0.06666666666666667, 0.058823529411764705,
                                           -0.05263157894736842, 0.047619047619047616,
                                           -0.043478260869565216};
    const double u2 = u * u;
    double p = k_terms[10];
    for (int k = 9; k >= 0; --k)
    {
        p = k_terms[k] + u2 * p;
    }
    return u + u * u2 * p;
}

/// atan(t) for 0 <= t <= 1: beyond tan(pi/8) through atan(t) = pi/4 + atan((t - 1) / (t + 1)).
double AtanUnit(double t)
{
    if (t <= k_tanEighthPi)
    {
        return AtanSeries(t);
    }
    return k_quarterPi + AtanSeries((t - 1.0) / (t + 1.0));
}

} // namespace

// --------------------------------------------------------------------------- sine and cosine

void ktSinCos(float angle, float* sine, float* cosine)
{
    const uint32_t bits = FloatBits(angle);
    const uint32_t magnitude = bits & 0x7fffffffu;
    if (magnitude <= 0x3f490fdbu) // pi/4 rounded up: no reduction
    {
        const double r = angle;
        const double z = r * r;
        *sine = static_cast<float>(SinSeries(r, z));
        *cosine = static_cast<float>(CosSeries(z));
        return;
    }
    Reduced q;
    if (magnitude < 0x4d000000u) // 2^27
    {
        q = ReduceMedium(angle);
    }
    else if (magnitude < 0x7f800000u) // finite
    {
        q = ReduceHuge(magnitude);
        if ((bits >> 31) != 0u)
        {
            q.quadrant = -q.quadrant;
            q.r = -q.r;
        }
    }
    else
    {
        *sine = angle - angle;
        *cosine = *sine;
        return;
    }

    const double z = q.r * q.r;
    const double s = SinSeries(q.r, z);
    const double c = CosSeries(z);
    // sin(n pi/2 + r) and cos(n pi/2 + r) are +-sin r and +-cos r, swapped for odd n; chosen and
    // negated on the bits, without a branch the angles would make unpredictable.
    const uint32_t swap = 0u - static_cast<uint32_t>(q.quadrant & 1);
    const uint32_t sBits = FloatBits(static_cast<float>(s));
    const uint32_t cBits = FloatBits(static_cast<float>(c));
    const uint32_t sineSign = static_cast<uint32_t>(q.quadrant & 2) << 30;
    const uint32_t cosineSign = static_cast<uint32_t>((q.quadrant + 1) & 2) << 30;
    *sine = FromFloatBits(((sBits & ~swap) | (cBits & swap)) ^ sineSign);
    *cosine = FromFloatBits(((cBits & ~swap) | (sBits & swap)) ^ cosineSign);
}

// ------------------------------------------------------------------------------- four at once

#if defined(__SSE2__)
namespace
{

KT_FORCE_INLINE __m128d Splat(double value)
{
    return _mm_set1_pd(value);
}

/// Two lanes of ktSinCos's medium path (ReduceMedium, SinSeries, CosSeries), operation for
/// operation. Below pi/4 the reduction leaves r = angle (the quadrant count is 0, and x - 0 is x
/// even for x = -0), so the scalar shortcut there is the same arithmetic. Returns the sine and
/// cosine of r rounded to float in the two low lanes, and the doubles' low words, whose first and
/// third hold the quadrants.
struct TwoLanes
{
    __m128 s, c;
    __m128i low;
};

/// The polynomials of two reduced angles r (|r| <= pi/4), in double precision: the sine, with the
/// sign of r (so that -0 stays -0), and the cosine.
KT_FORCE_INLINE void PolynomialsTwo(__m128d r, __m128d* sine, __m128d* cosine)
{
    const __m128d z = _mm_mul_pd(r, r);
    const __m128d zz = _mm_mul_pd(z, z);
    const __m128d sp =
        _mm_add_pd(_mm_add_pd(Splat(k_sin0), _mm_mul_pd(Splat(k_sin1), z)),
                   _mm_mul_pd(zz, _mm_add_pd(Splat(k_sin2), _mm_mul_pd(Splat(k_sin3), z))));
    const __m128d signBit = Splat(-0.0);
    const __m128d s = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, z), sp));
    *sine = _mm_or_pd(_mm_andnot_pd(signBit, s), _mm_and_pd(signBit, r)); // copysign
    const __m128d cp =
        _mm_add_pd(_mm_add_pd(Splat(k_cos0), _mm_mul_pd(Splat(k_cos1), z)),
                   _mm_mul_pd(zz, _mm_add_pd(Splat(k_cos2), _mm_mul_pd(Splat(k_cos3), z))));
    *cosine = _mm_add_pd(Splat(1.0), _mm_mul_pd(z, cp));
}

KT_FORCE_INLINE TwoLanes SinCosTwo(__m128d x)
{
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, Splat(k_twoOverPi)), Splat(k_roundingShift));
    const __m128d fn = _mm_sub_pd(shifted, Splat(k_roundingShift));
    const __m128d r = _mm_sub_pd(_mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(fn, Splat(k_halfPi1))),
                                            _mm_mul_pd(fn, Splat(k_halfPi2))),
                                 _mm_mul_pd(fn, Splat(k_halfPi3)));
    __m128d sine;
    __m128d cosine;
    PolynomialsTwo(r, &sine, &cosine);
    return {_mm_cvtpd_ps(sine), _mm_cvtpd_ps(cosine), _mm_castpd_si128(shifted)};
}

/// SinCosTwo for angles of magnitude at most pi/4, where the quadrant count is 0 and the reduction
/// leaves r = x (x - 0 * k is x, also for x = -0): the same polynomials of the same r, without the
/// reduction and the quadrant's swap and signs, which change nothing there.
KT_FORCE_INLINE void SinCosTwoSmall(__m128d r, __m128* sine, __m128* cosine)
{
    __m128d s;
    __m128d c;
    PolynomialsTwo(r, &s, &c);
    *sine = _mm_cvtpd_ps(s);
    *cosine = _mm_cvtpd_ps(c);
}

/// Whether every one of four angles lies within pi/4, where SinCosTwoSmall applies.
KT_FORCE_INLINE bool AllSmall(__m128 a)
{
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(a), _mm_set1_epi32(0x7fffffff));
    return _mm_movemask_epi8(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x3f490fdb))) == 0;
}

/// SinCosTwoSmall of four angles, stored.
KT_FORCE_INLINE void SinCosFourSmall(__m128 a, float sine[4], float cosine[4])
{
    __m128 lowSine, lowCosine, highSine, highCosine;
    SinCosTwoSmall(_mm_cvtps_pd(a), &lowSine, &lowCosine);
    SinCosTwoSmall(_mm_cvtps_pd(_mm_movehl_ps(a, a)), &highSine, &highCosine);
    _mm_storeu_ps(sine, _mm_movelh_ps(lowSine, highSine));
    _mm_storeu_ps(cosine, _mm_movelh_ps(lowCosine, highCosine));
}

} // namespace
#endif

void ktSinCosFour(const float angle[4], float sine[4], float cosine[4])
{
#if defined(__SSE2__)
    const __m128 a = _mm_loadu_ps(angle);
    // Every angle within pi/4 (bodies near their starting orientation, the common case): no
    // reduction.
    if (AllSmall(a))
    {
        SinCosFourSmall(a, sine, cosine);
        return;
    }
    const __m128i magnitude = _mm_and_si128(_mm_castps_si128(a), _mm_set1_epi32(0x7fffffff));
    // A magnitude of 2^27 or more, or no number, takes the scalar paths.
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(magnitude, _mm_set1_epi32(0x4cffffff))) == 0)
    {
        const TwoLanes low = SinCosTwo(_mm_cvtps_pd(a));
        const TwoLanes high = SinCosTwo(_mm_cvtps_pd(_mm_movehl_ps(a, a)));
        const __m128i s = _mm_castps_si128(_mm_movelh_ps(low.s, high.s));
        const __m128i c = _mm_castps_si128(_mm_movelh_ps(low.c, high.c));
        const __m128i n = _mm_castps_si128(_mm_shuffle_ps(
            _mm_castsi128_ps(low.low), _mm_castsi128_ps(high.low), _MM_SHUFFLE(2, 0, 2, 0)));

        // As in ktSinCos: swapped for odd quadrants, negated by the quadrant's second bit.
        const __m128i one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
        const __m128i swap = _mm_sub_epi32(_mm_setzero_si128(), _mm_and_si128(n, one));
        const __m128i sineSign = _mm_slli_epi32(_mm_and_si128(n, two), 30);
        const __m128i cosineSign = _mm_slli_epi32(_mm_and_si128(_mm_add_epi32(n, one), two), 30);
        const __m128i sineBits = _mm_xor_si128(
            _mm_or_si128(_mm_andnot_si128(swap, s), _mm_and_si128(c, swap)), sineSign);
        const __m128i cosineBits = _mm_xor_si128(
            _mm_or_si128(_mm_andnot_si128(swap, c), _mm_and_si128(s, swap)), cosineSign);
        _mm_storeu_ps(sine, _mm_castsi128_ps(sineBits));
        _mm_storeu_ps(cosine, _mm_castsi128_ps(cosineBits));
        return;
    }
#endif
    for (int i = 0; i < 4; ++i)
    {
        ktSinCos(angle[i], sine + i, cosine + i);
    }
}

void ktSinCosEight(const float angle[8], float sine[8], float cosine[8])
{
#if defined(__SSE2__)
    // Both halves small: one pass, whose constants are loaded once for all eight.
    const __m128 low = _mm_loadu_ps(angle);
    const __m128 high = _mm_loadu_ps(angle + 4);
    if (AllSmall(low) && AllSmall(high))
    {
        SinCosFourSmall(low, sine, cosine);
        SinCosFourSmall(high, sine + 4, cosine + 4);
        return;
    }
#endif
    ktSinCosFour(angle, sine, cosine);
    ktSinCosFour(angle + 4, sine + 4, cosine + 4);
}

// ------------------------------------------------------------------------------------ arc tangent

float ktAtan2(float y, float x)
{
    if (std::isnan(x) || std::isnan(y))
    {
        return x + y;
    }
    const double a = std::fabs(static_cast<double>(y));
    const double b = std::fabs(static_cast<double>(x));
    double angle;
    if (a > b)
    {
        // An infinite a over a finite b gives b / a = 0, so pi/2.
        angle = k_halfPi - AtanUnit(b / a);
    }
    else if (a == 0.0)
    {
        // Also for b = 0, where a / b would be NaN.
        angle = 0.0;
    }
    else if (std::isinf(a))
    {
        angle = k_quarterPi; // both infinite
    }
    else
    {
        angle = AtanUnit(a / b);
    }
    if (std::signbit(x))
    {
        angle = k_pi - angle;
    }
    return static_cast<float>(std::copysign(angle, static_cast<double>(y)));
}
