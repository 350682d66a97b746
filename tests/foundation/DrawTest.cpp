/*
 * Checks that the drawing flags start at zero and that appending, clearing and setting them act on
 * the mask as bit operations.
 */
#include "foundation/ktDraw.h"

#include <gtest/gtest.h>

namespace
{
// Empty overrides make the interface instantiable, since only its flag handling is tested.
class NullDraw : public ktDraw
{
public:
    void DrawPolygon(const ktVec2*, int, const ktColor&) override {}
    void DrawSolidPolygon(const ktVec2*, int, const ktColor&) override {}
    void DrawCircle(const ktVec2&, float, const ktColor&) override {}
    void DrawSolidCircle(const ktVec2&, float, const ktVec2&, const ktColor&) override {}
    void DrawSegment(const ktVec2&, const ktVec2&, const ktColor&) override {}
    void DrawTransform(const ktTransform&) override {}
};
} // namespace

TEST(Draw, FlagsStartClearAndCombineBitwise)
{
    NullDraw draw;
    EXPECT_EQ(draw.GetFlags(), 0u);

    draw.AppendFlags(ktDraw::e_shapeBit | ktDraw::e_jointBit);
    draw.ClearFlags(ktDraw::e_shapeBit);
    // Only the joint bit survives the clear.
    EXPECT_EQ(draw.GetFlags(), 0x0002u);

    draw.AppendFlags(ktDraw::e_centerOfMassBit);
    EXPECT_EQ(draw.GetFlags(), 0x0012u);

    // Setting replaces the whole mask, so the earlier 0x0012 leaves no trace.
    draw.SetFlags(ktDraw::e_aabbBit | ktDraw::e_pairBit);
    EXPECT_EQ(draw.GetFlags(), 0x000Cu);
}
