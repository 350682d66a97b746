// The statistics the benchmark table reports: median and spread over repetitions, and the
// exponent of a power law fitted to (size, cost) points.
#ifndef KT_BENCH_STATS_H
#define KT_BENCH_STATS_H

#include <utility>
#include <vector>

/// Median of the values (the mean of the middle two for an even count); NaN when empty.
double Median(std::vector<double> values);

/// Half the range (max - min) of the values, in percent of their median; NaN when empty.
double Spread(const std::vector<double>& values);

/// The exponent b of y ~ a x^b fitted by least squares to (log x, log y) of the (x, y) points;
/// NaN with fewer than two distinct x. Every coordinate must be positive.
double FitExponent(const std::vector<std::pair<double, double>>& points);

#endif
