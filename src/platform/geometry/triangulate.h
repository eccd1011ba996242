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

struct TiledVertex {
  Vec2 position;
  Vec2 uv;  // within one repeat of the texture, 0..1
};

// The outline's triangles cut along the whole-number lines of the texture coordinate
// `point * scale + offset`, so that a repeating texture can be drawn with coordinates inside
// 0..1. Returns a triangle list (three vertices per triangle, counter-clockwise); empty when the
// outline has no area, a scale is not positive, or it would take more than `maxCells` repeats.
std::vector<TiledVertex> TileTriangles(std::span<const Vec2> outline, Vec2 scale, Vec2 offset,
                                       size_t maxCells = 4096);

}  // namespace tellomi
