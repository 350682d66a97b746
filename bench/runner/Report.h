// The output of kinetra-bench: one row per world, as an aligned table or as comma-separated
// values, and the fitted scaling exponent.
#ifndef KT_BENCH_REPORT_H
#define KT_BENCH_REPORT_H

#include "BenchRun.h"

#include <string>

/// What the table says about one world, over all its repetitions.
struct WorldRow
{
    std::string name;
    int bodies;
    int steps;
    double contacts;            ///< median over the repetitions of the per-step mean
    double points;              ///< likewise
    double msPerStep;           ///< median
    double spread;              ///< percent, see Spread
    PhaseTimes phases;          ///< medians, phase by phase
    double nsPerPointIteration; ///< median; NaN without contact points
};

/// The settings line and the column header.
void PrintHeader(bool csv, bool sleeping, bool listener, int reps);

void PrintRow(const WorldRow& row, bool csv);

/// The exponent of ms/step ~ bodies^b over `pointCount` worlds (a comment line in CSV).
void PrintScaleFit(double exponent, int pointCount, bool csv);

#endif
