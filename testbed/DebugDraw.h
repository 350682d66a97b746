// The testbed's OpenGL implementation of the engine's drawing interface, plus the extra markers and
// text overlays the scenes draw. World primitives use whatever projection is current (the shell's
// view); screen text sets up its own pixel projection over the current viewport and restores the
// previous one.
//
// Two things serve the shell beyond drawing: the box of everything drawn in world space since the
// frame began (what a "fit the view" frames, also for scenes that draw shapes no body carries), and
// the layout of screen text: a scale for large displays and a width at which lines wrap, so that an
// overlay line never runs under the control panel. Lines are placed by the scenes 15 units apart;
// a wrapped line pushes every later line below it down by the rows it added.
#ifndef TESTBED_DEBUG_DRAW_H
#define TESTBED_DEBUG_DRAW_H

#include "collision/ktAABB.h"
#include "foundation/ktDraw.h"
#include "foundation/ktMath.h"

#include <vector>

/// Immediate-mode OpenGL drawing. Solid shapes get a translucent fill at half colour and an opaque
/// outline at full colour; circles are 16-sided. Call only with a GL context current.
class DebugDraw : public ktDraw
{
public:
    /// Screen text metrics at scale 1: the bitmap font's advance and the scenes' line spacing.
    static constexpr int k_charAdvance = 8;
    static constexpr int k_lineSpacing = 15;

    void DrawPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color) override;
    void DrawSolidPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color) override;
    void DrawCircle(const ktVec2& center, float radius, const ktColor& color) override;
    void DrawSolidCircle(const ktVec2& center, float radius, const ktVec2& axis,
                         const ktColor& color) override;
    void DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& color) override;
    /// Red x axis and green y axis, 0.4 long.
    void DrawTransform(const ktTransform& xf) override;

    /// A square point of the given pixel size; the point size is 1 again afterwards.
    void DrawPoint(const ktVec2& p, float size, const ktColor& color);
    /// printf-style text with its baseline at pixel (x, y) of the window, origin top left. Text
    /// longer than 127 characters is cut.
    void DrawString(int x, int y, const char* string, ...) __attribute__((format(printf, 4, 5)));
    /// printf-style text at a world point, under the current projection.
    void DrawString(const ktVec2& p, const char* string, ...) __attribute__((format(printf, 3, 4)));
    void DrawAABB(ktAABB* aabb, const ktColor& color);

    /// Starts a frame: forgets the drawn box and the wrapped lines of the last one.
    void BeginFrame();
    /// Screen text: `scale` multiplies positions and glyph sizes (1 draws the 8 x 13 bitmap font,
    /// any other scale a stroke font of the same advance); lines wrap at `wrapWidth` pixels from
    /// the left of the viewport (0: never).
    void SetTextLayout(float scale, int wrapWidth);
    /// The box of the world-space drawing since BeginFrame; false if nothing was drawn.
    bool GetDrawnBounds(ktAABB* box) const;

private:
    void Include(const ktVec2* points, int count);
    void Include(const ktVec2& p) { Include(&p, 1); }
    /// Where a line printed at y lands once the wrapped lines above it are counted.
    int ShiftedLine(int y) const;
    void ScreenText(int x, int y, const char* text) const;

    /// A wrapped line: its y as printed, and how far it pushes the lines below it.
    struct Wrap
    {
        int y;
        int extra;
    };

    ktAABB m_drawn;
    bool m_hasDrawn = false;
    float m_textScale = 1.0f;
    int m_wrapWidth = 0;
    std::vector<Wrap> m_wraps;
};

#endif
