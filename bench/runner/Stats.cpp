/*
 * Pure functions on lists of measurements, which answer NaN where a statistic is undefined so that
 * callers can print a gap.
 */
#include "Stats.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return kNaN;
    }
    // Sorts the by-value copy, so the caller's order is kept.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double Spread(const std::vector<double>& values)
{
    if (values.empty())
    {
        return kNaN;
    }
    const auto range = std::minmax_element(values.begin(), values.end());
    // The 50 is 100 percent times one half: 9, 10 and 12 give 50 * 3 / 10 = 15.
    return 50.0 * (*range.second - *range.first) / Median(values);
}

double FitExponent(const std::vector<std::pair<double, double>>& points)
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (const auto& p : points)
    {
        const double x = std::log(p.first), y = std::log(p.second);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = static_cast<double>(points.size());
    const double denominator = n * sxx - sx * sx;
    // Zero (up to rounding) when all x are equal: the slope is undefined.
    if (points.size() < 2 || !(denominator > 1e-12 * n * sxx))
    {
        // The negated comparison also sends a NaN denominator here.
        return kNaN;
    }
    // The least-squares slope: (1, 1) and (10, 100) give 2.
    return (n * sxy - sx * sy) / denominator;
}
