/*
 * Measures a world's memory in a forked child, which builds and steps it and sends the figures
 * back through a pipe as raw bytes. The parent reads them, reaps the child and accepts the figures
 * only if the child also exited cleanly.
 */
#include "Memory.h"

#include "dynamics/ktBody.h"
#include "dynamics/ktWorld.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The resident set in bytes, or -1 when /proc cannot tell.
long ResidentBytes()
{
    // The first two fields of statm are total and resident size, both in pages, hence the page
    // size factor.
    long pages = -1, resident = -1;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
    {
        return -1;
    }
    bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? resident * sysconf(_SC_PAGESIZE) : -1;
}

// In the child: the world from nothing, its growth per body at the two moments.
MemoryFigures MeasureHere(const BenchWorldDesc& desc, int steps)
{
    const long before = ResidentBytes();
    std::unique_ptr<ktWorld> world = BuildBenchWorld(desc, false);
    const long built = ResidentBytes();
    for (int i = 0; i < steps; ++i)
    {
        StepBenchWorld(world.get());
    }
    const long stepped = ResidentBytes();
    int bodies = 0;
    for (const ktBody* b = world->GetBodyList(); b; b = b->GetNext())
    {
        bodies += b->GetType() == kt_dynamicBody ? 1 : 0;
    }
    // A failed reading or a world without dynamic bodies gives -1, which MeasureMemory rejects
    // through its built >= 0 test.
    const bool known = before >= 0 && built >= 0 && stepped >= 0 && bodies > 0;
    return {bodies, known ? double(built - before) / bodies : -1.0,
            known ? double(stepped - before) / bodies : -1.0};
}

} // namespace

bool MeasureMemory(const BenchWorldDesc& desc, int steps, MemoryFigures* figures)
{
    int channel[2];
    if (pipe(channel) != 0)
    {
        return false;
    }
    const pid_t child = fork();
    if (child < 0)
    {
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (child == 0)
    {
        close(channel[0]);
        const MemoryFigures measured = MeasureHere(desc, steps);
        const bool written = write(channel[1], &measured, sizeof measured) == sizeof measured;
        // _exit skips the exit handlers and stdio flushing, so output the parent had buffered
        // before the fork is not written twice.
        _exit(written ? 0 : 1);
    }
    // The parent must drop its own write end before reading; otherwise a child that died without
    // writing would leave the read waiting forever.
    close(channel[1]);
    const bool read = ::read(channel[0], figures, sizeof *figures) == sizeof *figures;
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0 && figures->built >= 0.0;
}
