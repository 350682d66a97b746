// The part of the testbed's drawing that needs no graphics library: the layout of screen text
// (wrapping at the view's edge, and the lines a wrap pushes down), the box of everything drawn in
// world space, and the shapes built from primitives. The browser testbed shares it; the
// primitives themselves are DebugDraw.cpp's (OpenGL) or the browser's own.
#include "DebugDraw.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

void DebugDraw::DrawString(int x, int y, const char* string, ...)
{
    char buffer[128]; // longer text is cut
    va_list arg;
    va_start(arg, string);
    std::vsnprintf(buffer, sizeof(buffer), string, arg);
    va_end(arg);

    // A line wider than the wrap width goes on in rows below, broken after a space where one is
    // near the end of the row.
    const int row =
        m_wrapWidth > 0 ? static_cast<int>((m_wrapWidth / m_textScale - 2 * x) / k_charAdvance) : 0;
    const int length = static_cast<int>(std::strlen(buffer));
    int line = ShiftedLine(y);
    if (row <= 0 || length <= row)
    {
        ScreenText(x, line, buffer);
        return;
    }
    const int printedY = y;
    int rows = 0;
    for (const char* rest = buffer; *rest != '\0'; ++rows)
    {
        int n = std::min(static_cast<int>(std::strlen(rest)), std::max(row, 1));
        if (rest[n] != '\0')
        {
            for (int k = n; k > 2 * n / 3; --k)
            {
                if (rest[k - 1] == ' ')
                {
                    n = k;
                    break;
                }
            }
        }
        char part[sizeof(buffer)];
        std::memcpy(part, rest, static_cast<size_t>(n));
        part[n] = '\0';
        ScreenText(x, line, part);
        line += k_lineSpacing;
        rest += n;
    }
    m_wraps.push_back(Wrap{printedY, (rows - 1) * k_lineSpacing});
}

void DebugDraw::DrawAABB(ktAABB* aabb, const ktColor& color)
{
    const ktVec2 corners[4] = {aabb->lowerBound, ktVec2(aabb->upperBound.x, aabb->lowerBound.y),
                               aabb->upperBound, ktVec2(aabb->lowerBound.x, aabb->upperBound.y)};
    DrawPolygon(corners, 4, color);
}

void DebugDraw::BeginFrame()
{
    m_hasDrawn = false;
    m_wraps.clear();
}

void DebugDraw::SetTextLayout(float scale, int wrapWidth)
{
    m_textScale = scale > 0.0f ? scale : 1.0f;
    m_wrapWidth = wrapWidth;
}

bool DebugDraw::GetDrawnBounds(ktAABB* box) const
{
    *box = m_drawn;
    return m_hasDrawn;
}

void DebugDraw::Include(const ktVec2* points, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!m_hasDrawn)
        {
            m_drawn.lowerBound = m_drawn.upperBound = points[i];
            m_hasDrawn = true;
        }
        m_drawn.lowerBound = ktMin(m_drawn.lowerBound, points[i]);
        m_drawn.upperBound = ktMax(m_drawn.upperBound, points[i]);
    }
}

int DebugDraw::ShiftedLine(int y) const
{
    int shifted = y;
    for (const Wrap& w : m_wraps)
    {
        if (w.y < y)
        {
            shifted += w.extra;
        }
    }
    return shifted;
}
