// The rope's bend geometry on its own, against the worked wrap around a unit circle at the
// origin: last fixed point (-3, 1), contact (0, 1).
#include "rope/rope_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tellomi {
namespace {

namespace geo = rope_geometry;

constexpr float kMinNodeLength = 0.001f;
constexpr float kOffsetCenter = 0.1f;
constexpr float kSlack = 5;

geo::Bend WorkedBend() {
  return geo::WrapAround({0, 1}, {0, 0}, 1, {-3, 1}, kMinNodeLength, kOffsetCenter);
}

TEST(RopeGeometry, WorkedWrapPutsBothPointsJustOutsideTheCircle) {
  const geo::Bend b = WorkedBend();
  EXPECT_FALSE(b.movedOntoCircle);
  EXPECT_EQ(Vec2(0, 1), b.collisionPosition);
  EXPECT_NEAR(0.0f, b.linearPos1.x, 1e-6f);
  EXPECT_NEAR(1.1f, b.linearPos1.y, 1e-6f);
  EXPECT_NEAR(0.001f, b.linearPos2.x, 2e-4f);
  EXPECT_NEAR(1.1f, b.linearPos2.y, 1e-5f);
  // Forward direction follows the rope's travel (+x here).
  EXPECT_GT(b.linearPos2.x, b.linearPos1.x);
  EXPECT_NEAR(1.1f, b.linearPos2.Length(), 1e-5f);
}

TEST(RopeGeometry, WorkedUnwrapDecisions) {
  const geo::Bend b = WorkedBend();
  struct Case {
    Vec2 head;
    geo::Unwrap drag;     // while dragging
    bool releaseRemoves;  // on release, tangent rule only
    float tangentAngle;   // angle(centre - linearPos1, head - linearPos2)
  };
  const Case cases[] = {
      {{3, 0}, geo::Unwrap::Keep, false, 69.9f},
      {{3, 1.1f}, geo::Unwrap::Keep, false, 90.0f},
      {{3, 2}, geo::Unwrap::PastTangent, true, 106.7f},
      // Behind the bend: about 174 degrees against its forward direction.
      {{-1, 1.2f}, geo::Unwrap::Behind, true, 95.7f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "head (" << c.head.x << ", " << c.head.y << ")");
    EXPECT_NEAR(c.tangentAngle, Vec2::Angle(Vec2{0, 0} - b.linearPos1, c.head - b.linearPos2),
                0.1f);
    EXPECT_EQ(c.drag, geo::TestUnwrap(c.head, b.linearPos1, b.linearPos2, {0, 0}, kSlack));
    EXPECT_EQ(c.releaseRemoves,
              geo::IsPastTangent(c.head, b.linearPos1, b.linearPos2, {0, 0}, kSlack));
  }
  EXPECT_NEAR(174.0f, Vec2::Angle(b.linearPos2 - b.linearPos1, Vec2{-1, 1.2f} - b.linearPos2),
              0.5f);
}

TEST(RopeGeometry, ContactInsideTheCircleMovesOntoItsRim) {
  // Radius 2 (a scaled peg); the contact sits half-way in.
  const geo::Bend b = geo::WrapAround({1, 0}, {0, 0}, 2, {-3, 3}, kMinNodeLength, kOffsetCenter);
  EXPECT_TRUE(b.movedOntoCircle);
  EXPECT_NEAR(2.0f, b.collisionPosition.x, 1e-6f);
  EXPECT_NEAR(0.0f, b.collisionPosition.y, 1e-6f);
  EXPECT_NEAR(2.1f, b.linearPos1.Length(), 1e-5f);
  EXPECT_NEAR(2.1f, b.linearPos2.Length(), 2e-3f);
}

TEST(RopeGeometry, ContactGuards) {
  const geo::Bend b = WorkedBend();
  // Repeats: the same contact, or one within minNodeDistance of linearPos2.
  EXPECT_TRUE(geo::IsSameContact({0, 1}, b.collisionPosition, b.linearPos2, 0.2f));
  EXPECT_TRUE(
      geo::IsSameContact(b.linearPos2 + Vec2{0.19f, 0}, b.collisionPosition, b.linearPos2, 0.2f));
  EXPECT_FALSE(
      geo::IsSameContact(b.linearPos2 + Vec2{0.25f, 0}, b.collisionPosition, b.linearPos2, 0.2f));
  // Behind: 90 degrees or more against the forward direction (+x).
  EXPECT_FALSE(geo::IsBehindBend(b.linearPos2 + Vec2{1, -1}, b.linearPos1, b.linearPos2));
  EXPECT_TRUE(geo::IsBehindBend(b.linearPos2 + Vec2{-0.01f, -1}, b.linearPos1, b.linearPos2));
  EXPECT_TRUE(geo::IsBehindBend(b.linearPos2 + Vec2{-1, 0.2f}, b.linearPos1, b.linearPos2));
}

// A piece pivoting on (-3, 0) whose end moves in one step past a unit circle at the origin.
TEST(RopeGeometry, FirstSweptContactFindsWhereTheMovingPieceMeetsTheCircle) {
  struct Case {
    const char* what;
    Vec2 pivot, from, to, centre;
    bool touches;
    float t;
    Vec2 point;
  };
  const float tangentY = 2 * std::sqrt(2.0f) / 3;  // upper tangent point from (-3, 0)
  const Case cases[] = {
      {"swings across: meets the upper tangent", {-3, 0}, {3, 3}, {3, -3}, {0, 0}, true, 0.1464f,
       {-1.0f / 3, tangentY}},
      {"same swing upwards: meets the lower tangent", {-3, 0}, {3, -3}, {3, 3}, {0, 0}, true,
       0.1464f, {-1.0f / 3, -tangentY}},
      {"end too short for the tangent: the end runs in", {-3, 0}, {-0.5f, 3}, {-0.5f, -3},
       {0, 0}, true, 0.3557f, {-0.5f, 0.866f}},
      {"touching already at the start", {-3, 0}, {3, 0.5f}, {3, -3}, {0, 0}, false, 0, {}},
      {"stops short of it", {-3, 0}, {3, 3}, {3, 2.5f}, {0, 0}, false, 0, {}},
      {"behind the pivot", {-3, 0}, {3, 3}, {3, -3}, {-6, 0}, false, 0, {}},
      {"pivot inside the circle", {0.5f, 0}, {3, 3}, {3, -3}, {0, 0}, false, 0, {}},
      {"end standing still", {-3, 0}, {3, 3}, {3, 3}, {0, 0}, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hit = geo::FirstSweptContact(c.pivot, c.from, c.to, c.centre, 1);
    ASSERT_EQ(c.touches, hit.has_value());
    if (!hit) continue;
    EXPECT_NEAR(c.t, hit->t, 1e-3f);
    EXPECT_NEAR(c.point.x, hit->point.x, 1e-3f);
    EXPECT_NEAR(c.point.y, hit->point.y, 1e-3f);
    EXPECT_NEAR(1.0f, Vec2::Distance(hit->point, c.centre), 1e-3f);
    // At that moment the piece just touches: no earlier moment does.
    const Vec2 end = Vec2::Lerp(c.from, c.to, hit->t);
    EXPECT_NEAR(1.0f, geo::SegmentDistance(c.centre, c.pivot, end), 1e-3f);
    const Vec2 before = Vec2::Lerp(c.from, c.to, hit->t * 0.98f);
    EXPECT_GT(geo::SegmentDistance(c.centre, c.pivot, before), 1.0f);
  }
}

TEST(RopeGeometry, LengthsCapAndDrawnEnd) {
  const std::vector<Vec2> pts{{0, 0}, {3, 4}, {3, 6}};
  EXPECT_FLOAT_EQ(7.0f, geo::PathLength(pts));
  EXPECT_FLOAT_EQ(0.0f, geo::PathLength(std::vector<Vec2>{{1, 1}}));

  EXPECT_EQ(Vec2(0, 2), geo::CapReach({0, 0}, {0, 5}, 2));
  EXPECT_EQ(Vec2(0, 1), geo::CapReach({0, 0}, {0, 1}, 2));
  // Fixed part already over the cap: the head stays on the last fixed point.
  EXPECT_EQ(Vec2(1, 1), geo::CapReach({1, 1}, {4, 5}, -3));

  const Vec2 end = geo::DrawnEnd({2, 0}, {0, 0});
  EXPECT_NEAR(2 - 1.0f / 6, end.x, 1e-6f);
  EXPECT_EQ(0.0f, end.y);

  EXPECT_FLOAT_EQ(0.0f, geo::PieceAngle({1, 0}));
  EXPECT_FLOAT_EQ(90.0f, geo::PieceAngle({0, 2}));
  EXPECT_FLOAT_EQ(180.0f, geo::PieceAngle({-1, 0}));
  EXPECT_FLOAT_EQ(270.0f, geo::PieceAngle({0, -1}));
}

}  // namespace
}  // namespace tellomi
