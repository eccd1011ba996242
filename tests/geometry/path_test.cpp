/*
 * Checks paths that are walked by distance, as straight segments or as a spline through the
 * points, and the single quadratic curve. A position is asked for as a fraction of the length or
 * as a distance; open paths clamp at their ends, closed ones wrap round. Simple shapes have
 * positions worked out by hand, while splines are sampled densely and judged by even spacing and
 * by passing through their points.
 */
#include "platform/geometry/path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tellomi {
namespace {

// Compares each coordinate by itself, so a failure names the axis. Points given with two numbers
// are checked for zero depth as well.
void ExpectNear(Vec3 expected, Vec3 actual, float tolerance = 1e-4f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(PathCurve, PolylineIsWalkedByArcLengthAndClampedAtItsEnds) {
  // The legs are 3 and 4 long, 7 in all. Fraction 5 / 7 is distance 5: 3 along the first leg and 2
  // up the second, at (3, 2).
  const PathCurve path({{0, 0}, {3, 0}, {3, 4}});
  EXPECT_FLOAT_EQ(7, path.Length());
  struct Case {
    float fraction;
    Vec3 expected;
  };
  const Case cases[] = {
      {0, {0, 0}}, {1.5f / 7, {1.5f, 0}}, {3.0f / 7, {3, 0}}, {5.0f / 7, {3, 2}},
      {1, {3, 4}}, {-0.5f, {0, 0}},       {1.5f, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    ExpectNear(c.expected, path.PointAt(c.fraction));
    // Both ways of asking must agree. The fraction is clamped before it is turned into a distance,
    // which gives the same end points.
    ExpectNear(c.expected, path.PointAtDistance(std::clamp(c.fraction, 0.0f, 1.0f) * 7));
  }
  ExpectNear({3, 4}, path.PointAtDistance(100));
  ExpectNear({0, 0}, path.PointAtDistance(-100));
}

TEST(PathCurve, ClosedPathIncludesTheWayBackAndWraps) {
  const PathCurve path({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, /*closed=*/true);
  EXPECT_TRUE(path.Closed());
  EXPECT_FLOAT_EQ(4, path.Length());
  // Three edges use up 3, and the remaining 0.5 runs from (0, 1) back towards the start.
  ExpectNear({0, 0.5f}, path.PointAtDistance(3.5f));  // on the closing edge
  ExpectNear({0, 0}, path.PointAt(1));
  for (float f : {0.1f, 0.25f, 0.6f, 0.9f}) {
    SCOPED_TRACE(f);
    ExpectNear(path.PointAt(f), path.PointAt(f + 1));
    ExpectNear(path.PointAt(f), path.PointAt(f + 3));
    ExpectNear(path.PointAt(f), path.PointAt(f - 1));
  }
  // Negative values wrap backwards: -0.25 is 0.75 of the way, or distance 3, at (0, 1), and
  // distance -3 is the same as 1, at (1, 0).
  ExpectNear({0, 1}, path.PointAt(-0.25f));
  ExpectNear({1, 0}, path.PointAtDistance(-3));
}

TEST(PathCurve, DepthIsPartOfThePath) {
  // A step of 3 up and 4 in depth is 5 long, so depth counts towards both length and speed.
  const PathCurve path({{0, 0, 0}, {0, 3, 4}});
  EXPECT_FLOAT_EQ(5, path.Length());
  ExpectNear({0, 1.5f, 2}, path.PointAt(0.5f));
}

TEST(PathCurve, FewOrRepeatedPoints) {
  // Without length there is nothing to divide a fraction by, so the path has to answer with the
  // origin, or with its only point.
  const PathCurve none({});
  EXPECT_EQ(0, none.Length());
  ExpectNear({}, none.PointAt(0.5f));

  const PathCurve one({{2, 3}}, /*closed=*/true, /*catmullRom=*/true);
  // A single point cannot form a loop, so the request to close it is dropped.
  EXPECT_FALSE(one.Closed());
  EXPECT_EQ(0, one.Length());
  ExpectNear({2, 3}, one.PointAt(0.7f));

  // Segments of zero length must neither add to the length nor stall the walk: the middle of the 2
  // units is still (1, 0).
  const PathCurve repeated({{0, 0}, {0, 0}, {2, 0}, {2, 0}});
  EXPECT_FLOAT_EQ(2, repeated.Length());
  ExpectNear({1, 0}, repeated.PointAt(0.5f));
  ExpectNear({2, 0}, repeated.PointAt(1));

  const PathCurve thereAndBack({{0, 0}, {2, 0}}, /*closed=*/true);
  EXPECT_FLOAT_EQ(4, thereAndBack.Length());
  // Distance 3 of 4 is the full way out and 1 back.
  ExpectNear({1, 0}, thereAndBack.PointAt(0.75f));
}

TEST(PathCurve, SplineThroughStraightEvenPointsIsTheStraightLine) {
  const PathCurve spline({{0, 0}, {1, 0}, {2, 0}, {3, 0}}, false, /*catmullRom=*/true);
  EXPECT_NEAR(3, spline.Length(), 1e-4f);
  for (float f : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) ExpectNear({3 * f, 0}, spline.PointAt(f));
}

struct SplineCase {
  std::string name;
  std::vector<Vec3> points;
  bool closed;
};

// gtest finds this by argument type and prints the case's name instead of its raw bytes.
void PrintTo(const SplineCase& c, std::ostream* os) {
  *os << c.name;
}

class SplineTest : public ::testing::TestWithParam<SplineCase> {};

TEST_P(SplineTest, PassesThroughEveryPointAtAnEvenSpeed) {
  const SplineCase& c = GetParam();
  const PathCurve spline(c.points, c.closed, /*catmullRom=*/true);
  const PathCurve polyline(c.points, c.closed);
  EXPECT_GT(spline.Length(), polyline.Length());  // bends are longer than their chords

  // Steps short enough that a chord is within a fraction of a percent of its arc, even at the
  // tightest bend here, so what is left is how unevenly the path is walked.
  constexpr int kSteps = 1000;
  const float step = spline.Length() / kSteps;
  std::vector<Vec3> walk;
  for (int k = 0; k <= kSteps; ++k) walk.push_back(spline.PointAtDistance(step * float(k)));
  for (int k = 1; k <= kSteps; ++k) {
    // The straight distance between neighbouring samples may differ from the step by 1.5 percent.
    // Walking by the spline's own parameter would bunch samples in short segments and fail here.
    ASSERT_NEAR(step, (walk[size_t(k)] - walk[size_t(k - 1)]).Length(), step * 0.015f) << k;
  }
  for (const Vec3& p : c.points) {
    float nearest = 1e9f;
    for (const Vec3& w : walk) nearest = std::min(nearest, (w - p).Length());
    // A point on the path lies between two samples one step apart, so some sample has to be closer
    // than a step.
    EXPECT_LT(nearest, step) << p.x << ", " << p.y;
  }
  ExpectNear(c.points.front(), spline.PointAt(0));
  // A closed path ends where it began, so fraction 1 is its first point, not its last.
  ExpectNear(c.closed ? c.points.front() : c.points.back(), spline.PointAt(1), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    PathCurve, SplineTest,
    ::testing::Values(SplineCase{"open_zigzag", {{0, 0}, {1, 2}, {2, 0}, {3, 2}, {5, 0}}, false},
                      SplineCase{"closed_square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true},
                      SplineCase{"closed_uneven", {{0, 0}, {10, 0}, {10, 1}, {0, 3, 2}}, true}),
    [](const auto& p) { return p.param.name; });

TEST(Bezier, EndsMidpointAndClamp) {
  const Vec2 a{0, 0}, control{1, 2}, b{2, 0};
  EXPECT_EQ(a, Bezier(a, control, b, 0));
  EXPECT_EQ(b, Bezier(a, control, b, 1));
  // The weights are 1/4, 1/2, 1/4: x is 0.5 + 0.5 = 1 and y is 0.5 * 2 = 1. The curve is drawn
  // towards the control point without passing through it.
  const Vec2 mid = Bezier(a, control, b, 0.5f);
  EXPECT_FLOAT_EQ(1, mid.x);
  EXPECT_FLOAT_EQ(1, mid.y);  // halfway to the control point
  EXPECT_EQ(a, Bezier(a, control, b, -2));
  EXPECT_EQ(b, Bezier(a, control, b, 3));
}

}  // namespace
}  // namespace tellomi
