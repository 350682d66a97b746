// The shell's state as plain text, printed to standard output on F12: the scene, the window and
// the view, the settings and what the world took from them, the readouts, the selected body, the
// scene filter, every body's box on the screen and where the panel drew each of its controls.
// It serves whoever drives the testbed from outside (the window tests do): one "key value ..."
// record a line between "state begin" and "state end".
#ifndef TESTBED_STATE_REPORT_H
#define TESTBED_STATE_REPORT_H

#include <cstdio>

class Camera;
class Readouts;
class SceneFilter;
class Test;
class ktBody;
struct Settings;
struct TestEntry;

/// Where the panel drew each of its controls in the frame last drawn, by label.
class PanelItems
{
public:
    /// Forgets the last frame's controls.
    void Begin() { m_count = 0; }
    /// Records the rectangle of the control just added to the panel.
    void Note(const char* label);
    void Print(std::FILE* out) const;

private:
    struct Item
    {
        const char* label;
        float x0, y0, x1, y1;
    };
    static constexpr int k_maxItems = 64;
    Item m_items[k_maxItems];
    int m_count = 0;
};

/// What the report is made of; every pointer is valid.
struct ShellState
{
    const TestEntry* entry;
    int sceneIndex;
    int windowWidth;
    int windowHeight;
    float scale;
    const Camera* camera;
    const Settings* settings;
    float settingsHz;
    Test* test;
    const Readouts* readouts;
    const ktBody* selected; ///< may be null
    const SceneFilter* filter;
    const TestEntry* entries;
    int entryCount;
    const PanelItems* items;
};

void PrintState(std::FILE* out, const ShellState& state);

#endif
