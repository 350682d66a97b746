#include "DebugDraw.h"

#include "foundation/ktSettings.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{

constexpr int k_circleSegments = 16;

// The stroke font's advance and cap height in its own units, and the cap height wanted at scale
// 1 (the bitmap font's), so that scaled text looks like the text it replaces.
constexpr float k_strokeAdvance = 104.76f;
constexpr float k_strokeCapHeight = 100.0f;
constexpr float k_capHeight = 9.0f;

/// The circle's vertices, the first at angle 0. The angle is accumulated in float steps, so the
/// vertices are exactly those of every other circle of the same size.
void CircleVertices(const ktVec2& center, float radius, ktVec2 (&vertices)[k_circleSegments])
{
    const float increment = 2.0f * kt_pi / k_circleSegments;
    float theta = 0.0f;
    for (ktVec2& v : vertices)
    {
        v = center + radius * ktVec2(cosf(theta), sinf(theta));
        theta += increment;
    }
}

void Vertices(GLenum mode, const ktVec2* vertices, int vertexCount)
{
    glBegin(mode);
    for (int i = 0; i < vertexCount; ++i)
    {
        glVertex2f(vertices[i].x, vertices[i].y);
    }
    glEnd();
}

/// Translucent fill at half colour, then the opaque outline at full colour.
void FillAndOutline(const ktVec2* vertices, int vertexCount, const ktColor& color)
{
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.5f * color.r, 0.5f * color.g, 0.5f * color.b, 0.5f);
    Vertices(GL_TRIANGLE_FAN, vertices, vertexCount);
    glDisable(GL_BLEND);

    glColor4f(color.r, color.g, color.b, 1.0f);
    Vertices(GL_LINE_LOOP, vertices, vertexCount);
}

void Segment(const ktVec2& p1, const ktVec2& p2)
{
    glBegin(GL_LINES);
    glVertex2f(p1.x, p1.y);
    glVertex2f(p2.x, p2.y);
    glEnd();
}

void Characters(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        glutBitmapCharacter(GLUT_BITMAP_8_BY_13, *c);
    }
}

} // namespace

void DebugDraw::DrawPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color)
{
    Include(vertices, vertexCount);
    glColor3f(color.r, color.g, color.b);
    Vertices(GL_LINE_LOOP, vertices, vertexCount);
}

void DebugDraw::DrawSolidPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color)
{
    Include(vertices, vertexCount);
    FillAndOutline(vertices, vertexCount, color);
}

void DebugDraw::DrawCircle(const ktVec2& center, float radius, const ktColor& color)
{
    ktVec2 vertices[k_circleSegments];
    CircleVertices(center, radius, vertices);
    Include(vertices, k_circleSegments);
    glColor3f(color.r, color.g, color.b);
    Vertices(GL_LINE_LOOP, vertices, k_circleSegments);
}

void DebugDraw::DrawSolidCircle(const ktVec2& center, float radius, const ktVec2& axis,
                                const ktColor& color)
{
    ktVec2 vertices[k_circleSegments];
    CircleVertices(center, radius, vertices);
    Include(vertices, k_circleSegments);
    FillAndOutline(vertices, k_circleSegments, color);
    Segment(center, center + radius * axis);
}

void DebugDraw::DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& color)
{
    Include(p1);
    Include(p2);
    glColor3f(color.r, color.g, color.b);
    Segment(p1, p2);
}

void DebugDraw::DrawTransform(const ktTransform& xf)
{
    Include(xf.p);
    const float axisScale = 0.4f;
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex2f(xf.p.x, xf.p.y);
    ktVec2 p = xf.p + axisScale * xf.q.GetXAxis();
    glVertex2f(p.x, p.y);

    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex2f(xf.p.x, xf.p.y);
    p = xf.p + axisScale * xf.q.GetYAxis();
    glVertex2f(p.x, p.y);
    glEnd();
}

void DebugDraw::DrawPoint(const ktVec2& p, float size, const ktColor& color)
{
    Include(p);
    glPointSize(size);
    glBegin(GL_POINTS);
    glColor3f(color.r, color.g, color.b);
    glVertex2f(p.x, p.y);
    glEnd();
    glPointSize(1.0f);
}

void DebugDraw::DrawString(const ktVec2& p, const char* string, ...)
{
    char buffer[128]; // longer text is cut
    va_list arg;
    va_start(arg, string);
    std::vsnprintf(buffer, sizeof(buffer), string, arg);
    va_end(arg);

    Include(p);
    glColor3f(0.5f, 0.9f, 0.5f);
    glRasterPos2f(p.x, p.y);
    Characters(buffer);
}

void DebugDraw::ScreenText(int x, int y, const char* text) const
{
    // Pixels of the viewport, y downwards; the viewport is left as it is.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    gluOrtho2D(0, viewport[2], viewport[3], 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor3f(0.9f, 0.6f, 0.6f);
    if (m_textScale == 1.0f)
    {
        glRasterPos2i(x, y);
        Characters(text);
    }
    else
    {
        // The stroke font draws from its baseline upwards in its own units; y grows downwards
        // here, so its y axis is flipped.
        const float s = m_textScale;
        glTranslatef(s * x, s * y, 0.0f);
        glScalef(s * DebugDraw::k_charAdvance / k_strokeAdvance,
                 -s * k_capHeight / k_strokeCapHeight, 1.0f);
        glLineWidth(ktMax(1.0f, s));
        for (const char* c = text; *c != '\0'; ++c)
        {
            glutStrokeCharacter(GLUT_STROKE_MONO_ROMAN, *c);
        }
        glLineWidth(1.0f);
    }

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}
