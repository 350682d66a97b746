/*
 * Maps between world and window coordinates for a view defined by a centre, a zoom and a viewport
 * size. The centre lives outside the camera and is changed through a pointer, so it must outlive
 * the camera. GetBounds turns this state into the visible rectangle, on which the conversions, the
 * visibility test and the OpenGL projection all rest. A larger zoom shows more of the world.
 */
#include "Camera.h"

#include <GL/gl.h>

#include <algorithm>

Camera::Camera(ktVec2* center) : m_center(center) {}

void Camera::SetViewport(int width, int height)
{
    // At least 1, because both sizes are used as divisors, even when a window reports zero.
    m_width = std::max(width, 1);
    m_height = std::max(height, 1);
}

void Camera::Reset()
{
    m_zoom = 1.0f;
    m_center->Set(0.0f, 20.0f);
}

void Camera::SetZoom(float zoom)
{
    m_zoom = ktClamp(zoom, k_minZoom, k_maxZoom);
}

// A limit stops movement towards it but never pulls the zoom back: with high = 20 and a zoom of
// 25, a factor of 1.1 leaves 25.
void Camera::ZoomAboutCenter(float factor, float low, float high)
{
    float zoom = factor * m_zoom;
    if (factor > 1.0f)
    {
        zoom = ktMin(zoom, ktMax(high, m_zoom));
    }
    else
    {
        zoom = ktMax(zoom, ktMin(low, m_zoom));
    }
    SetZoom(zoom);
}

void Camera::ZoomAbout(float factor, int x, int y)
{
    // Must be read before the zoom changes, while the pixel still maps to the point the user sees
    // there.
    const ktVec2 anchor = ScreenToWorld(x, y);
    const double before = m_zoom;
    SetZoom(factor * m_zoom);
    // The anchor keeps its place in the view: its offset from the centre scales with the zoom.
    const double ratio = m_zoom / before;
    // The ratio uses the clamped zoom, so at a limit it is 1 and the centre stays put. With centre
    // 0, anchor 10 and ratio 2, the centre moves to -10.
    m_center->x = static_cast<float>(anchor.x + (m_center->x - anchor.x) * ratio);
    m_center->y = static_cast<float>(anchor.y + (m_center->y - anchor.y) * ratio);
}

void Camera::Pan(float right, float up)
{
    // Both arguments are fractions of the view height, so equal values move equal world distances
    // whatever the aspect.
    const float height = k_defaultHeight * m_zoom;
    m_center->x += right * height;
    m_center->y += up * height;
}

void Camera::Frame(const ktAABB& box)
{
    // 5 % of margin on each side, so that outlines on the box's edges stay inside the view.
    const float margin = 1.1f;
    const ktVec2 size = box.upperBound - box.lowerBound;
    const float aspect = static_cast<float>(m_width) / static_cast<float>(m_height);
    // The height that fits both dimensions: a 40 by 10 box at aspect 2 needs max(10, 20) = 20.
    const float height = ktMax(size.y, size.x / aspect);
    *m_center = box.GetCenter();
    // A box without extent would ask for zoom 0, so it gets 1 instead.
    SetZoom(height > 0.0f ? margin * height / k_defaultHeight : 1.0f);
}

bool Camera::Shows(const ktAABB& box) const
{
    double left, right, bottom, top;
    GetBounds(&left, &right, &bottom, &top);
    // Partial overlap counts, and so does touching an edge.
    return box.lowerBound.x <= right && box.upperBound.x >= left && box.lowerBound.y <= top &&
           box.upperBound.y >= bottom;
}

void Camera::GetBounds(double* left, double* right, double* bottom, double* top) const
{
    const double halfHeight = 0.5 * k_defaultHeight * static_cast<double>(m_zoom);
    const double halfWidth = halfHeight * m_width / m_height;
    *left = m_center->x - halfWidth;
    *right = m_center->x + halfWidth;
    *bottom = m_center->y - halfHeight;
    *top = m_center->y + halfHeight;
}

ktVec2 Camera::ScreenToWorld(double x, double y) const
{
    double left, right, bottom, top;
    GetBounds(&left, &right, &bottom, &top);
    const double u = x / m_width;
    // Window y runs down from the top while world y runs up, so y = 0 gives v = 1, the top edge.
    const double v = (m_height - y) / m_height;
    return ktVec2(static_cast<float>((1.0 - u) * left + u * right),
                  static_cast<float>((1.0 - v) * bottom + v * top));
}

void Camera::WorldToScreen(const ktVec2& p, double* x, double* y) const
{
    double left, right, bottom, top;
    GetBounds(&left, &right, &bottom, &top);
    *x = (p.x - left) / (right - left) * m_width;
    *y = m_height - (p.y - bottom) / (top - bottom) * m_height;
}

void Camera::Apply() const
{
    glViewport(0, 0, m_width, m_height);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without this reset the projections would compound
    // from call to call. The matrix mode is still GL_PROJECTION on return.
    glLoadIdentity();
    double left, right, bottom, top;
    GetBounds(&left, &right, &bottom, &top);
    glOrtho(left, right, bottom, top, -1.0, 1.0);
}
