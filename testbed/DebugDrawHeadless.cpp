// DebugDraw for programs without a GL context (the determinism hash program, which also runs
// cross-compiled where no GL is installed): the scenes and their framework run unchanged and
// every drawing call draws nothing. Drawing only reads the world, so a world stepped with this
// has the bits of one stepped in the testbed.
#include "DebugDraw.h"

void DebugDraw::DrawPolygon(const ktVec2*, int, const ktColor&) {}

void DebugDraw::DrawSolidPolygon(const ktVec2*, int, const ktColor&) {}

void DebugDraw::DrawCircle(const ktVec2&, float, const ktColor&) {}

void DebugDraw::DrawSolidCircle(const ktVec2&, float, const ktVec2&, const ktColor&) {}

void DebugDraw::DrawSegment(const ktVec2&, const ktVec2&, const ktColor&) {}

void DebugDraw::DrawTransform(const ktTransform&) {}

void DebugDraw::DrawPoint(const ktVec2&, float, const ktColor&) {}

void DebugDraw::DrawString(int, int, const char*, ...) {}

void DebugDraw::DrawString(const ktVec2&, const char*, ...) {}

void DebugDraw::DrawAABB(ktAABB*, const ktColor&) {}

void DebugDraw::BeginFrame() {}

void DebugDraw::SetTextLayout(float, int) {}

bool DebugDraw::GetDrawnBounds(ktAABB*) const
{
    return false;
}
