// The engine's sine, cosine and arc tangent against the C library's double-precision functions
// (correct to well under a float's rounding error, also for huge arguments) over dense sweeps:
// every 257th float bit pattern of either sign from the denormals to the largest finite value,
// the floats next to the multiples of pi/2 up to large quadrant counts, arc tangents of every
// direction and of ratios from the denormals to the infinities, and the exact values the C
// conventions fix for signed zeros, infinities and NaN. The maximum error of the engine's
// functions and, for comparison, of the C library's float functions over the same arguments are
// printed. The four-at-once sine and cosine must give the bits of the single one.
#include "foundation/ktTrig.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace
{

// Rounding a double to float is worth half a unit; what the double evaluation adds must stay
// far below the next tenth.
constexpr double k_maxUlps = 0.51;

float FromBits(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

/// |got - exact| in units of the float spacing at the exact value.
double UlpError(float got, double exact)
{
    int exponent = 0;
    std::frexp(exact, &exponent);
    const double ulp = std::ldexp(1.0, std::max(exponent - 24, -149));
    return std::fabs(static_cast<double>(got) - exact) / ulp;
}

/// The largest error seen and its argument, for the engine's function and the C library's.
struct WorstError
{
    const char* name;
    double ours = 0.0;
    double library = 0.0;
    float oursAt = 0.0f;
    float oursAt2 = 0.0f;

    void Add(double oursError, double libraryError, float at, float at2 = 0.0f)
    {
        if (oursError > ours)
        {
            ours = oursError;
            oursAt = at;
            oursAt2 = at2;
        }
        library = std::max(library, libraryError);
    }

    void Report() const
    {
        std::printf("%-6s max error %.4f ulp at (%a, %a); C library %.4f ulp\n", name, ours,
                    static_cast<double>(oursAt), static_cast<double>(oursAt2), library);
        EXPECT_LE(ours, k_maxUlps) << name << " at " << oursAt << ", " << oursAt2;
    }
};

void AddSinCos(float x, WorstError* sine, WorstError* cosine)
{
    float s, c;
    ktSinCos(x, &s, &c);
    const double exactS = std::sin(static_cast<double>(x));
    const double exactC = std::cos(static_cast<double>(x));
    sine->Add(UlpError(s, exactS), UlpError(std::sin(x), exactS), x);
    cosine->Add(UlpError(c, exactC), UlpError(std::cos(x), exactC), x);
}

void AddAtan2(float y, float x, WorstError* worst)
{
    const double exact = std::atan2(static_cast<double>(y), static_cast<double>(x));
    worst->Add(UlpError(ktAtan2(y, x), exact), UlpError(std::atan2(y, x), exact), y, x);
}

/// Arguments of the arc tangent sweep's second coordinate: zeros, denormals, small, ordinary,
/// large and infinite magnitudes, both signs.
std::vector<float> RatioPartners()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float magnitudes[] = {0.0f,    FromBits(1), FromBits(0x7fffff),
                                FLT_MIN, 1e-30f,      3e-8f,
                                0.125f,  0.7f,        1.0f,
                                1.5f,    3.0f,        1000.0f,
                                1e10f,   3e30f,       FLT_MAX,
                                inf};
    std::vector<float> values;
    for (float m : magnitudes)
    {
        values.push_back(m);
        values.push_back(-m);
    }
    return values;
}

// The floats next to k pi/2, where one of the two is tiny and all its bits come from the
// reduction. The counts go past 2^27, where the reduction switches to the integer window of 2/pi.
std::vector<float> NextToQuadrantBoundaries()
{
    std::vector<float> angles;
    std::vector<double> counts;
    for (int k = -3000; k <= 3000; ++k)
    {
        counts.push_back(k);
    }
    for (int p = 12; p <= 120; ++p)
    {
        for (double odd : {1.0, 3.0, 7.0, 11.0})
        {
            counts.push_back(std::ldexp(odd, p) + 1.0);
            counts.push_back(-std::ldexp(odd, p) - 1.0);
        }
    }
    for (double k : counts)
    {
        float x = static_cast<float>(k * 1.5707963267948966);
        for (int i = 0; i < 8; ++i)
        {
            x = std::nextafter(x, 0.0f);
        }
        for (int i = 0; i < 17; ++i)
        {
            angles.push_back(x);
            x = std::nextafter(x, std::numeric_limits<float>::infinity());
        }
    }
    return angles;
}

} // namespace

TEST(Trig, SineAndCosineOverEveryBinadeAndTheQuadrantBoundaries)
{
    WorstError sine{"sin"};
    WorstError cosine{"cos"};
    for (uint32_t bits = 0; bits < 0x7f800000u; bits += 257)
    {
        AddSinCos(FromBits(bits), &sine, &cosine);
        AddSinCos(-FromBits(bits), &sine, &cosine);
    }
    AddSinCos(FLT_MAX, &sine, &cosine);
    AddSinCos(-FLT_MAX, &sine, &cosine);

    for (float x : NextToQuadrantBoundaries())
    {
        AddSinCos(x, &sine, &cosine);
    }
    sine.Report();
    cosine.Report();
}

namespace
{

// Every 257th bit pattern (both signs, infinities and NaNs included), then the floats next to the
// quadrant boundaries, through a call of `width` angles at once (ktSinCosFour or ktSinCosEight);
// in groups of neighbours, and again with each group's lanes taken a width-th of the list apart,
// so that small, huge and non-finite angles share a call. Returns the lanes whose bits differ
// from a single call's.
long ManyAtOnceMismatches(int width, void (*many)(const float*, float*, float*))
{
    std::vector<float> angles;
    for (uint64_t bits = 0; bits <= 0xffffffffu; bits += 257)
    {
        angles.push_back(FromBits(static_cast<uint32_t>(bits)));
    }
    for (float x : NextToQuadrantBoundaries())
    {
        angles.push_back(x);
    }
    angles.resize(angles.size() / width * width);
    const size_t part = angles.size() / width;

    long mismatches = 0;
    for (int spread = 0; spread < 2; ++spread)
    {
        for (size_t g = 0; g < part; ++g)
        {
            float in[8], sine[8], cosine[8];
            for (int l = 0; l < width; ++l)
            {
                in[l] = angles[spread == 0 ? width * g + l : g + l * part];
            }
            many(in, sine, cosine);
            for (int l = 0; l < width; ++l)
            {
                float s, c;
                ktSinCos(in[l], &s, &c);
                if (Bits(s) != Bits(sine[l]) || Bits(c) != Bits(cosine[l]))
                {
                    if (mismatches == 0)
                    {
                        ADD_FAILURE()
                            << "first mismatch at angle bits 0x" << std::hex << Bits(in[l]);
                    }
                    ++mismatches;
                }
            }
        }
    }
    return mismatches;
}

} // namespace

TEST(Trig, FourAtOnceGiveTheBitsOfFourSingleCalls)
{
    EXPECT_EQ(ManyAtOnceMismatches(4, ktSinCosFour), 0);
}

TEST(Trig, EightAtOnceGiveTheBitsOfEightSingleCalls)
{
    EXPECT_EQ(ManyAtOnceMismatches(8, ktSinCosEight), 0);
}

TEST(Trig, ArcTangentOfEveryDirectionAndRatio)
{
    WorstError worst{"atan2"};
    // Every direction, finely: a million angles round the circle, at several radii.
    constexpr int k_directions = 1 << 20;
    for (int i = 0; i < k_directions; ++i)
    {
        const double angle = 2.0 * 3.141592653589793 * i / k_directions - 3.141592653589793;
        for (double radius : {1e-40, 1e-3, 1.0, 7e30})
        {
            AddAtan2(static_cast<float>(radius * std::sin(angle)),
                     static_cast<float>(radius * std::cos(angle)), &worst);
        }
    }
    // Ratios from the denormals to the infinities against fixed partners, in both roles.
    const std::vector<float> partners = RatioPartners();
    for (uint32_t bits = 0; bits <= 0x7f800000u; bits += 16411)
    {
        const float v = FromBits(bits);
        for (float p : partners)
        {
            AddAtan2(v, p, &worst);
            AddAtan2(p, v, &worst);
            AddAtan2(-v, p, &worst);
        }
    }
    // Ratios next to 1 and to tan(pi/8), where the reduction changes form.
    for (float ratio : {1.0f, 0.41421356f})
    {
        float y = ratio;
        for (int i = 0; i < 64; ++i)
        {
            y = std::nextafter(y, 0.0f);
        }
        for (int i = 0; i < 129; ++i)
        {
            AddAtan2(y, 1.0f, &worst);
            AddAtan2(-3.0f * y, -3.0f, &worst);
            y = std::nextafter(y, 2.0f);
        }
    }
    worst.Report();
}

TEST(Trig, SignedZerosInfinitiesAndNaNGiveTheConventionalValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float pi = static_cast<float>(3.14159265358979323846);
    const float halfPi = static_cast<float>(1.57079632679489661923);
    const float quarterPi = static_cast<float>(0.78539816339744830962);
    const float threeQuarterPi = static_cast<float>(2.35619449019234492885);

    struct SinCosCase
    {
        float angle, sine, cosine;
    };
    const SinCosCase sinCosCases[] = {
        {0.0f, 0.0f, 1.0f},
        {-0.0f, -0.0f, 1.0f},
        {FromBits(1), FromBits(1), 1.0f},
        {-FromBits(1), -FromBits(1), 1.0f},
        {1e-20f, 1e-20f, 1.0f},
    };
    for (const SinCosCase& t : sinCosCases)
    {
        float s, c;
        ktSinCos(t.angle, &s, &c);
        EXPECT_EQ(Bits(s), Bits(t.sine)) << t.angle;
        EXPECT_EQ(Bits(c), Bits(t.cosine)) << t.angle;
    }
    for (float bad : {inf, -inf, nan})
    {
        float s, c;
        ktSinCos(bad, &s, &c);
        EXPECT_TRUE(std::isnan(s) && std::isnan(c)) << bad;
    }

    struct Atan2Case
    {
        float y, x, angle;
    };
    const Atan2Case atan2Cases[] = {
        {0.0f, 0.0f, 0.0f},
        {-0.0f, 0.0f, -0.0f},
        {0.0f, -0.0f, pi},
        {-0.0f, -0.0f, -pi},
        {0.0f, 5.0f, 0.0f},
        {-0.0f, 5.0f, -0.0f},
        {0.0f, -5.0f, pi},
        {-0.0f, -5.0f, -pi},
        {5.0f, 0.0f, halfPi},
        {5.0f, -0.0f, halfPi},
        {-5.0f, -0.0f, -halfPi},
        {inf, inf, quarterPi},
        {-inf, inf, -quarterPi},
        {inf, -inf, threeQuarterPi},
        {-inf, -inf, -threeQuarterPi},
        {inf, 5.0f, halfPi},
        {-inf, -5.0f, -halfPi},
        {5.0f, inf, 0.0f},
        {-5.0f, inf, -0.0f},
        {5.0f, -inf, pi},
        {-5.0f, -inf, -pi},
        {1.0f, 1.0f, quarterPi},
        {-2.0f, -2.0f, -threeQuarterPi},
    };
    for (const Atan2Case& t : atan2Cases)
    {
        EXPECT_EQ(Bits(ktAtan2(t.y, t.x)), Bits(t.angle)) << t.y << ", " << t.x;
    }
    for (float other : {0.0f, 1.0f, inf, nan})
    {
        EXPECT_TRUE(std::isnan(ktAtan2(nan, other))) << other;
        EXPECT_TRUE(std::isnan(ktAtan2(other, nan))) << other;
    }
}
