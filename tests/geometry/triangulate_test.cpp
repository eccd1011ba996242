/*
 * Checks how a simple outline is cut into triangles, and how an outline is cut further so that
 * each piece lies in one repeat of a texture. The results are not compared with a fixed list of
 * triangles: the tests check count, winding and total area, and probe many points, so another
 * valid cut passes as well. The helpers at the top build awkward outlines and do their own
 * geometry in double precision. The signed area and the point test also serve as yardsticks, and
 * have tests of their own.
 */
#include "platform/geometry/triangulate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tellomi {
namespace {

using Outline = std::vector<Vec2>;
using Triangles = std::vector<std::array<int, 3>>;

// Twice the signed area, positive for counter-clockwise corners. The coordinates are widened
// before subtracting, so the very small and very large outlines do not lose digits here.
double TriangleArea2(const Outline& o, const std::array<int, 3>& t) {
  const Vec2 a = o[size_t(t[0])], b = o[size_t(t[1])], c = o[size_t(t[2])];
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// Expects counter-clockwise corners; a point on an edge counts as outside, because every side must
// be strictly positive. Two triangles that share an edge therefore do not both claim a point on
// it.
bool StrictlyInside(Vec2 p, const Outline& o, const std::array<int, 3>& t) {
  auto side = [&](int i, int j) {
    const Vec2 a = o[size_t(i)], b = o[size_t(j)];
    return (double(b.x) - a.x) * (double(p.y) - a.y) - (double(b.y) - a.y) * (double(p.x) - a.x);
  };
  return side(t[0], t[1]) > 0 && side(t[1], t[2]) > 0 && side(t[2], t[0]) > 0;
}

// Takes a copy and returns the same shape with the opposite winding.
Outline Reversed(Outline o) {
  std::reverse(o.begin(), o.end());
  return o;
}

// Outer and inner corners alternate, so the outline has 2 * points corners and needs two triangles
// fewer: 8 for five points and 12 for seven.
Outline Star(int points, float outer, float inner) {
  Outline o;
  for (int k = 0; k < 2 * points; ++k) {
    const float angle = float(k) * kPi / float(points);
    const float r = k % 2 == 0 ? outer : inner;
    o.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return o;
}

// Simple but very uneven: every vertex at its own angle, radius jumping in and out.
Outline Jagged(int n) {
  Outline o;
  for (int k = 0; k < n; ++k) {
    const float angle = 2 * kPi * float(k) / float(n);
    // The radius stays between 0.2 and 1.8. As it is always positive and the angle only grows, the
    // outline cannot cross itself however wild it looks.
    const float r = 1.0f + 0.8f * std::sin(float(k) * 2.3f) * std::sin(float(k) * 0.7f);
    o.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  return o;
}

// Deep slots side by side: most corners are reflex and ears are few at any time.
Outline Comb(int teeth) {
  // Two corners for the base and four per tooth: 6 teeth give 2 + 24 = 26 corners and so 24
  // triangles. Teeth run from right to left, which keeps the outline counter-clockwise.
  Outline o = {{0, 0}, {float(2 * teeth), 0}};
  for (int i = teeth; i > 0; --i) {
    const float x = float(2 * i);
    for (Vec2 p : {Vec2{x, 10}, Vec2{x - 1, 10}, Vec2{x - 1, 1}, Vec2{x - 2, 1}}) o.push_back(p);
  }
  return o;
}

Outline Scaled(Outline o, float s, Vec2 offset) {
  for (Vec2& p : o) p = p * s + offset;
  return o;
}

const Outline kSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
const Outline kL = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
const Outline kU = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};

struct Case {
  std::string name;
  Outline outline;
  // The number of corners that matter, less two.
  size_t triangles;
  std::set<int> unused = {};  // indices that must not appear (duplicates, straight corners)
};

// Midpoints on edges add nothing: 8 points with 4 real corners still give 2 triangles. The spur at
// indices 3 to 5 goes up and back on itself without area, which leaves the plain square. The
// keyhole keeps its repeated bridge corners, so its 10 points give 8 triangles. For repeated
// points no index is ruled out, since any copy of a corner will do.
std::vector<Case> Cases() {
  std::vector<Case> cases = {
      {"triangle", {{0, 0}, {2, 0}, {0, 1}}, 1},
      {"square", kSquare, 2},
      {"square_clockwise", Reversed(kSquare), 2},
      {"L", kL, 4},
      {"L_clockwise", Reversed(kL), 4},
      {"U", kU, 6},
      {"star", Star(5, 2, 0.8f), 8},
      {"star_clockwise", Reversed(Star(7, 3, 1)), 12},
      {"jagged", Jagged(40), 38},
      {"comb", Comb(6), 24},
      {"tiny", Scaled(kL, 1e-3f, {0.002f, -0.001f}), 4},
      {"huge", Scaled(kU, 1e4f, {0, 0}), 6},
      {"midpoints_on_edges",
       {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}},
       2,
       {1, 3, 5, 7}},
      {"repeated_points", {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 0}}, 2},
      {"spur_folding_back", {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {2, 8}, {2, 4}, {0, 4}}, 2, {3, 4, 5}},
      // A square with a square hole, joined by a two-way bridge from corner to corner.
      {"keyhole",
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {3, 3}, {3, 7}, {7, 7}, {7, 3}, {3, 3}},
       8},
  };
  return cases;
}

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class TriangulateCase : public ::testing::TestWithParam<Case> {};

TEST_P(TriangulateCase, CoversTheOutlineExactlyOnce) {
  const Case& c = GetParam();
  const Outline& o = c.outline;
  const Triangles tris = Triangulate(o);
  // Stops at a wrong count, so the details below are examined only for a plausible result.
  ASSERT_EQ(c.triangles, tris.size());

  double sum2 = 0;
  for (const auto& t : tris) {
    for (int i : t) {
      ASSERT_GE(i, 0);
      ASSERT_LT(size_t(i), o.size());
      EXPECT_FALSE(c.unused.contains(i)) << "uses index " << i;
    }
    const double a2 = TriangleArea2(o, t);
    // Also holds for the clockwise outlines: the triangles come out counter-clockwise whichever
    // way the input runs.
    EXPECT_GT(a2, 0) << "triangle not counter-clockwise";
    sum2 += a2;
  }
  const double area = std::fabs(PolygonSignedArea(o));
  // The tolerance scales with the area, which ranges from 5e-6 for the tiny outline to 7e8 for the
  // huge one; a fixed bound would suit only one of them.
  EXPECT_NEAR(area, sum2 / 2, area * 1e-5);

  // Points spread over the bounding box: inside ones lie in exactly one triangle, outside ones in
  // none. Odd steps keep the samples off the edges of these shapes.
  float minX = o[0].x, maxX = minX, minY = o[0].y, maxY = minY;
  for (Vec2 p : o) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  int insideSamples = 0;
  for (int i = 0; i < 37; ++i) {
    for (int j = 0; j < 41; ++j) {
      const Vec2 p{minX + (maxX - minX) * (float(i) + 0.5137f) / 37,
                   minY + (maxY - minY) * (float(j) + 0.4713f) / 41};
      const int covering = int(std::count_if(
          tris.begin(), tris.end(), [&](const auto& t) { return StrictlyInside(p, o, t); }));
      const bool inside = PointInPolygon(p, o);
      insideSamples += inside;
      // A count of 2 means an overlap and 0 inside means a gap. An equal total area alone would
      // miss the two cancelling out.
      ASSERT_EQ(inside ? 1 : 0, covering) << "at " << p.x << ", " << p.y;
    }
  }
  // Guards against a run in which no sample falls inside, where the comparison above would say
  // nothing about coverage.
  EXPECT_GT(insideSamples, 0);
}

INSTANTIATE_TEST_SUITE_P(Triangulate, TriangulateCase, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return p.param.name; });

// Outlines that enclose nothing give an empty result rather than flat triangles, and one
// coordinate that is not a number rejects the whole outline.
TEST(Triangulate, OutlinesWithoutAreaGiveNoTriangles) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<std::pair<std::string, Outline>> cases = {
      {"empty", {}},
      {"one_point", {{1, 1}}},
      {"two_points", {{0, 0}, {1, 1}}},
      {"one_point_repeated", {{2, 2}, {2, 2}, {2, 2}, {2, 2}}},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}}},
      {"collinear_out_and_back", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1, 0}}},
      {"triangle_with_repeat_of_one_corner", {{0, 0}, {1, 0}, {0, 0}}},
      {"not_a_number", {{0, 0}, {1, 0}, {nan, 1}, {0, 1}}},
  };
  for (const auto& [name, outline] : cases) {
    EXPECT_TRUE(Triangulate(outline).empty()) << name;
  }
}

TEST(Triangulate, PolygonSignedAreaFollowsWinding) {
  // The L is a 3 by 3 square less a 2 by 2 notch, 9 - 4 = 5. The sign gives the winding, so
  // callers that want a size take the absolute value.
  EXPECT_FLOAT_EQ(5, PolygonSignedArea(kL));
  EXPECT_FLOAT_EQ(-5, PolygonSignedArea(Reversed(kL)));
  EXPECT_FLOAT_EQ(0, PolygonSignedArea(Outline{{0, 0}, {1, 1}}));
}

TEST(Triangulate, PointInPolygonOnAConcaveOutline) {
  EXPECT_TRUE(PointInPolygon({0.5f, 2.5f}, kL));
  EXPECT_TRUE(PointInPolygon({2.5f, 0.5f}, kL));
  EXPECT_FALSE(PointInPolygon({2, 2}, kL));  // the notch
  EXPECT_FALSE(PointInPolygon({-1, 0.5f}, kL));
  // The point lies in the slot between the arms and the next one in the left arm. The clockwise
  // outline shows that winding does not change the answer.
  EXPECT_FALSE(PointInPolygon({1.5f, 2}, Reversed(kU)));
  EXPECT_TRUE(PointInPolygon({0.5f, 2}, Reversed(kU)));
  EXPECT_FALSE(PointInPolygon({0.5f, 0.5f}, Outline{}));
}

}  // namespace
}  // namespace tellomi

namespace tellomi {
namespace {

// Each tiled piece must lie inside one repeat of the texture, map back onto the outline and
// cover it exactly once.
TEST(TileTriangles, CutsTheOutlineIntoPiecesInsideOneTextureRepeat) {
  struct TileCase {
    const char* name;
    Outline outline;
    Vec2 scale, offset;
    double area;
    // Zero leaves the count unchecked.
    size_t cells;  // distinct repeats touched
  };
  const Outline l{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
  // Texture coordinates are position * scale + offset. An offset of one half moves the unit square
  // to 0.5 to 1.5 both ways, which touches 2 * 2 = 4 repeats. With a scale of 2 the 2 by 1
  // rectangle spans 4 by 2 repeats, so 8. The L covers five whole unit cells.
  const TileCase cases[] = {
      {"unit_square_one_repeat", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 1}, {0, 0}, 1, 1},
      {"half_offset_splits_it_in_four", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {1, 1}, {0.5f, 0.5f},
       1, 4},
      {"concave_l_clockwise", Reversed(l), {1, 1}, {0, 0}, 5, 5},
      {"two_repeats_a_unit", {{-1, -1}, {1, -1}, {1, 0}, {-1, 0}}, {2, 2}, {0, 0}, 2, 8},
      {"off_grid_triangle", {{0.2f, 0.1f}, {2.7f, 0.4f}, {1.1f, 1.9f}}, {1, 1}, {0.3f, 0}, 2.115,
       0},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto v = TileTriangles(c.outline, c.scale, c.offset);
    // Vertices come as a plain list, three for each triangle, without shared indices.
    ASSERT_EQ(0u, v.size() % 3);
    double area = 0;
    std::set<std::pair<int, int>> cells;
    for (size_t i = 0; i < v.size(); i += 3) {
      const Vec2 a = v[i].position, b = v[i + 1].position, d = v[i + 2].position;
      const double a2 = (double(b.x) - a.x) * (double(d.y) - a.y) -
                        (double(b.y) - a.y) * (double(d.x) - a.x);
      EXPECT_GT(a2, 0) << "counter-clockwise";
      area += a2 / 2;
      // The centre of a piece is strictly inside it, so rounding down there picks the right
      // repeat. A corner may lie exactly on the border between two repeats, where rounding could
      // pick either.
      Vec2 mid{(a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3};
      EXPECT_TRUE(PointInPolygon(mid, c.outline));
      const Vec2 cellUv{mid.x * c.scale.x + c.offset.x, mid.y * c.scale.y + c.offset.y};
      cells.insert({int(std::floor(cellUv.x)), int(std::floor(cellUv.y))});
      for (size_t k = i; k < i + 3; ++k) {
        EXPECT_GE(v[k].uv.x, -1e-5f);
        EXPECT_LE(v[k].uv.x, 1 + 1e-5f);
        EXPECT_GE(v[k].uv.y, -1e-5f);
        EXPECT_LE(v[k].uv.y, 1 + 1e-5f);
        // The coordinate is the point's own, less its cell.
        const Vec2 p = v[k].position;
        const float u = p.x * c.scale.x + c.offset.x, w = p.y * c.scale.y + c.offset.y;
        // All three corners subtract the repeat of the centre, not their own. A corner on the far
        // border thus gets 1 rather than 0, and the texture does not fold back across the piece.
        EXPECT_NEAR(v[k].uv.x, u - std::floor(cellUv.x), 1e-4f);
        EXPECT_NEAR(v[k].uv.y, w - std::floor(cellUv.y), 1e-4f);
      }
    }
    EXPECT_NEAR(c.area, area, 1e-4);
    if (c.cells) {
      EXPECT_EQ(c.cells, cells.size());
    }
  }
}

// Zero and negative scales are refused, not flipped or clamped. The last argument limits the
// number of repeats, and the limit itself is allowed: 64 * 64 = 4096 passes, while 1000 * 1000 is
// refused as a whole instead of being cut short.
TEST(TileTriangles, RefusesWhatCannotBeTiled) {
  const Outline square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_TRUE(TileTriangles(square, {0, 1}, {}).empty()) << "no scale";
  EXPECT_TRUE(TileTriangles(square, {-1, 1}, {}).empty()) << "a mirrored scale";
  EXPECT_TRUE(TileTriangles(Outline{{0, 0}, {1, 1}}, {1, 1}, {}).empty()) << "no area";
  EXPECT_TRUE(TileTriangles(square, {1000, 1000}, {}, 4096).empty()) << "a million repeats";
  EXPECT_FALSE(TileTriangles(square, {64, 64}, {}, 4096).empty());
}

}  // namespace
}  // namespace tellomi
