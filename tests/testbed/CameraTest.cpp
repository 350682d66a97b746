// The view's mapping between window pixels and the world, against the view's rule computed here:
// 50 units of height at zoom 1, as wide as the viewport's aspect, centred on the centre.
#include "Camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

struct CameraFixture : ::testing::Test
{
    CameraFixture() : camera(&center) { camera.SetViewport(1080, 800); }

    /// Pixels between where p lands and (x, y).
    double PixelError(const ktVec2& p, double x, double y) const
    {
        double px, py;
        camera.WorldToScreen(p, &px, &py);
        return std::hypot(px - x, py - y);
    }

    ktVec2 center{0.0f, 20.0f};
    Camera camera;
};

TEST_F(CameraFixture, MapsPixelsByTheViewRule)
{
    // Top left, bottom right and the centre of a 1080 x 800 viewport at zoom 1.
    const double halfWidth = 25.0 * 1080.0 / 800.0;
    const ktVec2 topLeft = camera.ScreenToWorld(0, 0);
    EXPECT_NEAR(topLeft.x, -halfWidth, 1e-4);
    EXPECT_NEAR(topLeft.y, 45.0, 1e-4);
    const ktVec2 bottomRight = camera.ScreenToWorld(1080, 800);
    EXPECT_NEAR(bottomRight.x, halfWidth, 1e-4);
    EXPECT_NEAR(bottomRight.y, -5.0, 1e-4);
    const ktVec2 middle = camera.ScreenToWorld(540, 400);
    EXPECT_NEAR(middle.x, 0.0, 1e-5);
    EXPECT_NEAR(middle.y, 20.0, 1e-5);
    EXPECT_LT(PixelError(ktVec2(3.0f, 7.0f), 540 + 3 * 16, 400 + 13 * 16), 1e-3);
}

TEST_F(CameraFixture, WheelZoomKeepsThePointUnderTheCursor)
{
    struct Case
    {
        int x, y;
        float factor;
        int notches;
    };
    // Each way, far enough to reach both bounds, at the corners and inside.
    const Case cases[] = {{0, 0, 1.1f, 1},
                          {1079, 799, 1.0f / 1.1f, 1},
                          {200, 650, 1.0f / 1.1f, 2000},
                          {900, 100, 1.1f, 2000},
                          {540, 400, 1.0f / 1.1f, 60}};
    for (const Case& c : cases)
    {
        camera.Reset();
        const ktVec2 anchor = camera.ScreenToWorld(c.x, c.y);
        for (int i = 0; i < c.notches; ++i)
        {
            camera.ZoomAbout(c.factor, c.x, c.y);
        }
        EXPECT_LT(PixelError(anchor, c.x, c.y), 1.0) << c.x << ", " << c.y << " x" << c.notches;
        EXPECT_GE(camera.GetZoom(), Camera::k_minZoom);
        EXPECT_LE(camera.GetZoom(), Camera::k_maxZoom);
    }
}

TEST_F(CameraFixture, ZoomStaysWithinItsBoundsAndComesBack)
{
    for (int i = 0; i < 2000; ++i)
    {
        camera.ZoomAbout(1.0f / 1.1f, 300, 300);
    }
    EXPECT_FLOAT_EQ(camera.GetZoom(), Camera::k_minZoom);
    // Even this close, neighbouring pixels are distinct world points, a pixel apart.
    const ktVec2 a = camera.ScreenToWorld(300, 300);
    const ktVec2 b = camera.ScreenToWorld(301, 300);
    EXPECT_NEAR(b.x - a.x, 50.0 * Camera::k_minZoom / 800.0, 1e-6);
    for (int i = 0; i < 4000; ++i)
    {
        camera.ZoomAbout(1.1f, 300, 300);
    }
    EXPECT_FLOAT_EQ(camera.GetZoom(), Camera::k_maxZoom);
    camera.ZoomAbout(1.0f / 1.1f, 300, 300);
    EXPECT_LT(camera.GetZoom(), Camera::k_maxZoom) << "a notch in from the far bound zooms in";
    EXPECT_TRUE(std::isfinite(center.x) && std::isfinite(center.y));
}

TEST_F(CameraFixture, KeyZoomStopsAtItsOwnBoundsWithoutJumping)
{
    for (int i = 0; i < 100; ++i)
    {
        camera.ZoomAboutCenter(1.1f, 0.02f, 20.0f);
    }
    EXPECT_FLOAT_EQ(camera.GetZoom(), 20.0f);
    for (int i = 0; i < 100; ++i)
    {
        camera.ZoomAboutCenter(0.9f, 0.02f, 20.0f);
    }
    EXPECT_FLOAT_EQ(camera.GetZoom(), 0.02f);
    EXPECT_FLOAT_EQ(center.x, 0.0f);
    EXPECT_FLOAT_EQ(center.y, 20.0f);

    // Beyond the keys' bounds (by the wheel), a key in the same direction leaves the zoom alone
    // and the other direction moves it one step.
    for (int i = 0; i < 80; ++i)
    {
        camera.ZoomAbout(1.1f, 540, 400);
    }
    const float far = camera.GetZoom();
    ASSERT_GT(far, 20.0f);
    camera.ZoomAboutCenter(1.1f, 0.02f, 20.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom(), far);
    camera.ZoomAboutCenter(0.9f, 0.02f, 20.0f);
    EXPECT_FLOAT_EQ(camera.GetZoom(), 0.9f * far);
}

TEST_F(CameraFixture, PanMovesAFractionOfTheVisibleHeight)
{
    for (float zoom : {1.0f, 0.01f, 40.0f})
    {
        camera.Reset();
        while (std::fabs(camera.GetZoom() - zoom) > 1e-3f * zoom && camera.GetZoom() < zoom)
        {
            camera.ZoomAbout(1.01f, 540, 400);
        }
        while (camera.GetZoom() > zoom * 1.001f)
        {
            camera.ZoomAbout(1.0f / 1.01f, 540, 400);
        }
        const ktVec2 before = center;
        const double top = camera.ScreenToWorld(0, 0).y;
        const double bottom = camera.ScreenToWorld(0, 800).y;
        camera.Pan(0.05f, -0.05f);
        EXPECT_NEAR(center.x - before.x, 0.05 * (top - bottom), 1e-4 * (top - bottom));
        EXPECT_NEAR(center.y - before.y, -0.05 * (top - bottom), 1e-4 * (top - bottom));
    }
}

TEST_F(CameraFixture, FrameShowsTheWholeBoxCentred)
{
    struct Case
    {
        ktVec2 lower, upper;
    };
    // Wide, tall, far from the origin, tiny.
    const Case cases[] = {{{-100.0f, 0.0f}, {100.0f, 5.0f}},
                          {{-1.0f, -65.0f}, {2.0f, 40.0f}},
                          {{20.0f, -66.0f}, {58.0f, -47.0f}},
                          {{3.0f, 3.0f}, {3.1f, 3.12f}}};
    for (const Case& c : cases)
    {
        ktAABB box;
        box.lowerBound = c.lower;
        box.upperBound = c.upper;
        camera.Reset();
        EXPECT_EQ(camera.Shows(box), c.lower.y < 45.0f && c.upper.y > -5.0f);
        camera.Frame(box);
        double x0, y0, x1, y1;
        camera.WorldToScreen(c.lower, &x0, &y0);
        camera.WorldToScreen(c.upper, &x1, &y1);
        EXPECT_GE(x0, 0.0);
        EXPECT_LE(x1, 1080.0);
        EXPECT_GE(y1, 0.0);
        EXPECT_LE(y0, 800.0);
        // It fills the view along one axis, all but the margin.
        EXPECT_GT(std::max((x1 - x0) / 1080.0, (y0 - y1) / 800.0), 0.85);
        EXPECT_NEAR(0.5 * (x0 + x1), 540.0, 1.0);
        EXPECT_NEAR(0.5 * (y0 + y1), 400.0, 1.0);
        EXPECT_TRUE(camera.Shows(box));
    }
}

} // namespace
