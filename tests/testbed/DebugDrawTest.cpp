// The OpenGL renderer, checked by reading back the pixels it draws into a real context.
#include "SceneHarness.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <array>

namespace
{

using Rgb = std::array<int, 3>;

constexpr int k_width = 640;
constexpr int k_height = 480;

// Each test starts from a black 640 by 480 view with one world unit to a pixel. Pixel (x, y) then
// has its centre at (x + 0.5, y + 0.5), which is why the shapes below sit on half coordinates:
// their lines run through pixel centres and light one predictable row or column.
class DebugDrawPixels : public ::testing::Test
{
protected:
    DebugDrawPixels()
    {
        SceneHarness::EnsureContext();
        glViewport(0, 0, k_width, k_height);
        // World units of `scale` pixels, origin at the bottom left.
        Project(1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        Clear(0.0f);
    }

    // Shows k_width / scale by k_height / scale units: scale 100 gives 6.4 by 4.8. It leaves
    // GL_MODELVIEW current, which the text test needs for its glTranslatef.
    static void Project(float scale)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(0.0, k_width / scale, 0.0, k_height / scale);
        glMatrixMode(GL_MODELVIEW);
    }

    static void Clear(float grey)
    {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Black again, so that a clear to white does not carry over into a later glClear.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    }

    /// The pixel at (x, y), counted from the bottom left.
    static Rgb Pixel(int x, int y)
    {
        glFinish();
        unsigned char p[3];
        // Nothing here swaps buffers, so the drawn pixels are still in the back buffer.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    // The 8-bit colour of s * c + plus, rounded to nearest; plus is the background's share. For a
    // channel of 0.6, s = 0.25 gives 38, and adding 0.5 gives 166.
    static Rgb Scaled(const ktColor& c, float s, float plus = 0.0f)
    {
        return {static_cast<int>(255.0f * (s * c.r + plus) + 0.5f),
                static_cast<int>(255.0f * (s * c.g + plus) + 0.5f),
                static_cast<int>(255.0f * (s * c.b + plus) + 0.5f)};
    }

    DebugDraw draw;
};

::testing::AssertionResult Near(const Rgb& actual, const Rgb& expected)
{
    for (int i = 0; i < 3; ++i)
    {
        // Two steps of 255 are allowed on each channel for rounding in blending.
        if (std::abs(actual[i] - expected[i]) > 2)
        {
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << ", " << actual[1] << ", " << actual[2] << ") instead of ("
                   << expected[0] << ", " << expected[1] << ", " << expected[2] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(DebugDrawPixels, SolidPolygonIsATranslucentHalfColourFillWithAFullOutline)
{
    const ktColor color(1.0f, 0.6f, 0.2f);
    // The left edge lies on x = 100.5 and the top on y = 200.5, so they light column 100 and row
    // 200.
    const ktVec2 square[4] = {ktVec2(100.5f, 100.5f), ktVec2(200.5f, 100.5f),
                              ktVec2(200.5f, 200.5f), ktVec2(100.5f, 200.5f)};

    draw.DrawSolidPolygon(square, 4, color);
    // Half colour at half opacity over black, then over white.
    EXPECT_TRUE(Near(Pixel(150, 150), Scaled(color, 0.25f)));
    EXPECT_TRUE(Near(Pixel(100, 150), Scaled(color, 1.0f)));
    // Blending left on would tint whatever is drawn next.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    Clear(1.0f);
    draw.DrawSolidPolygon(square, 4, color);
    // White keeps half its weight under the fill, so red is 0.25 + 0.5 = 0.75, or 191.
    EXPECT_TRUE(Near(Pixel(150, 150), Scaled(color, 0.25f, 0.5f)));
    EXPECT_TRUE(Near(Pixel(150, 200), Scaled(color, 1.0f)));
}

TEST_F(DebugDrawPixels, OutlinesAreFullColourAndHollow)
{
    const ktColor color(0.2f, 0.4f, 1.0f);
    const ktVec2 triangle[3] = {ktVec2(50.5f, 50.5f), ktVec2(250.5f, 50.5f), ktVec2(50.5f, 250.5f)};
    draw.DrawPolygon(triangle, 3, color);
    EXPECT_TRUE(Near(Pixel(150, 50), Scaled(color, 1.0f)));
    // Inside the triangle, since 100 + 100 is short of the slanted side's sum of 301.
    EXPECT_TRUE(Near(Pixel(100, 100), Rgb{0, 0, 0}));

    ktAABB box;
    box.lowerBound.Set(300.5f, 300.5f);
    box.upperBound.Set(400.5f, 350.5f);
    draw.DrawAABB(&box, color);
    EXPECT_TRUE(Near(Pixel(350, 300), Scaled(color, 1.0f)));
    EXPECT_TRUE(Near(Pixel(400, 325), Scaled(color, 1.0f)));
    EXPECT_TRUE(Near(Pixel(350, 325), Rgb{0, 0, 0}));

    draw.DrawCircle(ktVec2(500.5f, 100.5f), 40.0f, color);
    // The rim is at 500.5 + 40 = 540.5.
    EXPECT_TRUE(Near(Pixel(540, 100), Scaled(color, 1.0f))) << "first vertex at angle 0";
    EXPECT_TRUE(Near(Pixel(500, 100), Rgb{0, 0, 0}));
}

TEST_F(DebugDrawPixels, SolidCircleShowsItsAxis)
{
    const ktColor color(0.0f, 1.0f, 0.0f);
    draw.DrawSolidCircle(ktVec2(320.5f, 240.5f), 50.0f, ktVec2(1.0f, 0.0f), color);
    // Samples 325 to 355 stay between the centre and the rim at 370.5; with the fill alone they
    // would show quarter colour.
    for (int x = 325; x < 365; x += 10)
    {
        EXPECT_TRUE(Near(Pixel(x, 240), Scaled(color, 1.0f))) << "axis at x " << x;
    }
    EXPECT_TRUE(Near(Pixel(320, 260), Scaled(color, 0.25f))) << "fill";
    EXPECT_TRUE(Near(Pixel(320, 290), Scaled(color, 1.0f))) << "outline";
}

TEST_F(DebugDrawPixels, PointRestoresThePointSize)
{
    // An unusual size beforehand shows that the draw itself sets the size to 1.
    glPointSize(7.0f);
    const ktColor color(1.0f, 0.0f, 1.0f);
    draw.DrawPoint(ktVec2(100.0f, 100.0f), 4.0f, color);
    GLfloat size = 0.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 1.0f);
    // Four pixels wide: 98 to 101.
    EXPECT_TRUE(Near(Pixel(98, 99), Scaled(color, 1.0f)));
    EXPECT_TRUE(Near(Pixel(101, 101), Scaled(color, 1.0f)));
    EXPECT_TRUE(Near(Pixel(103, 100), Rgb{0, 0, 0}));
}

TEST_F(DebugDrawPixels, TransformDrawsRedXAndGreenYAxes)
{
    // The origin 1.005 falls on pixel 100.5, so each axis ends at 140.5: 130 is on it and 145 is
    // past it.
    Project(100.0f); // 0.4 units are 40 pixels
    ktTransform xf;
    xf.Set(ktVec2(1.005f, 1.005f), 0.0f);
    draw.DrawTransform(xf);
    EXPECT_TRUE(Near(Pixel(130, 100), Rgb{255, 0, 0}));
    EXPECT_TRUE(Near(Pixel(100, 130), Rgb{0, 255, 0}));
    EXPECT_TRUE(Near(Pixel(145, 100), Rgb{0, 0, 0})) << "0.4 long";

    Clear(0.0f);
    xf.Set(ktVec2(1.005f, 1.005f), 0.5f * kt_pi);
    draw.DrawTransform(xf);
    EXPECT_TRUE(Near(Pixel(100, 130), Rgb{255, 0, 0})) << "x axis turned up";
    EXPECT_TRUE(Near(Pixel(70, 100), Rgb{0, 255, 0})) << "y axis turned left";
}

TEST_F(DebugDrawPixels, ScreenTextSitsTopLeftAndLeavesTheMatricesAlone)
{
    Project(0.37f); // any view: screen text ignores it
    GLdouble projection[16], modelview[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    // Moves the modelview away from the identity, so that a draw which merely reset it would be
    // caught.
    glTranslatef(3.0f, 4.0f, 0.0f);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);

    draw.DrawString(5, 15, "%s %d", "Kinetra", 222);

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLdouble after[16];
    glGetDoublev(GL_PROJECTION_MATRIX, after);
    // Compared exactly, as a saved and restored matrix has the same values.
    EXPECT_TRUE(std::equal(projection, projection + 16, after));
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(modelview, modelview + 16, after));

    // The glyphs stand on the baseline 15 pixels below the top, from x = 5 on.
    const Rgb textColor = Scaled(ktColor(0.9f, 0.6f, 0.6f), 1.0f);
    int lit = 0;
    // Rows 464 to 476, just above the baseline. Counting lit pixels avoids depending on the exact
    // glyph shapes.
    for (int y = k_height - 16; y < k_height - 3; ++y)
    {
        for (int x = 5; x < 100; ++x)
        {
            lit += Near(Pixel(x, y), textColor) ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 50);
    EXPECT_TRUE(Near(Pixel(2, k_height - 10), Rgb{0, 0, 0}));
}

TEST_F(DebugDrawPixels, WorldTextIsGreenAtItsPoint)
{
    draw.DrawString(ktVec2(300.0f, 200.0f), "%c%c%c", 'W', 'W', 'W');
    const Rgb textColor = Scaled(ktColor(0.5f, 0.9f, 0.5f), 1.0f);
    int lit = 0;
    for (int y = 200; y < 212; ++y)
    {
        // At one unit to a pixel the text starts at pixel (300, 200).
        for (int x = 300; x < 324; ++x)
        {
            lit += Near(Pixel(x, y), textColor) ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 20);
}

} // namespace
