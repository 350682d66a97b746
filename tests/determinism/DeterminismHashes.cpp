// determinism-hashes: steps the recorded scenes (1,000 frames at 60 Hz with the default settings,
// as the testbed does, drawing into nothing) and the benchmark worlds (1,000 steps), hashes every
// body's state and compares with RecordedHashes.h. It needs neither GL nor a test library, so the
// cross-compiled builds of scripts/test.sh run it under an emulator.
//
// Prints every hash as a line of RecordedHashes.h, followed by "differs from 0x..." where it does
// not match; exits with 1 if any differs or a world has no recorded hash. With an argument, runs
// only the scene or benchmark case of that name.
#include "BenchHashes.h"
#include "RecordedHashes.h"
#include "StateHash.h"
#include "Test.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace
{

/// The registry row with the title, or null.
const TestEntry* FindScene(const char* title)
{
    for (const TestEntry* row = g_testEntries; row->createFcn != nullptr; ++row)
    {
        if (std::strcmp(row->name, title) == 0)
        {
            return row;
        }
    }
    return nullptr;
}

/// The scene's hash after the frames, stepped as the testbed's frame does: the testbed's generator
/// seeded as the shell seeds it before it builds a scene (scenes draw random numbers), then per
/// frame the overlay line reset, the scene's Step and the title.
uint64_t SceneHash(const TestEntry& row, int frames)
{
    SeedRandom(k_randomSeed);
    Test* test = row.createFcn();
    Settings settings;
    for (int i = 0; i < frames; ++i)
    {
        test->m_textLine = 30;
        test->Step(&settings);
        test->DrawTitle(5, 15, row.name);
    }
    const uint64_t hash = HashWorldState(*test->m_world);
    delete test;
    return hash;
}

/// Prints the line and returns whether the hash is the recorded one.
bool Report(const char* name, uint64_t hash, const RecordedHash* recorded)
{
    std::printf("    {\"%s\", 0x%016" PRIx64 "ull},", name, hash);
    const bool same = recorded != nullptr && recorded->hash == hash;
    if (recorded == nullptr)
    {
        std::printf(" not recorded");
    }
    else if (!same)
    {
        std::printf(" differs from 0x%016" PRIx64, recorded->hash);
    }
    std::printf("\n");
    std::fflush(stdout);
    return same;
}

} // namespace

int main(int argc, char** argv)
{
    // With a name, only that scene or benchmark case: for finding where bits part.
    const char* only = argc > 1 ? argv[1] : nullptr;
    auto selected = [only](const char* name)
    { return only == nullptr || std::strcmp(only, name) == 0; };
    bool allSame = true;
    std::printf("// scene state hashes after %d frames\n", k_sceneHashFrames);
    for (const RecordedHash& recorded : k_sceneHashes)
    {
        if (!selected(recorded.name))
        {
            continue;
        }
        const TestEntry* row = FindScene(recorded.name);
        if (row == nullptr)
        {
            std::printf("    no scene titled \"%s\"\n", recorded.name);
            allSame = false;
            continue;
        }
        allSame &= Report(recorded.name, SceneHash(*row, k_sceneHashFrames), &recorded);
    }
    std::printf("// benchmark state hashes after %d steps\n", kHashSteps);
    for (const HashCase& c : HashCases(AllBenchWorlds()))
    {
        if (!selected(c.label.c_str()))
        {
            continue;
        }
        allSame &= Report(c.label.c_str(), RunHashCase(c),
                          FindRecordedHash(k_benchHashes, c.label.c_str()));
    }
    std::printf("%s\n", allSame ? "every hash is the recorded one" : "HASHES DIFFER");
    return allSame ? 0 : 1;
}
