/*
 * Formats benchmark results on stdout, either as an aligned table for reading or as
 * comma-separated values. The header is printed once, then a row per world, then the fitted
 * exponent if there is one; the same `csv` flag must go to all three calls, as nothing is
 * remembered between them. Header and row formats are separate strings, so a column added or moved
 * in one must be changed in the other.
 */
#include "Report.h"

#include <cmath>
#include <cstdio>

void PrintHeader(bool csv, bool sleeping, bool listener, int reps)
{
    if (csv)
    {
        // The CSV columns run bodies, steps, contacts, points, whereas the table puts steps after
        // points.
        std::printf("world,bodies,steps,contacts,points,ms_per_step,spread_percent,collide_ms,"
                    "solve_init_ms,solve_velocity_ms,solve_position_ms,toi_ms,broadphase_ms,"
                    "ns_per_point_iteration\n");
        return;
    }
    std::printf("Step(1/60, 8, 3), warm starting on, continuous on, sub-stepping off, sleeping "
                "%s, PostSolve listener %s; %d repetition%s\n",
                sleeping ? "on" : "off", listener ? "on" : "off", reps, reps == 1 ? "" : "s");
    std::printf("ms/step: wall clock inside Step, median (spread: half the min-max range, of "
                "the median); profile split in ms/step\n\n");
    std::printf("%-10s %6s %8s %8s %5s %9s %6s | %8s %8s %8s %8s %8s %8s | %8s\n", "world",
                "bodies", "contacts", "points", "steps", "ms/step", "spread", "collide", "init",
                "velocity", "position", "TOI", "broad", "ns/pt/it");
}

void PrintRow(const WorldRow& r, bool csv)
{
    const PhaseTimes& p = r.phases;
    if (csv)
    {
        std::printf("%s,%d,%d,%.1f,%.1f,%.4f,%.2f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,", r.name.c_str(),
                    r.bodies, r.steps, r.contacts, r.points, r.msPerStep, r.spread, p.collide,
                    p.solveInit, p.solveVelocity, p.solvePosition, p.solveTOI, p.broadphase);
        // The row already ends in a comma, so a bare newline leaves the last field empty and the
        // row keeps its 14 columns.
        if (std::isnan(r.nsPerPointIteration))
        {
            std::printf("\n");
        }
        else
        {
            std::printf("%.2f\n", r.nsPerPointIteration);
        }
        return;
    }
    std::printf("%-10s %6d %8.0f %8.0f %5d %9.3f %5.1f%% | %8.3f %8.3f %8.3f %8.3f %8.3f %8.3f | ",
                r.name.c_str(), r.bodies, r.contacts, r.points, r.steps, r.msPerStep, r.spread,
                p.collide, p.solveInit, p.solveVelocity, p.solvePosition, p.solveTOI, p.broadphase);
    if (std::isnan(r.nsPerPointIteration))
    {
        std::printf("%8s\n", "-");
    }
    else
    {
        std::printf("%8.2f\n", r.nsPerPointIteration);
    }
    // Shows each table row as soon as its world is done, even when stdout is a pipe.
    std::fflush(stdout);
}

void PrintScaleFit(double exponent, int pointCount, bool csv)
{
    // The "# " keeps the line apart from the CSV data rows.
    std::printf("%sms/step ~ bodies^b over %d pyramid worlds: b = %.3f\n", csv ? "# " : "\n",
                pointCount, exponent);
}
