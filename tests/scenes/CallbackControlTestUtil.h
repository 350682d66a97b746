// Small helpers shared by the contact-callback, body-control, joint and machine scene tests: the
// scene of a registry row as its own class, fixture counting, and the overlay check, which compares
// the text a frame draws pixel for pixel with the renderer's drawing of the expected lines.
#ifndef TESTS_SCENES_CALLBACK_CONTROL_TEST_UTIL_H
#define TESTS_SCENES_CALLBACK_CONTROL_TEST_UTIL_H

#include "SceneHarness.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

/// The harness's time step.
constexpr float k_dt = 1.0f / 60.0f;

/// The scene the harness built, as its own class (null if the registry row builds another).
template <typename Scene> Scene* LoadScene(SceneHarness& h, const char* title)
{
    EXPECT_TRUE(h.Load(title));
    return dynamic_cast<Scene*>(h.GetTest());
}

/// The length of the body's fixture list.
inline int FixtureCount(const ktBody* body)
{
    int count = 0;
    for (const ktFixture* f = body->GetFixtureList(); f; f = f->GetNext())
    {
        ++count;
    }
    return count;
}

/// The line the base prints in a paused frame.
constexpr const char* k_pausedLine = "****PAUSED****";

/// Runs one paused frame (a zero time step) that draws nothing but text: shapes and joints off,
/// and with the default settings no statistics, profile or contact points either.
inline ::testing::AssertionResult PausedTextFrame(SceneHarness& h)
{
    Settings& settings = h.GetSettings();
    settings.pause = 1;
    settings.drawShapes = 0;
    settings.drawJoints = 0;
    return h.Step(1);
}

/// The window's back buffer, as RGB rows.
inline std::vector<unsigned char> ReadBackBuffer()
{
    const int width = glutGet(GLUT_WINDOW_WIDTH);
    const int height = glutGet(GLUT_WINDOW_HEIGHT);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

/// Whether the last frame, one of PausedTextFrame, drew exactly the harness's title at (5, 15)
/// and then `lines` at y = 30, 45, ...: every pixel must equal what the renderer draws for that
/// text alone. Redraws the back buffer.
inline ::testing::AssertionResult FrameShows(const std::vector<std::string>& lines)
{
    const std::vector<unsigned char> frame = ReadBackBuffer();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    DebugDraw draw;
    draw.DrawString(5, 15, "%s", "scene harness"); // the title SceneHarness draws every frame
    int y = 30;
    std::string expected;
    for (const std::string& line : lines)
    {
        draw.DrawString(5, y, "%s", line.c_str());
        y += 15;
        expected += "\n  \"" + line + "\"";
    }
    glFlush();
    if (ReadBackBuffer() == frame)
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the overlay is not, from y 30 down:" << expected;
}

/// A scene's expected overlay in a paused frame, after the keys are pressed.
struct Overlay
{
    const char* title;
    const char* keys;
    std::vector<std::string> lines;
};

/// Loads the scene, presses the keys, runs a paused frame and checks its overlay.
inline void ExpectOverlay(const Overlay& overlay)
{
    SceneHarness h;
    ASSERT_TRUE(h.Load(overlay.title));
    for (const char* k = overlay.keys; *k; ++k)
    {
        h.Press(static_cast<unsigned char>(*k));
    }
    ASSERT_TRUE(PausedTextFrame(h));
    EXPECT_TRUE(FrameShows(overlay.lines))
        << overlay.title << " after keys \"" << overlay.keys << "\"";
}

#endif
