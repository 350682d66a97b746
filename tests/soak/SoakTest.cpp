// The soak: every scene of the registry runs 3,000 frames at 60 Hz in a real GL context, driven
// the way a user drives it: after a first second of settling, seven rounds in which the scene's
// keys are pressed, a bomb falls from the sky, a body is dragged and a bomb is fired with a
// shift-drag. Checked: every body is finite after every frame (the harness), the sanitizers of
// the build find nothing (they abort the process), and resident memory stays flat.
//
// Flat means: from the end of the first round (frame 480, when every kind of event has happened
// once) to the end, the resident set grows by at most a fixed slack plus an allowance for the
// bodies and the contacts and joints that the scene holds at its peak beyond its counts at that
// point. Scenes that add bodies by design (Tumbler pours 800 boxes, one a frame; keys drop
// shapes, circles or bullets) are so bounded by what they create; every other scene gets the
// slack alone. The first round is left out because the first bomb, drag and key raise the
// software GL driver's buffers and the allocators' pools to what the scene needs (by up to
// 10 MB in the busiest scenes); the resident set at frame 60 is logged beside the others. The
// end is the lowest of the last three rounds' samples: in the busiest scenes the driver's
// buffers swing by several megabytes from one round to the next, while a leak raises them all.
//
// Every frame ends with a buffer swap, as the shell's frames do: a swap waits for the GL driver
// to finish the frame, a mere flush does not, and when the driver's rasteriser threads fall
// behind, its queue of unfinished frames (and the memory it holds) grows without bound.
//
// ctest runs one scene per process (tests/soak/CMakeLists.txt), selected by registry index.
#include "SceneHarness.h"
#include "SceneKeys.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr int k_frames = 3000;
constexpr int k_settleFrames = 60; ///< the first second at 60 Hz
constexpr int k_rounds = 7;        ///< of (3000 - 60) / 7 = 420 frames each
constexpr int k_endSamples = 3;    ///< rounds whose lowest resident set counts as the end

constexpr double k_megabyte = 1024.0 * 1024.0;

/// Growth every scene may show after the first round: the GL driver's buffers follow the busiest
/// frame drawn (bodies that spread over more of the window fill more of its tile bins), and the
/// allocators keep pools of their own. Measured: at most 2.5 MB.
constexpr double k_slackBytes = 8.0 * k_megabyte;
/// Allowance per body added: the body, its fixture, shape, proxy and tree node take well under
/// 1 KB even with the sanitizer's red zones; the rest is the GL driver's, which holds about
/// 150 KB more for every further body drawn each frame (measured with the drop-shape scenes).
constexpr double k_bytesPerBody = 192.0 * 1024.0;
/// Allowance per contact or joint added: its block and solver records, red zones included.
constexpr double k_bytesPerLink = 1024.0;

int RegistryCount()
{
    int count = 0;
    while (g_testEntries[count].createFcn != nullptr)
    {
        ++count;
    }
    return count;
}

/// The process's resident set, from /proc/self/statm (its second field, in pages), once the C
/// library has handed its free heap pages back, so that what is measured is what is held.
double ResidentBytes()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm != nullptr)
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

/// What a scene holds: bodies, and the contacts and joints that link them.
struct Holding
{
    int bodies;
    int links;
};

Holding HoldingOf(const ktWorld* world)
{
    return {world->GetBodyCount(), world->GetContactCount() + world->GetJointCount()};
}

class SceneSoak : public ::testing::TestWithParam<int>
{
};

} // namespace

/// Under AddressSanitizer: freed blocks wait in a quarantine (256 MB by default) before they are
/// reused, so the resident set would climb by the quarantine's size whatever the program holds.
/// A small one keeps the measurement about what is held; ASAN_OPTIONS still overrides it.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}

TEST(Soak, CoversTheWholeRegistry)
{
    // ctest starts one process per index up to this count; a new scene needs a new index there.
    EXPECT_EQ(RegistryCount(), KT_SOAK_SCENE_COUNT);
    for (const SceneKeys& s : k_sceneKeys)
    {
        bool found = false;
        for (int i = 0; i < RegistryCount(); ++i)
        {
            found = found || std::strcmp(g_testEntries[i].name, s.title) == 0;
        }
        EXPECT_TRUE(found) << "no registry row titled \"" << s.title << "\"";
    }
}

TEST_P(SceneSoak, StaysFiniteAndFlat)
{
    ASSERT_LT(GetParam(), RegistryCount());
    const char* title = g_testEntries[GetParam()].name;
    SCOPED_TRACE(title);

    SceneHarness h;
    h.SwapEachFrame(true);
    ASSERT_TRUE(h.Load(title));
    ASSERT_TRUE(h.Step(k_settleFrames));
    const double settledBytes = ResidentBytes();

    const int roundFrames = (k_frames - k_settleFrames) / k_rounds;
    ASSERT_TRUE(h.Exercise(KeysOf(title), roundFrames)) << "round 0";
    const double warmBytes = ResidentBytes();
    const Holding warm = HoldingOf(h.GetWorld());
    Holding peak = warm;
    double endBytes = 0.0;
    std::string curve; // the resident set after each round, for the log
    for (int round = 1; round < k_rounds; ++round)
    {
        ASSERT_TRUE(h.Exercise(KeysOf(title), roundFrames)) << "round " << round;
        const Holding now = HoldingOf(h.GetWorld());
        peak.bodies = std::max(peak.bodies, now.bodies);
        peak.links = std::max(peak.links, now.links);
        const double bytes = ResidentBytes();
        if (round == k_rounds - k_endSamples)
        {
            endBytes = bytes;
        }
        else if (round > k_rounds - k_endSamples)
        {
            endBytes = std::min(endBytes, bytes);
        }
        char text[16];
        std::snprintf(text, sizeof text, " %.1f", bytes / k_megabyte);
        curve += text;
    }
    ASSERT_EQ(h.GetFrameCount(), k_frames);

    const double grownBytes = endBytes - warmBytes;
    const double allowedBytes = k_slackBytes + k_bytesPerBody * (peak.bodies - warm.bodies) +
                                k_bytesPerLink * (peak.links - warm.links);
    std::printf("soak %-22s bodies %4d -> %4d, links %5d -> %5d; resident MB: frame %d %.1f, "
                "frame %d %.1f, rounds%s; grown %+.2f MB, allowed %.2f MB\n",
                title, warm.bodies, peak.bodies, warm.links, peak.links, k_settleFrames,
                settledBytes / k_megabyte, k_settleFrames + roundFrames, warmBytes / k_megabyte,
                curve.c_str(), grownBytes / k_megabyte, allowedBytes / k_megabyte);
    EXPECT_LE(grownBytes, allowedBytes);
}

INSTANTIATE_TEST_SUITE_P(Registry, SceneSoak, ::testing::Range(0, RegistryCount()));
