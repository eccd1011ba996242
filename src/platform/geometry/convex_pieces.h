#pragma once

// Breaking outlines into the small convex pieces a physics engine takes. Pure geometry: the
// engine's limits (vertex count, weld distance) come in as parameters.

#include <cstddef>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace tellomi {

struct ConvexLimits {
  size_t maxVertices = 8;
  // Points closer than this count as one.
  float weldDistance = 0.01f;
  // Pieces with less area are dropped.
  float minArea = 1e-6f;
};

// Andrew's monotone chain: counter-clockwise, collinear points dropped.
std::vector<Vec2> ConvexHull(std::vector<Vec2> points);

// Drops every point closer than `distance` to one already kept.
std::vector<Vec2> WeldAll(std::span<const Vec2> points, float distance);

// Drops consecutive near-duplicates, keeping the outline's order; a closed outline also loses
// trailing points that coincide with its first.
std::vector<Vec2> WeldConsecutive(std::span<const Vec2> points, bool closed, float distance);

// Convex pieces covering a simple outline: the hull itself when the outline is convex (fanned out
// when it has too many corners), else one piece per triangle. Each piece is counter-clockwise
// with 3..maxVertices points. Empty when the outline has no usable area.
std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& outline,
                                            const ConvexLimits& limits);

}  // namespace tellomi
