// kinetra-bench: steps the benchmark worlds headless and prints what a step costs, or, with
// --hashes, the state hashes the determinism test records, or, with --quality, how well each
// constraint order solves. See --help.
//
// Sections: one world's repetitions - the scaling table - the hashes - the quality - the
// memory - main.
#include "BenchHashes.h"
#include "BenchRun.h"
#include "Memory.h"
#include "Options.h"
#include "Quality.h"
#include "Report.h"
#include "Stats.h"

#include "tasks/ktTbbTaskSystem.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace
{

// Velocity iterations of the second run of every repetition; the extra iterations over the
// benchmark's 8 price one velocity iteration per contact point.
constexpr int kMoreVelocityIterations = 16;
// An untimed short run of every world first, so that caches and the allocator are warm.
constexpr int kWarmUpSteps = 60;

// ------------------------------------------------------------------ one world's repetitions

// Nanoseconds of one velocity iteration over one contact point, from two runs that differ only
// in their velocity iterations: the difference of their solve-velocity time per point.
double NsPerPointIteration(const RunResult& base, const RunResult& more)
{
    // Without contact points in both runs there is nothing to divide by. The negated form also
    // catches NaN.
    if (!(base.points > 0.0 && more.points > 0.0))
    {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Each run is divided by its own point count, because more iterations change the motion and
    // with it the number of contact points.
    const double perPointBase = base.phases.solveVelocity / base.points;
    const double perPointMore = more.phases.solveVelocity / more.points;
    // The factor 1e6 turns milliseconds into nanoseconds. If the time per point rises from 0.0008
    // ms at 8 iterations to 0.0016 ms at 16, the result is 1e6 * 0.0008 / 8 = 100 ns. Timing noise
    // can make it negative.
    return 1e6 * (perPointMore - perPointBase) /
           (kMoreVelocityIterations - kBenchVelocityIterations);
}

// The member pointer picks the figure to collect, and its class picks the overload: this one for
// fields of RunResult itself, the next for those of its nested PhaseTimes.
double MedianOf(const std::vector<RunResult>& runs, double RunResult::*field)
{
    std::vector<double> values;
    for (const RunResult& r : runs)
    {
        values.push_back(r.*field);
    }
    return Median(values);
}

double MedianOf(const std::vector<RunResult>& runs, double PhaseTimes::*phase)
{
    std::vector<double> values;
    for (const RunResult& r : runs)
    {
        values.push_back(r.phases.*phase);
    }
    return Median(values);
}

// Fills a row from `reps` pairs of runs. The base runs supply all the reported figures; the runs
// with more iterations serve only the cost per point and iteration. `tasks` may be null for serial
// stepping.
WorldRow MeasureWorld(const BenchWorldDesc& desc, const Options& options, ktTaskSystem* tasks)
{
    const int steps = options.steps > 0 ? options.steps : desc.defaultSteps;
    // The result is dropped. The min keeps the warm-up from being longer than the measured run.
    RunBenchWorld(desc, options.sleeping, std::min(steps, kWarmUpSteps), kBenchVelocityIterations,
                  tasks, options.listener, options.order);
    std::vector<RunResult> base, more;
    std::vector<double> ms, ns;
    for (int rep = 0; rep < options.reps; ++rep)
    {
        std::fprintf(stderr, "%s: repetition %d of %d\r", desc.name.c_str(), rep + 1, options.reps);
        // The two runs of a repetition swap order every time, so that both see the same load.
        for (int turn = 0; turn < 2; ++turn)
        {
            // Even repetitions run base first, odd ones run it second: at rep 1, turn 0 compares
            // true with false and so picks the run with more iterations.
            const bool runBase = (turn == 0) == (rep % 2 == 0);
            const int iterations = runBase ? kBenchVelocityIterations : kMoreVelocityIterations;
            (runBase ? base : more)
                .push_back(RunBenchWorld(desc, options.sleeping, steps, iterations, tasks,
                                         options.listener, options.order));
        }
        // After both turns the last entries of `base` and `more` belong to the same repetition,
        // which is what NsPerPointIteration must compare.
        ms.push_back(base.back().msPerStep);
        ns.push_back(NsPerPointIteration(base.back(), more.back()));
    }
    // Overwrites the progress line with 60 blanks and returns the cursor, so that the row printed
    // next starts on a clean line of the terminal.
    std::fprintf(stderr, "%*s\r", 60, "");
    WorldRow row;
    row.name = desc.name;
    // front() requires at least one repetition.
    row.bodies = base.front().bodies;
    row.steps = steps;
    row.contacts = MedianOf(base, &RunResult::contacts);
    row.points = MedianOf(base, &RunResult::points);
    // `ms` holds the same base times in repetition order, and the spread is taken from it as well.
    row.msPerStep = Median(ms);
    row.spread = Spread(ms);
    row.phases.collide = MedianOf(base, &PhaseTimes::collide);
    row.phases.solveInit = MedianOf(base, &PhaseTimes::solveInit);
    row.phases.solveVelocity = MedianOf(base, &PhaseTimes::solveVelocity);
    row.phases.solvePosition = MedianOf(base, &PhaseTimes::solvePosition);
    row.phases.solveTOI = MedianOf(base, &PhaseTimes::solveTOI);
    row.phases.broadphase = MedianOf(base, &PhaseTimes::broadphase);
    // NaN has no place in an ordering, so it must go before Median sorts. If nothing is left,
    // Median returns NaN and the row shows a gap.
    ns.erase(std::remove_if(ns.begin(), ns.end(), [](double v) { return std::isnan(v); }),
             ns.end());
    row.nsPerPointIteration = Median(ns);
    return row;
}

// Measures and prints the worlds one at a time, so finished rows are out before the next world
// starts. Just the first thread count is used; main sends longer lists to RunScaling.
int RunTable(const Options& options)
{
    // Stays null without --threads, and the null pointer handed on below then means serial steps.
    // Declared here so that the task system outlives the runs that borrow it.
    std::unique_ptr<ktTbbTaskSystem> tasks;
    if (!options.threads.empty())
    {
        tasks.reset(new ktTbbTaskSystem(options.threads.front()));
        // Left out in CSV mode, where the first line must be the column header.
        if (!options.csv)
        {
            std::printf("on a task system of %d threads\n", tasks->GetWorkerCount());
        }
    }
    PrintHeader(options.csv, options.sleeping, options.listener, options.reps);
    std::vector<std::pair<double, double>> scalePoints;
    for (const BenchWorldDesc& desc : options.worlds)
    {
        const WorldRow row = MeasureWorld(desc, options, tasks.get());
        PrintRow(row, options.csv);
        if (desc.scalePoint)
        {
            scalePoints.push_back({static_cast<double>(row.bodies), row.msPerStep});
        }
    }
    // A slope needs two points, so a selection with fewer scaling worlds prints no fit line.
    if (scalePoints.size() >= 2)
    {
        PrintScaleFit(FitExponent(scalePoints), static_cast<int>(scalePoints.size()), options.csv);
    }
    return 0;
}

// --------------------------------------------------------------------------- the scaling table

double LoadAverage()
{
    double load = 0.0;
    // getloadavg returns the number of samples it stored, or -1 on failure, so anything but 1
    // means that `load` can't be used.
    return getloadavg(&load, 1) == 1 ? load : std::numeric_limits<double>::quiet_NaN();
}

// Per world, the serial step (no task system) and the step on each thread count, the runs of a
// repetition in an order that rotates, so that every configuration sees the same load.
int RunScaling(const Options& options)
{
    // `systems` owns the task systems and `configs` borrows them. Entry 0 of `configs` is the
    // serial step, so entry c belongs to options.threads[c - 1]. The borrowed pointers survive
    // growth of `systems`, because only the unique_ptrs move.
    std::vector<std::unique_ptr<ktTbbTaskSystem>> systems;
    std::vector<ktTaskSystem*> configs = {nullptr};
    for (int threads : options.threads)
    {
        systems.emplace_back(new ktTbbTaskSystem(threads));
        configs.push_back(systems.back().get());
    }
    const int n = static_cast<int>(configs.size());
    std::printf("Step(1/60, 8, 3), sleeping %s, PostSolve listener %s; %d repetition%s; %d cores; "
                "load average %.1f\n",
                options.sleeping ? "on" : "off", options.listener ? "on" : "off", options.reps,
                options.reps == 1 ? "" : "s", ktTbbTaskSystem::GetDefaultThreadCount(),
                LoadAverage());
    std::printf("ms/step: median; speed-up: serial ms/step over this one; phases in ms/step "
                "(solve = init + velocity + position)\n\n");
    std::printf("%-10s %7s %9s %6s %8s | %8s %8s %8s %8s\n", "world", "threads", "ms/step",
                "spread", "speed-up", "collide", "solve", "TOI", "broad");
    for (const BenchWorldDesc& desc : options.worlds)
    {
        const int steps = options.steps > 0 ? options.steps : desc.defaultSteps;
        // Indexed by configuration like `configs`, not by the order in which the runs are made.
        std::vector<std::vector<RunResult>> runs(n);
        // Every configuration gets its own warm-up, since each steps through a different task
        // system or none.
        for (int k = 0; k < n; ++k)
        {
            RunBenchWorld(desc, options.sleeping, std::min(steps, kWarmUpSteps),
                          kBenchVelocityIterations, configs[k], options.listener, options.order);
        }
        for (int rep = 0; rep < options.reps; ++rep)
        {
            std::fprintf(stderr, "%s: repetition %d of %d\r", desc.name.c_str(), rep + 1,
                         options.reps);
            for (int k = 0; k < n; ++k)
            {
                // With three configurations, repetition 0 runs 0, 1, 2 and repetition 1 runs 1, 2,
                // 0. Each configuration still runs exactly once per repetition.
                const int c = (k + rep) % n;
                runs[c].push_back(RunBenchWorld(desc, options.sleeping, steps,
                                                kBenchVelocityIterations, configs[c],
                                                options.listener, options.order));
            }
        }
        std::fprintf(stderr, "%*s\r", 60, "");
        // The serial median is the numerator of every speed-up, so the serial row itself shows
        // 1.00x.
        const double serial = MedianOf(runs[0], &RunResult::msPerStep);
        for (int c = 0; c < n; ++c)
        {
            std::vector<double> ms;
            for (const RunResult& r : runs[c])
            {
                ms.push_back(r.msPerStep);
            }
            const double median = Median(ms);
            // A sum of three medians, which can differ from the median of the summed phases.
            const double solve = MedianOf(runs[c], &PhaseTimes::solveInit) +
                                 MedianOf(runs[c], &PhaseTimes::solveVelocity) +
                                 MedianOf(runs[c], &PhaseTimes::solvePosition);
            char threads[16];
            // The test on c keeps the index from becoming -1 for the serial row, whose text is
            // replaced by "serial" below. Sixteen characters hold any 32-bit int with its sign and
            // terminator.
            std::snprintf(threads, sizeof threads, "%d", c == 0 ? 0 : options.threads[c - 1]);
            std::printf("%-10s %7s %9.3f %5.1f%% %7.2fx | %8.3f %8.3f %8.3f %8.3f\n",
                        desc.name.c_str(), c == 0 ? "serial" : threads, median, Spread(ms),
                        serial / median, MedianOf(runs[c], &PhaseTimes::collide), solve,
                        MedianOf(runs[c], &PhaseTimes::solveTOI),
                        MedianOf(runs[c], &PhaseTimes::broadphase));
            std::fflush(stdout);
        }
    }
    std::printf("\nload average at the end %.1f\n", LoadAverage());
    return 0;
}

// ----------------------------------------------------------------------------------- the hashes

int PrintHashes(const Options& options)
{
    // --steps replaces the default count, and hashes taken after different numbers of steps can't
    // be compared, so the count is printed with them.
    const int steps = options.steps > 0 ? options.steps : kHashSteps;
    const std::vector<HashCase> cases = HashCases(options.worlds);
    if (cases.empty())
    {
        std::fprintf(stderr, "none of the selected worlds is a determinism case\n");
        // 64 is the conventional exit status for a usage error (EX_USAGE), which main also returns
        // for arguments it can't parse.
        return 64;
    }
    std::printf("// state hashes after %d steps\n", steps);
    for (const HashCase& c : cases)
    {
        // Each line is a C++ initialiser of label and hash, ready to paste into a table. The zero
        // padding keeps all 16 hex digits. The sleeping and order options aren't passed on here.
        std::printf("{\"%s\", 0x%016" PRIx64 "ull},\n", c.label.c_str(),
                    RunHashCase(c, steps, nullptr, options.listener));
        std::fflush(stdout);
    }
    return 0;
}

// ---------------------------------------------------------------------------------- the quality

// Per figure and order the median over the replicas and their range.
int PrintQuality()
{
    // Both orders are measured on the same replica in turn, so entry i of the two lists starts
    // from identical worlds. The default QualityOptions apply, whatever the command line says
    // about steps or repetitions.
    std::vector<QualityFigures> island, colour;
    for (int replica = 0; replica < kQualityReplicas; ++replica)
    {
        island.push_back(MeasureQuality(kt_islandOrder, replica, QualityOptions()));
        colour.push_back(MeasureQuality(kt_colourOrder, replica, QualityOptions()));
    }
    // Ties each label to the member it prints; a figure added to QualityFigures needs a row here
    // to appear.
    const struct
    {
        const char* name;
        double QualityFigures::*field;
    } rows[] = {
        {"pyramid top drift 2-10 s (m)", &QualityFigures::topDrift},
        {"pyramid widest x shift (m)", &QualityFigures::widestShift},
        {"pyramid time to sleep (s)", &QualityFigures::timeToSleep},
        {"pyramid100 top height at 30 s (m)", &QualityFigures::tallTopHeight},
        {"pyramid100 top x shift at 30 s (m)", &QualityFigures::tallTopShift},
        {"rain deepest overlap (m)", &QualityFigures::rainDeepest},
        {"chains joint gap median (m)", &QualityFigures::chainGapMedian},
        {"chains joint gap peak (m)", &QualityFigures::chainGapPeak},
    };
    std::printf("%d replicas; median [min, max]\n", static_cast<int>(island.size()));
    std::printf("%-36s %-28s %-28s\n", "figure", "island order", "colour order");
    for (const auto& row : rows)
    {
        std::printf("%-36s", row.name);
        // Island first, then colour, to match the column titles above.
        for (const std::vector<QualityFigures>* figures : {&island, &colour})
        {
            std::vector<double> values;
            for (const QualityFigures& f : *figures)
            {
                values.push_back(f.*row.field);
            }
            std::printf(" %8.4f [%7.4f, %7.4f]", Median(values),
                        *std::min_element(values.begin(), values.end()),
                        *std::max_element(values.begin(), values.end()));
        }
        std::printf("\n");
    }
    return 0;
}

// ------------------------------------------------------------------------------------ the memory

int PrintMemory(const Options& options)
{
    std::printf("resident growth per dynamic body (bytes), from before the world is built\n");
    std::printf("%-10s %7s %10s %14s\n", "world", "bodies", "built", "after steps");
    // The worlds come from a list of their own, so the selection in options.worlds has no effect
    // here, while --steps does.
    for (const BenchWorldDesc& desc : MemoryBenchWorlds())
    {
        const int steps = options.steps > 0 ? options.steps : desc.defaultSteps;
        MemoryFigures f;
        // The first failure ends the listing with status 1; rows already printed stay.
        if (!MeasureMemory(desc, steps, &f))
        {
            std::fprintf(stderr, "%s: the resident set could not be measured\n", desc.name.c_str());
            return 1;
        }
        std::printf("%-10s %7d %10.0f %14.0f\n", desc.name.c_str(), f.bodies, f.built, f.stepped);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------------------- main

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    // On a parse error the usage goes to stderr, keeping stdout free for results; when asked for
    // with --help it goes to stdout and counts as success.
    if (!ParseOptions(argc, argv, &options, &error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        PrintUsage(stderr, argv[0]);
        return 64;
    }
    if (options.help)
    {
        PrintUsage(stdout, argv[0]);
        return 0;
    }
    // The modes are tried in a fixed order, and the first one set wins: quality, then memory, then
    // hashes. The others are then ignored without a message.
    if (options.quality)
    {
        return PrintQuality();
    }
    if (options.memory)
    {
        return PrintMemory(options);
    }
    if (options.hashes)
    {
        return PrintHashes(options);
    }
    // No thread count or a single one gives the ordinary table; two or more give the comparison
    // against the serial step.
    return options.threads.size() > 1 ? RunScaling(options) : RunTable(options);
}
