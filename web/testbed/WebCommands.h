// The frame's drawing as the browser testbed hands it to the page. The command buffer is a flat
// float array of records, each opened by its kind:
//   polygon: k_webPolygon, vertex count, solid, r, g, b, then x, y per vertex;
//   circle:  k_webCircle, solid, r, g, b, centre x, y, radius, axis x, y (axis 0, 0: none);
//   segment: k_webSegment, r, g, b, x1, y1, x2, y2;
//   point:   k_webPoint, r, g, b, x, y, size in pixels.
// Coordinates are world metres; text is screen pixels (y down) or a world point.
#ifndef WEB_COMMANDS_H
#define WEB_COMMANDS_H

#include <string>
#include <vector>

constexpr int k_webPolygon = 1;
constexpr int k_webCircle = 2;
constexpr int k_webSegment = 3;
constexpr int k_webPoint = 4;

struct WebText
{
    bool world; ///< x, y are a world point, else screen pixels
    float x, y;
    std::string text;
};

/// The frame's records; the page clears them (through the module) before each frame.
std::vector<float>& WebCommands();
std::vector<WebText>& WebTexts();

#endif
