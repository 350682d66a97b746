// Snapshot files in the testbed: F5 writes the running world to a file, and a saved file opens
// as a scene of its own (testbed --load FILE, or the panel), with every tool of the shell.
#ifndef TESTBED_SNAPSHOT_SCENE_H
#define TESTBED_SNAPSHOT_SCENE_H

#include "Test.h"

#include <string>

/// A scene whose world is a snapshot read from a file. A file that cannot be read or that the
/// engine refuses leaves an empty world, and the scene says why in the view.
class SnapshotScene : public Test
{
public:
    explicit SnapshotScene(const std::string& path);

    void Step(Settings* settings) override;

    /// The title line: the file's name.
    const char* GetTitle() const { return m_title.c_str(); }
    /// Whether the file was loaded.
    bool IsLoaded() const { return m_error.empty(); }
    const std::string& GetError() const { return m_error; }

private:
    std::string m_title;
    std::string m_error;
};

/// Writes a snapshot of the world to a new file in the working directory, named after the scene
/// title and the step count; returns the path, or an empty string with a message in `error`.
std::string WriteSnapshotFile(ktWorld* world, const char* title, int step, std::string* error);

#endif
