// The testbed's command line, read after freeglut has taken its own options (-display,
// -geometry, ...). Every option has a default that needs no screen knowledge, so that the parse can
// be tested on its own; the shell fills in what depends on the screen.
#ifndef TESTBED_COMMAND_LINE_H
#define TESTBED_COMMAND_LINE_H

#include <string>

struct CommandLine
{
    int width = 0;      ///< window width in pixels from --size; 0: chosen from the screen
    int height = 0;     ///< window height in pixels from --size
    float scale = 0.0f; ///< panel and overlay text scale from --scale; 0: chosen from the screen
    bool help = false;  ///< --help: print the usage and leave
    int threads = 0;    ///< --threads: the step's task system threads; 0: serial, -1: every core
    std::string load;   ///< --load FILE: open a snapshot file as the scene
};

/// The usage text, one option a line.
const char* CommandLineUsage();

/// Reads argv[1 ...]; on a bad or unknown argument returns false with a message in `error`.
bool ParseCommandLine(int argc, char** argv, CommandLine* line, std::string* error);

#endif
