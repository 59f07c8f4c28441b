#pragma once

// Client-side image maps: a MAP's areas (rectangles, circles, polygons)
// with their links, asked which area holds a point of an image.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controls/html/attributes.h"

namespace html {

// COORDS keeps at most this many numbers; the rest is ignored.
inline constexpr int kMaxAreaCoords = 301;

// One area's shape: the rectangle or the ellipse's box (right and bottom
// exclusive), or the polygon's points.
struct TAreaRegion {
    enum class Shape { Rect, Ellipse, Polygon };
    Shape Kind = Shape::Rect;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::vector<int32_t> Points;  // x, y pairs
    // Whether the pixel (x, y) lies inside (polygons by the winding rule).
    bool Contains(int32_t x, int32_t y) const;
};

class TMapItem {
  public:
    // Adds at most one area from an AREA tag's attributes.
    void AddArea(const TAttributeList& attributes);
    // The link of the first area holding the point; none for no area or
    // for a NOHREF area, which hides the areas after it.
    bool HitTest(int32_t x, int32_t y, TUrlTarget& target) const;
    int AreaCount() const { return static_cast<int>(AreaLinks.size()); }

    std::string Name;
    // Parallel: one entry per area in each.
    std::vector<std::string> AreaLinks;
    std::vector<std::string> AreaTargetNames;
    std::vector<TAreaRegion> Regions;
};

// Cuts the next number text off a COORDS value (comma or blank separated).
std::string NextCoordToken(std::string& rest);

}  // namespace html
