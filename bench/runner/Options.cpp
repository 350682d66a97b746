/*
 * Turns the command line into an Options value. One pass over the arguments handles each option by
 * itself, with small parsers checking counts and thread lists, while the world names are only
 * collected as text and resolved once the pass is over. The first problem ends parsing with false
 * and a message in error, and by then options may already hold the values parsed before it.
 */
#include "Options.h"

#include "tasks/ktTbbTaskSystem.h"

#include <cstdlib>
#include <sstream>

namespace
{

// Accepts a whole decimal number from minimum to 100,000,000 and leaves *value untouched on
// failure.
bool ParseCount(const std::string& text, int minimum, int* value)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused. Empty text leaves end at the terminator and needs its own test. A number too large
    // for long comes back as the largest long, which the upper limit catches; that limit also
    // keeps the cast to int in range.
    if (text.empty() || *end != '\0' || v < minimum || v > 100000000)
    {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

// Resolves a comma-separated list of names into worlds, in the order they are first mentioned,
// each at most once.
bool SelectWorlds(const std::string& list, std::vector<BenchWorldDesc>* worlds, std::string* error)
{
    worlds->clear();
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
    {
        const std::vector<BenchWorldDesc> found = FindBenchWorlds(item);
        // An empty item matches no world either, so "rain,,chains" is refused, while a trailing
        // comma as in "rain," yields no further item and passes.
        if (found.empty())
        {
            *error = "unknown world '" + item + "'";
            return false;
        }
        for (const BenchWorldDesc& desc : found)
        {
            bool seen = false;
            for (const BenchWorldDesc& w : *worlds)
            {
                // A name can arrive twice because "scale" stands for several worlds: "scale,scale
                // x4" gives x1, x4 and x16 and drops the second x4. Only names are compared, so
                // "pyramid" and "scale x1" both stay although they have the same layout.
                seen = seen || w.name == desc.name;
            }
            if (!seen)
            {
                worlds->push_back(desc);
            }
        }
    }
    // Reached when the list itself is empty, since any item that names no world has already
    // returned above.
    if (worlds->empty())
    {
        *error = "no world selected";
        return false;
    }
    return true;
}

// A comma-separated list of thread counts; "all" is every core.
bool ParseThreads(const std::string& list, std::vector<int>* threads)
{
    // Starting afresh lets a later --threads replace an earlier one instead of adding to it.
    threads->clear();
    std::stringstream items(list);
    std::string item;
    while (std::getline(items, item, ','))
    {
        int count = 0;
        if (item == "all")
        {
            // The default count is taken as it is; the 1 to 1024 range applies to typed numbers
            // only. Duplicates are kept, so "8,all" holds 8 twice where the default is 8.
            count = ktTbbTaskSystem::GetDefaultThreadCount();
        }
        else if (!ParseCount(item, 1, &count) || count > 1024)
        {
            return false;
        }
        threads->push_back(count);
    }
    return !threads->empty();
}

} // namespace

bool ParseOptions(int argc, char** argv, Options* options, std::string* error)
{
    // Used unless --worlds replaces it. These six names resolve to eight worlds, because "scale"
    // expands to three; a world added to the table does not run by default until it is named here.
    std::string selection = "pyramid,pyramids,rain,chains,pyramid100,scale";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // The next argument is looked up before the option is known. An option that needs a value
        // but comes last fails every hasValue test and ends in the final else. A following option
        // is not recognised as such: "--steps --csv" reports a bad value '--csv'.
        const bool hasValue = i + 1 < argc;
        const std::string value = hasValue ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--worlds" && hasValue)
        {
            selection = value;
        }
        else if (arg == "--steps" && hasValue)
        {
            // A count must be at least 1; when the option is absent, the field keeps whatever the
            // caller put there.
            ok = ParseCount(value, 1, &options->steps);
        }
        else if (arg == "--reps" && hasValue)
        {
            ok = ParseCount(value, 1, &options->reps);
        }
        else if (arg == "--threads" && hasValue)
        {
            ok = ParseThreads(value, &options->threads);
        }
        else if (arg == "--sleep" && hasValue)
        {
            ok = value == "on" || value == "off";
            // Any word but "on" stores false here, but a word other than "off" has also cleared
            // ok, so parsing ends before the setting is used.
            options->sleeping = value == "on";
        }
        else if (arg == "--listener" && hasValue)
        {
            ok = value == "on" || value == "off";
            options->listener = value == "on";
        }
        else if (arg == "--order" && hasValue)
        {
            ok = value == "colour" || value == "island";
            options->order = value == "island" ? kt_islandOrder : kt_colourOrder;
        }
        else if (arg == "--csv" || arg == "--hashes" || arg == "--quality" || arg == "--memory" ||
                 arg == "--help" || arg == "-h")
        {
            // Each flag is or-ed with its old value, so a later flag does not clear an earlier
            // one.
            options->memory = options->memory || arg == "--memory";
            options->quality = options->quality || arg == "--quality";
            options->csv = options->csv || arg == "--csv";
            options->hashes = options->hashes || arg == "--hashes";
            options->help = options->help || arg == "--help" || arg == "-h";
            // Flags take no value, so this skips the extra increment at the end of the loop, which
            // would swallow the next argument.
            continue;
        }
        else
        {
            // Tells a known option without its value from an unknown one. A new option that takes
            // a value must be added to this list too, or leaving its value out would report it as
            // unknown.
            const bool takesValue = arg == "--worlds" || arg == "--steps" || arg == "--reps" ||
                                    arg == "--sleep" || arg == "--threads" || arg == "--listener" ||
                                    arg == "--order";
            *error = takesValue ? arg + " needs a value" : "unknown option '" + arg + "'";
            return false;
        }
        if (!ok)
        {
            *error = "bad value '" + value + "' for " + arg;
            return false;
        }
        // Steps over the value just used; the loop's own increment then reaches the next option.
        // With "--steps 50" at positions 1 and 2, i goes from 1 to 2 here and to 3 in the loop
        // header.
        ++i;
    }
    // Names are resolved last, so only the final --worlds counts and a malformed option is
    // reported ahead of an unknown world. This also runs when --help was given.
    return SelectWorlds(selection, &options->worlds, error);
}

void PrintUsage(std::FILE* out, const char* program)
{
    // The text is a printf format: each of the four %s takes one of the program arguments at the
    // end, and a literal percent sign has to be doubled. World sizes, step counts and defaults are
    // written out by hand, so they must be changed along with the world table and the parser.
    std::fprintf(
        out,
        "usage: %s [--worlds LIST] [--steps N] [--reps N] [--sleep on|off] [--csv]\n"
        "          [--threads N|LIST] [--listener on|off] [--order colour|island]\n"
        "       %s --hashes [--worlds LIST] [--steps N] [--listener on|off]\n"
        "       %s --quality\n"
        "       %s --memory [--steps N]\n"
        "\n"
        "Steps benchmark worlds headless and prints, per world, its size, its contact load and\n"
        "what a step costs. Every step is Step(1/60, 8, 3) with warm starting and continuous\n"
        "collision on and sub-stepping off.\n"
        "\n"
        "Worlds (LIST is comma-separated; default: all):\n"
        "  pyramid      20 rows, 210 boxes of half-size 0.5, density 5, on a static edge\n"
        "  pyramids     20 such pyramids side by side, 4,200 boxes\n"
        "  rain         3,000 circles of radius 0.25 dropped into an open box\n"
        "  chains       8 hanging chains of 60 revolute-jointed links (no contacts)\n"
        "  pyramid100   one pyramid of 100 rows, 5,050 boxes\n"
        "  scale        1, 4 and 16 pyramids ('scale x1', 'scale x4', 'scale x16'), and the\n"
        "               exponent b of ms/step ~ bodies^b fitted over them and, when run,\n"
        "               pyramids\n"
        "\n"
        "Options:\n"
        "  --worlds LIST  worlds to run, in that order\n"
        "  --steps N      steps per run (default per world: pyramid, rain, chains 600; the\n"
        "                 others 300; with --hashes 1,000)\n"
        "  --reps N       repetitions of every run (default 5)\n"
        "  --sleep on|off let bodies sleep (default off: every step does the full work)\n"
        "  --listener on|off\n"
        "                 report PostSolve to a contact listener of the run's own, which makes\n"
        "                 the step solve island by island (default off: the world's default\n"
        "                 listener, with which the step solves its islands together)\n"
        "  --order colour|island\n"
        "                 how the contact passes order their constraints (default colour)\n"
        "  --csv          print comma-separated values instead of the table\n"
        "  --threads N    step on a task system of N threads (Kinetra::tasks); 'all' is\n"
        "                 every core. A comma-separated LIST (e.g. 1,2,4,8,all) prints the\n"
        "                 scaling table instead: per world the serial step and each thread\n"
        "                 count, with ms/step, the speed-up over serial and the phase split\n"
        "  --hashes       print, per world, the state hash after the steps (position, angle\n"
        "                 and velocities of every body) as lines for the determinism test;\n"
        "                 with sleeping off, plus 'pyramid sleeping' with sleeping on\n"
        "  --quality      print, for the island and the colour order, how well they solve:\n"
        "                 the 20-row pyramid's top drift, widest shift and time to sleep, the\n"
        "                 100-row pyramid's top after 30 s, rain's deepest overlap, the chains'\n"
        "                 joint gap\n"
        "  --memory       print the resident memory per dynamic body of a pile of 48 resting\n"
        "                 20-row pyramids (10,080 boxes) and a rain of 10,020 circles, once\n"
        "                 built and after the steps (default 600), each in a process of its own\n"
        "  -h, --help     this text\n"
        "\n"
        "Columns: bodies (dynamic); contacts and points (touching contacts of awake bodies\n"
        "and their manifold points, mean over the steps); ms/step (wall clock inside Step,\n"
        "median over the repetitions; spread: half the min-max range, in %% of the median);\n"
        "the engine's profile split in ms/step (collide, solve init, solve velocity, solve\n"
        "position, TOI, broad-phase); ns/pt/it: nanoseconds per contact point per velocity\n"
        "iteration, from the solve-velocity time of runs with 8 and 16 velocity iterations.\n"
        "Progress goes to standard error.\n",
        program, program, program, program);
}
