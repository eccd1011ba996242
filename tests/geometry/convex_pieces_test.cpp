/*
 * Checks how outlines are cut into convex pieces for the physics, and how near-equal points are
 * merged. Each piece is judged by itself for winding, convexity and size, and the summed area is
 * compared with the outline's, which shows gaps or overlaps without fixing where the cuts run.
 */
#include "platform/geometry/convex_pieces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/geometry/triangulate.h"

namespace tellomi {
namespace {

using Outline = std::vector<Vec2>;

// Corners run counter-clockwise from (radius, 0).
Outline Ngon(int n, float radius) {
  Outline o;
  for (int i = 0; i < n; ++i) {
    const float a = 2 * kPi * float(i) / float(n);
    o.push_back({radius * std::cos(a), radius * std::sin(a)});
  }
  return o;
}

// Requires a strict left turn at every corner, with indices wrapping round the end. A straight
// corner has a cross product of 0 and fails, so leftover points on an edge are caught too.
bool ConvexCcw(const Outline& p) {
  for (size_t i = 0; i < p.size(); ++i) {
    const Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    if (Vec2::Cross(b - a, c - b) <= 0) return false;
  }
  return true;
}

// Every outline the physics takes comes back as convex, counter-clockwise pieces within the
// vertex limit that together cover exactly its area.
TEST(ConvexPieces, CoverTheOutlineWithSmallConvexPieces) {
  struct Case {
    std::string name;
    Outline outline;
    size_t pieces;  // 0: any number
  };
  // The twelve-cornered outline needs one cut; the two ends of the cut belong to both pieces,
  // which makes 14 corners in all. In the last row the point at (0.5, 0) has to vanish, since a
  // piece with a straight corner is not accepted.
  const Case cases[] = {
      {"square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {"clockwise square", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, 1},
      {"twelve corners fan out", Ngon(12, 1), 2},
      {"forty corners fan out", Ngon(40, 1), 0},
      {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 0},
      {"collinear points on an edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
  };
  const ConvexLimits limits;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = ConvexPieces(c.outline, limits);
    ASSERT_FALSE(pieces.empty());
    if (c.pieces) {
      EXPECT_EQ(pieces.size(), c.pieces);
    }
    float area = 0;
    for (const Outline& p : pieces) {
      EXPECT_GE(p.size(), 3u);
      EXPECT_LE(p.size(), limits.maxVertices);
      EXPECT_TRUE(ConvexCcw(p));
      area += PolygonSignedArea(p);
    }
    // Pieces are counter-clockwise and add positive areas, while a clockwise outline has a
    // negative one, so its size is compared.
    EXPECT_NEAR(area, std::fabs(PolygonSignedArea(c.outline)), 1e-4f);
  }
}

TEST(ConvexPieces, NothingWithoutArea) {
  const ConvexLimits limits;
  EXPECT_TRUE(ConvexPieces({{0, 0}, {1, 1}}, limits).empty());
  EXPECT_TRUE(ConvexPieces({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, limits).empty());
  // Corners closer than the weld distance are one corner.
  EXPECT_TRUE(ConvexPieces({{0, 0}, {0.001f, 0}, {0, 0.001f}}, limits).empty());
}

// The earlier of two close points is kept. In the open list the last point stays, since its
// neighbour (1, 1) is far away; closing the loop makes it a neighbour of (0, 0) and drops it.
// Welding all compares beyond neighbours, so (0.001, 0) goes although (1, 0) stands between it and
// its twin.
TEST(ConvexPieces, WeldingKeepsOrderAndClosesLoops) {
  const Outline pts{{0, 0}, {0.001f, 0}, {1, 0}, {1, 1}, {0.0005f, 0.0005f}};
  EXPECT_EQ(WeldConsecutive(pts, false, 0.01f),
            (Outline{{0, 0}, {1, 0}, {1, 1}, {0.0005f, 0.0005f}}));
  EXPECT_EQ(WeldConsecutive(pts, true, 0.01f), (Outline{{0, 0}, {1, 0}, {1, 1}}));
  EXPECT_EQ(WeldAll(Outline{{0, 0}, {1, 0}, {0.001f, 0}}, 0.01f), (Outline{{0, 0}, {1, 0}}));
}

}  // namespace
}  // namespace tellomi
