// The testbed's OpenGL implementation of the engine's drawing interface, plus the extra markers and
// text overlays the scenes draw. World primitives use whatever projection is current (the shell's
// view); screen text sets up its own pixel projection and restores the previous one.
#ifndef TESTBED_DEBUG_DRAW_H
#define TESTBED_DEBUG_DRAW_H

#include "collision/ktAABB.h"
#include "foundation/ktDraw.h"
#include "foundation/ktMath.h"

/// Immediate-mode OpenGL drawing. Solid shapes get a translucent fill at half colour and an opaque
/// outline at full colour; circles are 16-sided. Call only with a GL context current.
class DebugDraw : public ktDraw
{
public:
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
};

#endif
