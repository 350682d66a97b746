// A harness for scene tests: a real GL context (a GLUT window on the X server named by DISPLAY;
// ctest runs the tests through tests/testbed/xvfb-run.sh), a scene built from the registry by its
// title, stepped frame by frame at 60 Hz with a Settings record as the shell does, and driven the
// way a user drives it: keys, bombs, mouse drags. After every frame it checks that every body's
// position, angle and velocities are finite.
//
//     SceneHarness h;
//     ASSERT_TRUE(h.Load("Pyramid"));
//     ASSERT_TRUE(h.Step(600));
#ifndef TESTS_SCENES_SCENE_HARNESS_H
#define TESTS_SCENES_SCENE_HARNESS_H

#include "Test.h"

#include <gtest/gtest.h>

#include <vector>

class SceneHarness
{
public:
    SceneHarness();
    ~SceneHarness();

    SceneHarness(const SceneHarness&) = delete;
    SceneHarness& operator=(const SceneHarness&) = delete;

    /// Makes the process's GL context current, creating its 640 x 480 window the first time.
    static void EnsureContext();

    /// Replaces the scene by a new one of the registry row with this title.
    ::testing::AssertionResult Load(const char* title);

    Test* GetTest() { return m_test; }
    ktWorld* GetWorld() { return m_test->m_world; }
    /// The record handed to the scene every frame; hz is reset to 60 only by the constructor.
    Settings& GetSettings() { return m_settings; }
    /// Frames run since Load.
    int GetFrameCount() const { return m_frameCount; }
    /// Ends every frame with a buffer swap, as the shell does, instead of a flush. A swap waits
    /// for the GL driver to finish the frame; without one, a driver whose rasteriser falls
    /// behind queues unfinished frames (and their memory) without bound, which a long run sees.
    void SwapEachFrame(bool swap) { m_swap = swap; }

    /// Runs frames as the shell does (text line, Step, title), each with the GL frame cleared,
    /// and fails at the first frame after which a body is not finite.
    ::testing::AssertionResult Step(int frames);

    /// The scene's Keyboard and then its KeyboardUp with the key.
    void Press(unsigned char key);
    /// A bomb from the sky, as the space key fires it.
    void LaunchBomb();
    /// Aims with Shift and the left button at `from`, releases at `to`: a bomb leaves `from`
    /// flying away from `to`.
    void ShiftDrag(const ktVec2& from, const ktVec2& to);
    /// Presses the left button at `at`, moves the pointer to `to` in even steps over `frames`
    /// frames and releases it. Fails if nothing was grabbed or a body became non-finite.
    ::testing::AssertionResult Drag(const ktVec2& at, const ktVec2& to, int frames);

    /// Runs `frames` frames in which every key of `keys` is pressed, a bomb is launched, a
    /// dynamic body (if any has a circle or polygon) is dragged by (2, 2) and a shift-drag bomb
    /// fired, spread over the run: the soak's round, as a user drives a scene.
    ::testing::AssertionResult Exercise(const char* keys, int frames);

    /// Every body's position, angle, linear and angular velocity are finite.
    ::testing::AssertionResult AllFinite() const;

    /// The bodies of one type, in world list order.
    std::vector<ktBody*> Bodies(ktBodyType type) const;
    /// A point inside the body's first circle or polygon fixture (its centre or centroid), or
    /// false when it has none.
    static bool PointOn(const ktBody* body, ktVec2* point);

private:
    void Frame();
    /// Steps until GetFrameCount reaches the frame.
    ::testing::AssertionResult RunUntil(int frame);

    Test* m_test;
    Settings m_settings;
    int m_frameCount;
    bool m_swap;
};

#endif
