/*
 * Checks Median, Spread and FitExponent on small inputs whose answers can be worked out by hand.
 * NaN is the expected result wherever no answer exists: empty input for all three, and too few
 * distinct sizes for the fit.
 */
#include "Stats.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Stats, MedianOfOddAndEvenCounts)
{
    EXPECT_DOUBLE_EQ(Median({5.0, 1.0, 3.0}), 3.0);
    // The input is unsorted on purpose: in order it is 1, 2, 3, 4, and the two middle values
    // average to 2.5.
    EXPECT_DOUBLE_EQ(Median({4.0, 1.0, 3.0, 2.0}), 2.5);
    EXPECT_DOUBLE_EQ(Median({7.0}), 7.0);
    EXPECT_TRUE(std::isnan(Median({})));
}

TEST(Stats, SpreadIsHalfTheRangeInPercentOfTheMedian)
{
    // Median 10, range 12 - 9 = 3: half of it is 15% of the median.
    EXPECT_DOUBLE_EQ(Spread({10.0, 12.0, 9.0}), 15.0);
    EXPECT_DOUBLE_EQ(Spread({2.0, 2.0}), 0.0);
    EXPECT_TRUE(std::isnan(Spread({})));
}

TEST(Stats, FitExponentRecoversAPowerLaw)
{
    struct Case
    {
        double a, b;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{0.003, 1.25}, Case{40.0, 0.5}, Case{2.0, -2.0}})
    {
        std::vector<std::pair<double, double>> points;
        for (double x : {210.0, 840.0, 3360.0, 4200.0})
        {
            // On log axes y = a * x^b is a line of slope b, so the factor a must not affect the
            // result.
            points.push_back({x, c.a * std::pow(x, c.b)});
        }
        EXPECT_NEAR(FitExponent(points), c.b, 1e-9) << "a " << c.a << " b " << c.b;
    }
}

TEST(Stats, FitExponentIsTheLeastSquaresSlopeOfScatteredPoints)
{
    // In log-log space the points (0, 0), (1, 1), (2, 3) have the least-squares slope 1.5.
    const double e = std::exp(1.0);
    EXPECT_NEAR(FitExponent({{1.0, 1.0}, {e, e}, {e * e, e * e * e}}), 1.5, 1e-12);
}

TEST(Stats, FitExponentNeedsTwoDistinctSizes)
{
    EXPECT_TRUE(std::isnan(FitExponent({})));
    EXPECT_TRUE(std::isnan(FitExponent({{10.0, 1.0}})));
    // Two points at one size have no spread in log x, which leaves the slope undefined.
    EXPECT_TRUE(std::isnan(FitExponent({{10.0, 1.0}, {10.0, 2.0}})));
}
