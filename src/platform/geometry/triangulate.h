#pragma once

#include <array>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace tellomi {

// Shoelace area: positive for counter-clockwise outlines (y up).
float PolygonSignedArea(std::span<const Vec2> outline);

// Even-odd rule. Points exactly on the boundary may go either way.
bool PointInPolygon(Vec2 point, std::span<const Vec2> outline);

// Ear-clipping triangulation of a simple polygon given in either winding. Repeated consecutive
// points and collinear (or spur) vertices are dropped first, so they never appear in the result.
// Returns index triples into `outline`, each counter-clockwise; empty when fewer than three usable
// points remain or the outline has no area.
std::vector<std::array<int, 3>> Triangulate(std::span<const Vec2> outline);

}  // namespace tellomi
