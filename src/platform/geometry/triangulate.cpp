/*
 * Measures, tests and triangulates polygon outlines, and cuts the triangles into texture repeats.
 * Triangulate works on a ring of indices into the outline: it welds repeats, drops flat corners,
 * makes the ring counter-clockwise and then clips ears until one triangle is left. TileTriangles
 * takes those triangles into texture space, clips each against every unit cell it may touch and
 * maps the pieces back. The winding set by Triangulate carries through, since only positive scales
 * are accepted. No state is kept between calls.
 */
#include "platform/geometry/triangulate.h"

#include <algorithm>
#include <cmath>

namespace tellomi {
namespace {

// Doubles throughout: the orientation tests near collinear points are where floats go wrong.
struct P {
  double x, y;
};

// Twice the signed area of o, a, b: positive when the turn is counter-clockwise, as in (0,0),
// (1,0), (0,1), which gives 1.
double Cross(P o, P a, P b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }
// Squared, so compare it with squared tolerances such as mergeDist2.
double Dist2(P a, P b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Sine-of-angle tolerance for treating a corner as straight.
constexpr double kFlatSine = 1e-7;

// The cross product equals |ab| * |bc| * sine of the turn at b, so comparing squares tests the
// angle without a root and at any scale. A spur that doubles straight back counts as flat, and so
// does a zero-length edge.
bool IsFlat(P a, P b, P c) {
  double c2 = Cross(a, b, c);
  return c2 * c2 <= kFlatSine * kFlatSine * Dist2(a, b) * Dist2(b, c);
}

// Inclusive: a vertex sitting on the would-be diagonal also blocks the ear.
bool InTriangle(P p, P a, P b, P c, double eps) {
  // Expects a, b, c counter-clockwise; eps is in units of twice the area, like Cross.
  return Cross(a, b, p) >= -eps && Cross(b, c, p) >= -eps && Cross(c, a, p) >= -eps;
}

}  // namespace

// The last point joins back to the first, so the outline must not need a closing copy. Fewer than
// three points give 0.
float PolygonSignedArea(std::span<const Vec2> outline) {
  double sum = 0;
  const size_t n = outline.size();
  for (size_t i = 0; i < n; ++i) {
    const Vec2 a = outline[i], b = outline[(i + 1) % n];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return static_cast<float>(sum * 0.5);
}

// Counts the edges crossed by a ray going right from the point; an odd count means inside. An
// empty outline never enters the loop and gives false.
bool PointInPolygon(Vec2 point, std::span<const Vec2> outline) {
  bool inside = false;
  const size_t n = outline.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Vec2 a = outline[i], b = outline[j];
    // Strict on one end only, so a vertex level with the point is not counted twice where the
    // outline passes through it. Horizontal edges fail the test, which keeps the division below
    // from dividing by zero.
    if ((a.y > point.y) != (b.y > point.y)) {
      double x = a.x + (double(point.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
      if (point.x < x) inside = !inside;
    }
  }
  return inside;
}

std::vector<std::array<int, 3>> Triangulate(std::span<const Vec2> outline) {
  std::vector<std::array<int, 3>> tris;
  if (outline.size() < 3) return tris;

  std::vector<P> pts(outline.size());
  double minX = outline[0].x, maxX = minX, minY = outline[0].y, maxY = minY;
  for (size_t i = 0; i < outline.size(); ++i) {
    pts[i] = {outline[i].x, outline[i].y};
    // One NaN or infinite coordinate rejects the whole outline, as it would spoil every tolerance
    // below.
    if (!std::isfinite(pts[i].x) || !std::isfinite(pts[i].y)) return tris;
    minX = std::min(minX, pts[i].x);
    maxX = std::max(maxX, pts[i].x);
    minY = std::min(minY, pts[i].y);
    maxY = std::max(maxY, pts[i].y);
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  if (extent <= 0) return tris;
  // Tolerances follow the outline's size: an extent of 100 welds points within 1e-5 and ignores
  // doubled areas up to 1e-8.
  const double mergeDist2 = (extent * 1e-7) * (extent * 1e-7);
  const double areaEps = extent * extent * 1e-12;

  // Ring of surviving indices, without repeats.
  std::vector<int> ring;
  ring.reserve(pts.size());
  for (int i = 0; i < int(pts.size()); ++i) {
    if (ring.empty() || Dist2(pts[ring.back()], pts[i]) > mergeDist2) ring.push_back(i);
  }
  // The pass above compares neighbours only, so the seam between last and first is welded here.
  while (ring.size() > 1 && Dist2(pts[ring.front()], pts[ring.back()]) <= mergeDist2) {
    ring.pop_back();
  }

  // Dropping a flat vertex can make its neighbour flat (a spur folds back), so repeat.
  auto dropFlat = [&] {
    bool changed = true;
    while (changed && ring.size() >= 3) {
      changed = false;
      for (size_t i = 0; i < ring.size() && ring.size() >= 3; ++i) {
        const size_t n = ring.size();
        P a = pts[ring[(i + n - 1) % n]], b = pts[ring[i]], c = pts[ring[(i + 1) % n]];
        if (IsFlat(a, b, c)) {
          ring.erase(ring.begin() + long(i));
          changed = true;
          // The next vertex has moved into slot i, so look there again. At i = 0 the unsigned
          // value wraps and the loop's increment brings it back to 0.
          --i;
        }
      }
    }
  };
  dropFlat();
  if (ring.size() < 3) return tris;

  double area2 = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    P a = pts[ring[i]], b = pts[ring[(i + 1) % ring.size()]];
    area2 += a.x * b.y - b.x * a.y;
  }
  if (std::fabs(area2) <= areaEps) return tris;
  // The ear tests take a positive cross product as convex, which holds only for a
  // counter-clockwise ring. The entries still index the caller's outline.
  if (area2 < 0) std::reverse(ring.begin(), ring.end());

  tris.reserve(ring.size() - 2);
  // Takes a position in the ring, not an outline index. An ear is a convex corner whose triangle
  // holds no other ring vertex.
  auto isEar = [&](size_t i) {
    const size_t n = ring.size();
    const int ia = ring[(i + n - 1) % n], ib = ring[i], ic = ring[(i + 1) % n];
    P a = pts[ia], b = pts[ib], c = pts[ic];
    if (Cross(a, b, c) <= areaEps) return false;
    for (size_t k = 0; k < n; ++k) {
      const int ik = ring[k];
      if (ik == ia || ik == ib || ik == ic) continue;
      P p = pts[ik];
      // A bridge vertex of a keyhole outline repeats an ear corner and must not block it.
      if (Dist2(p, a) <= mergeDist2 || Dist2(p, b) <= mergeDist2 || Dist2(p, c) <= mergeDist2) {
        continue;
      }
      if (InTriangle(p, a, b, c, areaEps)) return false;
    }
    return true;
  };
  auto clip = [&](size_t i) {
    const size_t n = ring.size();
    tris.push_back({ring[(i + n - 1) % n], ring[i], ring[(i + 1) % n]});
    ring.erase(ring.begin() + long(i));
  };

  size_t i = 0;
  size_t misses = 0;
  while (ring.size() > 3) {
    if (isEar(i)) {
      clip(i);
      misses = 0;
      if (i >= ring.size()) i = 0;
      continue;
    }
    i = (i + 1) % ring.size();
    // Only a full lap without a clip counts as stuck, because each clip resets the counter.
    if (++misses < ring.size()) continue;
    // No ear left: only rounding on a near-degenerate or self-touching outline gets here.
    // Flat corners left by earlier clips go first; failing that, force the most convex corner
    // so the loop always ends.
    const size_t before = ring.size();
    dropFlat();
    if (ring.size() == before) {
      size_t best = 0;
      double bestCross = -1e300;
      for (size_t k = 0; k < ring.size(); ++k) {
        const size_t n = ring.size();
        double c2 = Cross(pts[ring[(k + n - 1) % n]], pts[ring[k]], pts[ring[(k + 1) % n]]);
        if (c2 > bestCross) {
          bestCross = c2;
          best = k;
        }
      }
      // No corner is convex beyond the tolerance, so stop and keep the triangles found so far.
      if (bestCross <= areaEps) break;
      clip(best);
    }
    i = 0;
    misses = 0;
  }
  // dropFlat may have left fewer than three vertices, and a last sliver is skipped.
  if (ring.size() == 3 && Cross(pts[ring[0]], pts[ring[1]], pts[ring[2]]) > areaEps) {
    tris.push_back({ring[0], ring[1], ring[2]});
  }
  return tris;
}

namespace {

// Sutherland-Hodgman against one axis-aligned half plane: keep coordinate `axis` >= bound when
// `keepAbove`, else <= bound.
void ClipAxis(std::vector<Vec2>& poly, int axis, float bound, bool keepAbove,
              std::vector<Vec2>& scratch) {
  // The result ends up in `poly` through the swap; `scratch` only lends its storage between calls.
  scratch.clear();
  const size_t n = poly.size();
  auto coord = [axis](Vec2 p) { return axis == 0 ? p.x : p.y; };
  auto inside = [&](Vec2 p) { return keepAbove ? coord(p) >= bound : coord(p) <= bound; };
  for (size_t k = 0; k < n; ++k) {
    const Vec2 a = poly[k], b = poly[(k + 1) % n];
    const bool ia = inside(a), ib = inside(b);
    if (ia) scratch.push_back(a);
    // The ends lie on different sides, so their coordinates differ and the divisor is not zero.
    // From 0.5 to 1.5 with bound 1, t is 0.5.
    if (ia != ib) {
      const float t = (bound - coord(a)) / (coord(b) - coord(a));
      Vec2 cut{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
      // Exactly on the line, so the fraction below lands in the right cell.
      (axis == 0 ? cut.x : cut.y) = bound;
      scratch.push_back(cut);
    }
  }
  poly.swap(scratch);
}

}  // namespace

std::vector<TiledVertex> TileTriangles(std::span<const Vec2> outline, Vec2 scale, Vec2 offset,
                                       size_t maxCells) {
  std::vector<TiledVertex> out;
  // Written so that NaN is refused too; the scales are divided by later.
  if (!(scale.x > 0) || !(scale.y > 0)) return out;
  const auto tris = Triangulate(outline);
  if (tris.empty()) return out;
  auto toUv = [&](Vec2 p) { return Vec2{p.x * scale.x + offset.x, p.y * scale.y + offset.y}; };
  Vec2 lo = toUv(outline[0]), hi = lo;
  for (Vec2 p : outline) {
    const Vec2 u = toUv(p);
    lo = {std::min(lo.x, u.x), std::min(lo.y, u.y)};
    hi = {std::max(hi.x, u.x), std::max(hi.y, u.y)};
  }
  // Whole cells touched by a range: 0.2 to 2.5 gives 3 - 0 = 3. A range lying on one grid line
  // still counts as 1.
  auto span = [](float a, float b) {
    return std::max(1.0, std::ceil(double(b)) - std::floor(double(a)));
  };
  // Counts the cells of the bounding box, in doubles so that huge ranges cannot overflow, before
  // anything is generated.
  const double cells = span(lo.x, hi.x) * span(lo.y, hi.y);
  if (cells > double(maxCells)) return out;
  std::vector<Vec2> poly, scratch;
  for (const auto& tri : tris) {
    Vec2 tlo = toUv(outline[size_t(tri[0])]), thi = tlo;
    for (int k : tri) {
      const Vec2 u = toUv(outline[size_t(k)]);
      tlo = {std::min(tlo.x, u.x), std::min(tlo.y, u.y)};
      thi = {std::max(thi.x, u.x), std::max(thi.y, u.y)};
    }
    // The strict end keeps a triangle that stops exactly at 2 out of the cell starting at 2.
    for (float cx = std::floor(tlo.x); cx < thi.x; cx += 1) {
      for (float cy = std::floor(tlo.y); cy < thi.y; cy += 1) {
        poly.clear();
        // Clipping consumes `poly`, so each cell starts again from the whole triangle.
        for (int k : tri) poly.push_back(toUv(outline[size_t(k)]));
        ClipAxis(poly, 0, cx, true, scratch);
        ClipAxis(poly, 0, cx + 1, false, scratch);
        ClipAxis(poly, 1, cy, true, scratch);
        ClipAxis(poly, 1, cy + 1, false, scratch);
        if (poly.size() < 3) continue;
        auto vertex = [&](Vec2 u) {
          // Undoes scale and offset for the position. With scale 2 and offset 0.5, u.x = 1.5 in
          // cell 1 gives position 0.5 and uv 0.5.
          return TiledVertex{{(u.x - offset.x) / scale.x, (u.y - offset.y) / scale.y},
                             {u.x - cx, u.y - cy}};
        };
        // The clipped piece is convex: a fan from its first corner, slivers dropped.
        for (size_t k = 1; k + 1 < poly.size(); ++k) {
          const Vec2 a = poly[0], b = poly[k], c = poly[k + 1];
          const float area2 = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
          // Measured in texture space, so the cutoff depends on the scale.
          if (area2 <= 1e-9f) continue;
          out.push_back(vertex(a));
          out.push_back(vertex(b));
          out.push_back(vertex(c));
        }
      }
    }
  }
  return out;
}

}  // namespace tellomi
