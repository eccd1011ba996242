/*
 * Splits an outline into convex pieces within given limits on vertex count, area and point
 * spacing. ConvexPieces compares the outline's area with its hull's: a convex outline becomes one
 * piece or a fan, any other is triangulated. Each candidate passes through ConvexPiece, which
 * welds, rebuilds the hull and drops what breaks the limits, so pieces can be missing from the
 * result.
 */
#include "platform/geometry/convex_pieces.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/geometry/triangulate.h"

namespace tellomi {

namespace {

float Cross(Vec2 o, Vec2 a, Vec2 b) {
  return Vec2::Cross(a - o, b - o);
}

// A convex piece as is: 3..maxVertices hull points and some area.
std::optional<std::vector<Vec2>> ConvexPiece(std::span<const Vec2> points,
                                             const ConvexLimits& limits) {
  std::vector<Vec2> hull = ConvexHull(WeldAll(points, limits.weldDistance));
  if (hull.size() < 3 || hull.size() > limits.maxVertices) return std::nullopt;
  if (PolygonSignedArea(hull) < limits.minArea) return std::nullopt;
  return hull;
}

}  // namespace

// Monotone chain: after sorting, one pass builds the lower side and one the upper. Popping on <= 0
// also removes points on a straight edge, so (1,0) between (0,0) and (2,0) is dropped. Fewer than
// three points come back merely sorted.
std::vector<Vec2> ConvexHull(std::vector<Vec2> pts) {
  std::sort(pts.begin(), pts.end(),
            [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  if (pts.size() < 3) return pts;
  std::vector<Vec2> hull(2 * pts.size());
  size_t k = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    while (k >= 2 && Cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
    hull[k++] = pts[i];
  }
  // `t` keeps the upper pass from popping the finished lower side.
  for (size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(hull[k - 2], hull[k - 1], pts[i - 1]) <= 0) --k;
    hull[k++] = pts[i - 1];
  }
  // The upper pass ends on the starting point again, so the last entry is cut.
  hull.resize(k - 1);
  return hull;
}

// Compares with every point kept so far, and the first of a close group stays.
std::vector<Vec2> WeldAll(std::span<const Vec2> pts, float distance) {
  std::vector<Vec2> out;
  for (Vec2 p : pts) {
    bool unique = std::none_of(out.begin(), out.end(), [p, distance](Vec2 q) {
      return (p - q).SqrLength() < distance * distance;
    });
    if (unique) out.push_back(p);
  }
  return out;
}

std::vector<Vec2> WeldConsecutive(std::span<const Vec2> pts, bool closed, float distance) {
  const float d2 = distance * distance;
  std::vector<Vec2> out;
  for (Vec2 p : pts) {
    if (!out.empty() && (p - out.back()).SqrLength() < d2) continue;
    out.push_back(p);
  }
  // In a loop the last point is also a neighbour of the first, so near copies at the end go too.
  if (closed) {
    while (out.size() > 1 && (out.front() - out.back()).SqrLength() < d2) out.pop_back();
  }
  return out;
}

std::vector<std::vector<Vec2>> ConvexPieces(const std::vector<Vec2>& outline,
                                            const ConvexLimits& limits) {
  std::vector<std::vector<Vec2>> pieces;
  // Below three vertices the fan loop further down would not advance.
  if (outline.size() < 3 || limits.maxVertices < 3) return pieces;
  std::vector<Vec2> hull = ConvexHull(WeldAll(outline, limits.weldDistance));
  if (hull.size() < 3) return pieces;
  const float hullArea = PolygonSignedArea(hull);
  const float area = std::fabs(PolygonSignedArea(outline));
  // An outline that fills its hull to within one part in 10000 counts as convex, which allows for
  // float rounding.
  if (area >= hullArea * (1.0f - 1e-4f)) {
    // Convex: one piece, or a fan of pieces sharing the first hull point.
    if (hull.size() <= limits.maxVertices) {
      if (auto piece = ConvexPiece(hull, limits)) pieces.push_back(std::move(*piece));
      return pieces;
    }
    for (size_t start = 1; start + 1 < hull.size();) {
      // With 10 hull points and a limit of 8, the first piece is point 0 with 1 to 7, the second
      // point 0 with 7 to 9. Neighbours share an edge, so no gap opens.
      size_t end = std::min(start + limits.maxVertices - 2, hull.size() - 1);
      std::vector<Vec2> fan{hull[0]};
      fan.insert(fan.end(), hull.begin() + long(start), hull.begin() + long(end) + 1);
      if (auto piece = ConvexPiece(fan, limits)) pieces.push_back(std::move(*piece));
      start = end;
    }
    return pieces;
  }
  for (const auto& tri : Triangulate(outline)) {
    const Vec2 corners[3] = {outline[size_t(tri[0])], outline[size_t(tri[1])],
                             outline[size_t(tri[2])]};
    if (auto piece = ConvexPiece(corners, limits)) pieces.push_back(std::move(*piece));
  }
  return pieces;
}

}  // namespace tellomi
