#ifndef KT_DRAW_H
#define KT_DRAW_H

#include "ktMath.h"

#include <cstdint>

/// An RGB colour, each channel in [0, 1].
struct ktColor
{
    ktColor() = default;
    /// The colour (rIn, gIn, bIn), each in [0, 1].
    ktColor(float rIn, float gIn, float bIn) : r(rIn), g(gIn), b(bIn) {}
    /// Sets the three channels, each in [0, 1].
    void Set(float rIn, float gIn, float bIn)
    {
        r = rIn;
        g = gIn;
        b = bIn;
    }

    /// Red, green and blue, each in [0, 1].
    ///@{
    float r, g, b;
    ///@}
};

/// The interface through which a world draws itself for debugging. The engine only decides what to
/// draw, from the flag word; the application decides how. All coordinates are world coordinates.
/// A new implementation has flags 0, so a world using it draws nothing until flags are set.
class ktDraw
{
public:
    ktDraw();
    virtual ~ktDraw() = default;

    enum
    {
        e_shapeBit = 0x0001,        ///< every fixture's shape
        e_jointBit = 0x0002,        ///< every joint's connection lines
        e_aabbBit = 0x0004,         ///< every active fixture proxy's fat box
        e_pairBit = 0x0008,         ///< broad-phase pairs that became contacts
        e_centerOfMassBit = 0x0010, ///< each body's transform placed at its centre of mass
    };

    /// Replaces the flag word.
    void SetFlags(uint32_t flags) { m_drawFlags = flags; }
    /// The flag word: a combination of the e_*Bit values.
    uint32_t GetFlags() const { return m_drawFlags; }
    /// Sets the given bits.
    void AppendFlags(uint32_t flags) { m_drawFlags |= flags; }
    /// Clears the given bits.
    void ClearFlags(uint32_t flags) { m_drawFlags &= ~flags; }

    /// A closed polygon outline.
    virtual void DrawPolygon(const ktVec2* vertices, int vertexCount, const ktColor& color) = 0;

    /// A filled polygon.
    virtual void DrawSolidPolygon(const ktVec2* vertices, int vertexCount,
                                  const ktColor& color) = 0;

    /// A circle outline.
    virtual void DrawCircle(const ktVec2& center, float radius, const ktColor& color) = 0;

    /// A filled circle with a radius line along the unit vector axis.
    virtual void DrawSolidCircle(const ktVec2& center, float radius, const ktVec2& axis,
                                 const ktColor& color) = 0;

    /// A line segment from p1 to p2.
    virtual void DrawSegment(const ktVec2& p1, const ktVec2& p2, const ktColor& color) = 0;

    /// The frame's two unit axes at its origin.
    virtual void DrawTransform(const ktTransform& xf) = 0;

protected:
    uint32_t m_drawFlags;
};

#endif
