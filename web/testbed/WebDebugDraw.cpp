// The browser testbed's implementation of the drawing primitives: instead of calling OpenGL, each
// primitive is appended to a command buffer that the page draws on a canvas after the frame (see
// WebCommands.h for its layout). Text goes to a list of its own. The layout half of DebugDraw
// (wrapping, the drawn box) is shared with the desktop testbed.
#include "DebugDraw.h"
#include "WebCommands.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace
{
std::vector<float> g_commands;
std::vector<WebText> g_texts;

void Color(const ktColor& color)
{
    g_commands.insert(g_commands.end(), {color.r, color.g, color.b});
}

void Polygon(const ktVec2* vertices, int vertexCount, const ktColor& color, bool solid)
{
    g_commands.insert(g_commands.end(), {static_cast<float>(k_webPolygon),
                                         static_cast<float>(vertexCount), solid ? 1.0f : 0.0f});
    Color(color);
    for (int i = 0; i < vertexCount; ++i)
    {
        g_commands.insert(g_commands.end(), {vertices[i].x, vertices[i].y});
    }
}
void Circle(const ktVec2& center, float radius, const ktVec2& axis, const ktColor& color,
            bool solid)
{
    g_commands.insert(g_commands.end(), {static_cast<float>(k_webCircle), solid ? 1.0f : 0.0f});
    Color(color);
    g_commands.insert(g_commands.end(), {center.x, center.y, radius, axis.x, axis.y});
}
} // namespace

std::vector<float>& WebCommands()
{
    return g_commands;
}

std::vector<WebText>& WebTexts()
{
    return g_texts;
}

void DebugDraw::DrawPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color)
{
    Include(vertices, vertexCount);
    Polygon(vertices, vertexCount, color, false);
}

void DebugDraw::DrawSolidPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color)
{
    Include(vertices, vertexCount);
    Polygon(vertices, vertexCount, color, true);
}

void DebugDraw::DrawCircle(const ktVec2& center, float radius, const ktColor& color)
{
    const ktVec2 corners[2] = {center - ktVec2(radius, radius), center + ktVec2(radius, radius)};
    Include(corners, 2);
    Circle(center, radius, ktVec2(0.0f, 0.0f), color, false);
}

void DebugDraw::DrawSolidCircle(const ktVec2& center, float radius, const ktVec2& axis,
                                const ktColor& color)
{
    const ktVec2 corners[2] = {center - ktVec2(radius, radius), center + ktVec2(radius, radius)};
    Include(corners, 2);
    Circle(center, radius, axis, color, true);
}

void DebugDraw::DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& color)
{
    const ktVec2 ends[2] = {p1, p2};
    Include(ends, 2);
    g_commands.push_back(static_cast<float>(k_webSegment));
    Color(color);
    g_commands.insert(g_commands.end(), {p1.x, p1.y, p2.x, p2.y});
}

void DebugDraw::DrawTransform(const ktTransform& xf)
{
    const float axisScale = 0.4f;
    DrawSegment(xf.p, xf.p + axisScale * xf.q.GetXAxis(), ktColor(1.0f, 0.0f, 0.0f));
    DrawSegment(xf.p, xf.p + axisScale * xf.q.GetYAxis(), ktColor(0.0f, 1.0f, 0.0f));
}

void DebugDraw::DrawPoint(const ktVec2& p, float size, const ktColor& color)
{
    Include(p);
    g_commands.push_back(static_cast<float>(k_webPoint));
    Color(color);
    g_commands.insert(g_commands.end(), {p.x, p.y, size});
}

void DebugDraw::DrawString(const ktVec2& p, const char* string, ...)
{
    char buffer[128]; // longer text is cut, as on the desktop
    va_list arg;
    va_start(arg, string);
    std::vsnprintf(buffer, sizeof(buffer), string, arg);
    va_end(arg);
    Include(p);
    g_texts.push_back(WebText{true, p.x, p.y, buffer});
}

void DebugDraw::ScreenText(int x, int y, const char* text) const
{
    g_texts.push_back(WebText{false, m_textScale * x, m_textScale * y, text});
}
