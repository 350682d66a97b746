/*
 * Turns argv into a CommandLine record, checking each value before it is stored. ParseCommandLine
 * walks the arguments and hands sizes, scales and thread counts to small parsers that write their
 * fields only once the whole text has been accepted. Options ahead of a bad one are already stored
 * when it returns false, so the record is complete only after true.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

// Below this the panel no longer fits beside a view; above it no screen is that large.
constexpr int k_minSide = 160;
constexpr int k_maxSide = 16384;
constexpr float k_minScale = 0.5f;
constexpr float k_maxScale = 4.0f;

bool ParseSize(const char* text, CommandLine* line)
{
    int w = 0, h = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "640x480" converts two items and passes, "640x480px"
    // converts three and "640" one, so both fail.
    if (std::sscanf(text, "%dx%d%c", &w, &h, &rest) != 2)
    {
        return false;
    }
    if (w < k_minSide || h < k_minSide || w > k_maxSide || h > k_maxSide)
    {
        return false;
    }
    line->width = w;
    line->height = h;
    return true;
}

bool ParseScale(const char* text, CommandLine* line)
{
    char* end = nullptr;
    const float s = std::strtof(text, &end);
    // strtof also reads "nan". Every comparison with NaN is false, so the negated range test
    // rejects it, where s < min or s > max would let it through.
    if (end == text || *end != '\0' || !(s >= k_minScale && s <= k_maxScale))
    {
        return false;
    }
    line->scale = s;
    return true;
}

bool ParseThreads(const char* text, CommandLine* line)
{
    if (std::strcmp(text, "all") == 0)
    {
        line->threads = -1;
        return true;
    }
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    // The range is tested while n is still a long. strtol clamps huge numbers to the limits of
    // long, so they fail here instead of wrapping in the cast to int.
    if (end == text || *end != '\0' || n < 1 || n > 1024)
    {
        return false;
    }
    line->threads = static_cast<int>(n);
    return true;
}

} // namespace

const char* CommandLineUsage()
{
    return "usage: testbed [--size WxH] [--scale S] [--threads N] [--load FILE] [--help]\n"
           "  --size WxH   window size in pixels (160 to 16384 each; 640x480 is the classic "
           "window)\n"
           "  --scale S    panel and overlay text scale, 0.5 to 4 (default: from the screen)\n"
           "  --threads N  step the scenes on a task system of N threads (1 to 1024, or 'all'\n"
           "               for every core); the profile shows the count. Default: serial\n"
           "  --load FILE  open a snapshot file (F5 writes them) as the scene\n"
           "  --help       this text\n";
}

bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        // Null when the option is the last argument; each option that needs a value tests this
        // first.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "--help") == 0)
        {
            line->help = true;
        }
        else if (std::strcmp(arg, "--size") == 0)
        {
            if (value == nullptr || !ParseSize(value, line))
            {
                *error = "--size wants WIDTHxHEIGHT, each 160 to 16384 pixels";
                return false;
            }
            // Steps over the value, which would otherwise be read as the next option.
            ++i;
        }
        else if (std::strcmp(arg, "--scale") == 0)
        {
            if (value == nullptr || !ParseScale(value, line))
            {
                *error = "--scale wants a number from 0.5 to 4";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(arg, "--threads") == 0)
        {
            if (value == nullptr || !ParseThreads(value, line))
            {
                *error = "--threads wants a count from 1 to 1024, or all";
                return false;
            }
            ++i;
        }
        else if (std::strcmp(arg, "--load") == 0)
        {
            if (value == nullptr)
            {
                *error = "--load wants a snapshot file";
                return false;
            }
            // Taken as it stands, even if it starts with dashes; opening the file is left to the
            // caller.
            line->load = value;
            ++i;
        }
        else
        {
            *error = std::string("unknown argument: ") + arg;
            return false;
        }
    }
    return true;
}
