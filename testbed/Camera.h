// The view of the world that the shell shows in the window's free area: a centre and a zoom, from
// which the orthographic projection is built and window pixels are mapped to world points. At zoom
// 1 the view is 50 world units high and as wide as the viewport's aspect; the zoom multiplies both.
//
// The centre lives outside the camera (the settings record holds it, so that scenes can follow a
// body with it); the camera reads and writes it through a pointer. The mapping is computed in
// double precision, so that even at the closest zoom a pixel is many float steps of the world wide
// and what is drawn under the cursor is what a click picks.
#ifndef TESTBED_CAMERA_H
#define TESTBED_CAMERA_H

#include "collision/ktAABB.h"
#include "foundation/ktMath.h"

class Camera
{
public:
    /// Bounds of the zoom, as factors of the default view: far enough to see a single contact or
    /// a whole level, near enough that the mapping stays exact and the view can always come back.
    static constexpr float k_minZoom = 1e-3f;
    static constexpr float k_maxZoom = 1e3f;
    /// The world height shown at zoom 1.
    static constexpr float k_defaultHeight = 50.0f;

    explicit Camera(ktVec2* center);

    /// The viewport in pixels; never empty, so that the aspect ratio stays finite.
    void SetViewport(int width, int height);
    int GetViewportWidth() const { return m_width; }
    int GetViewportHeight() const { return m_height; }

    float GetZoom() const { return m_zoom; }
    const ktVec2& GetCenter() const { return *m_center; }
    /// Zoom 1 centred on (0, 20), where the scenes are built.
    void Reset();

    /// Multiplies the zoom by the factor (above 1 shows more) about the view's centre, staying
    /// within [low, high] unless the zoom already lies beyond, in which case it does not jump back.
    void ZoomAboutCenter(float factor, float low, float high);
    /// Multiplies the zoom by the factor within the camera's bounds, keeping the world point under
    /// the viewport pixel (x, y) (origin top left) where it is.
    void ZoomAbout(float factor, int x, int y);
    /// Moves the view by fractions of its visible height, right and up.
    void Pan(float right, float up);
    /// Centres the box and zooms so that it fills the view with a small margin.
    void Frame(const ktAABB& box);
    /// Whether any part of the box lies inside the view.
    bool Shows(const ktAABB& box) const;

    /// The world box shown: left, right, bottom, top.
    void GetBounds(double* left, double* right, double* bottom, double* top) const;
    /// A viewport pixel (origin top left, fractions allowed) to the world point under it.
    ktVec2 ScreenToWorld(double x, double y) const;
    /// A world point to viewport pixels (origin top left).
    void WorldToScreen(const ktVec2& p, double* x, double* y) const;

    /// Sets the GL viewport (origin bottom left of the window) and the projection matrix.
    void Apply() const;

private:
    void SetZoom(float zoom);

    ktVec2* m_center;
    float m_zoom = 1.0f;
    int m_width = 1;
    int m_height = 1;
};

#endif
