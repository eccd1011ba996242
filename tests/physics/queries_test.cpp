// Ray casts, overlaps and debug outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "physics/physics_test_util.h"
#include "platform/physics/physics_world.h"

namespace tellomi {
namespace {

using physics_test::Desc;
using physics_test::Solid;
using physics_test::Trigger;

// Along the x axis: a trigger at 3 (layer 1), a box at 5 (layer 1), a box at 10 (layer 2).
class RayScene : public ::testing::Test {
 protected:
  // One static body carries all three colliders, each 1 by 1, so along the x axis their faces lie
  // at 2.5 and 3.5, 4.5 and 5.5, 9.5 and 10.5. The expected hit points and fractions in the tests
  // come from these numbers.
  RayScene() {
    BodyId statics = world.CreateBody(Desc(BodyType::Static, {}));
    trigger = world.AddBox(statics, {3, 0}, {1, 1}, 0, Trigger(30, 1));
    nearBox = world.AddBox(statics, {5, 0}, {1, 1}, 0, Solid(50, 1));
    farBox = world.AddBox(statics, {10, 0}, {1, 1}, 0, Solid(100, 2));
  }
  PhysicsWorld world;
  ColliderId trigger, nearBox, farBox;
};

TEST_F(RayScene, RayCastReturnsTheNearestEligibleHit) {
  // An empty tag expects a miss, and the point, normal and fraction are then not read. A negative
  // fraction skips the fraction and distance checks, as in the infinite ray, where a finite hit
  // distance has no useful share of the length.
  struct Case {
    const char* name;
    Vec2 origin, direction;
    float distance;
    uint32_t mask;
    bool triggers;
    std::optional<uint64_t> tag;  // expected hit
    Vec2 point, normal;
    float fraction;
  };
  const uint32_t kAll = kAllLayers;
  // The ray's length comes from the distance alone: direction (3, 0) with distance 20 still hits
  // at 4.5 / 20, not 4.5 / 60. A start inside an eligible collider is a hit at fraction 0, with
  // the origin as its point and the reversed direction as its normal. A collider left out by mask
  // or trigger flag is passed through even when the ray starts inside it, so from (5, 0) with only
  // layer 2 the hit is at 9.5, fraction 4.5 / 20.
  const Case cases[] = {
      {"nearest solid, trigger skipped",
       {0, 0},
       {1, 0},
       20,
       kAll,
       false,
       50,
       {4.5f, 0},
       {-1, 0},
       4.5f / 20},
      {"triggers when asked", {0, 0}, {1, 0}, 20, kAll, true, 30, {2.5f, 0}, {-1, 0}, 2.5f / 20},
      {"mask skips the near box",
       {0, 0},
       {1, 0},
       20,
       1u << 2,
       false,
       100,
       {9.5f, 0},
       {-1, 0},
       9.5f / 20},
      {"direction need not be unit",
       {0, 0},
       {3, 0},
       20,
       kAll,
       false,
       50,
       {4.5f, 0},
       {-1, 0},
       4.5f / 20},
      {"too short", {0, 0}, {1, 0}, 4, kAll, false, std::nullopt, {}, {}, 0},
      {"wrong way", {0, 0}, {-1, 0}, 20, kAll, false, std::nullopt, {}, {}, 0},
      {"masked out everywhere", {0, 0}, {1, 0}, 20, 1u << 5, true, std::nullopt, {}, {}, 0},
      {"from the far side", {20, 0}, {-1, 0}, 20, kAll, false, 100, {10.5f, 0}, {1, 0}, 9.5f / 20},
      {"start inside counts at zero",
       {5, 0.2f},
       {1, 0},
       20,
       kAll,
       false,
       50,
       {5, 0.2f},
       {-1, 0},
       0},
      {"start inside with zero length", {5, 0}, {0, 1}, 0, kAll, false, 50, {5, 0}, {0, -1}, 0},
      {"start inside a masked-out box",
       {5, 0},
       {1, 0},
       20,
       1u << 2,
       false,
       100,
       {9.5f, 0},
       {-1, 0},
       4.5f / 20},
      {"start inside a skipped trigger",
       {3, 0},
       {1, 0},
       20,
       kAll,
       false,
       50,
       {4.5f, 0},
       {-1, 0},
       1.5f / 20},
      {"start inside a trigger that counts",
       {3, 0},
       {1, 0},
       20,
       kAll,
       true,
       30,
       {3, 0},
       {-1, 0},
       0},
      {"infinite distance", {0, 0}, {1, 0}, INFINITY, kAll, false, 50, {4.5f, 0}, {-1, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<RayHit> hit =
        world.RayCast(c.origin, c.direction, c.distance, c.mask, c.triggers);
    // The assert ends the test on a mismatch, so the lines after the miss check can dereference
    // both optionals.
    ASSERT_EQ(c.tag.has_value(), hit.has_value());
    if (!hit) continue;
    EXPECT_EQ(*c.tag, hit->tag);
    EXPECT_EQ(*c.tag, world.GetColliderTag(hit->collider));
    EXPECT_NEAR(c.point.x, hit->point.x, 1e-4f);
    EXPECT_NEAR(c.point.y, hit->point.y, 1e-4f);
    EXPECT_NEAR(c.normal.x, hit->normal.x, 1e-4f);
    EXPECT_NEAR(c.normal.y, hit->normal.y, 1e-4f);
    if (c.fraction >= 0) {
      EXPECT_NEAR(c.fraction, hit->fraction, 1e-5f);
      // The distance is in world units whatever the ray's length: from the far side it is 20 -
      // 10.5 = 9.5.
      EXPECT_NEAR(Vec2::Distance(c.origin, c.point), hit->distance, 1e-4f);
    }
  }
}

// Unlike the single cast, a hit does not end the ray, so colliders behind the first are listed
// too.
TEST_F(RayScene, RayCastAllListsEachColliderOnceNearestFirst) {
  std::vector<RayHit> hits = world.RayCastAll({0, 0}, {1, 0}, 20, kAllLayers, true);
  ASSERT_EQ(3u, hits.size());
  EXPECT_EQ(trigger, hits[0].collider);
  EXPECT_EQ(nearBox, hits[1].collider);
  EXPECT_EQ(farBox, hits[2].collider);
  EXPECT_LT(hits[0].fraction, hits[1].fraction);
  EXPECT_LT(hits[1].fraction, hits[2].fraction);

  // Starting at the near box's centre leaves the trigger at 3 behind the ray, so two hits remain.
  hits = world.RayCastAll({5, 0}, {1, 0}, 20);
  ASSERT_EQ(2u, hits.size());
  EXPECT_EQ(nearBox, hits[0].collider);
  // Exact equality holds because a start inside is reported as zero, not as a computed distance.
  EXPECT_EQ(0.0f, hits[0].fraction);
  EXPECT_EQ(farBox, hits[1].collider);
}

TEST_F(RayScene, DisabledCollidersAndBodiesAreNotHit) {
  world.SetColliderEnabled(nearBox, false);
  // With the near box off, the ray passes both it and the trigger, which the default arguments
  // leave out, and ends at the far box.
  std::optional<RayHit> hit = world.RayCast({0, 0}, {1, 0}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(farBox, hit->collider);
  // The far box's body is the one that holds all three colliders, so disabling it also removes the
  // trigger that the next cast asks for.
  world.SetEnabled(world.GetColliderBody(farBox), false);
  EXPECT_FALSE(world.RayCast({0, 0}, {1, 0}, 20, kAllLayers, true));
}

TEST(PhysicsQueries, RayCastFollowsMovedBodiesAtOnce) {
  PhysicsWorld world;
  BodyId b = world.CreateBody(Desc(BodyType::Kinematic, {5, 0}));
  ColliderId c = world.AddCircle(b, {}, 0.5f, Solid(1));
  // No step runs between the move and the casts, so queries must see the new transform without
  // waiting for the simulation. The circle's lower edge is then at 5 - 0.5 = 4.5.
  world.SetTransform(b, {0, 5}, 0);
  EXPECT_FALSE(world.RayCast({0, 0}, {1, 0}, 20));
  std::optional<RayHit> hit = world.RayCast({0, 0}, {0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(c, hit->collider);
  EXPECT_NEAR(4.5f, hit->point.y, 1e-4f);
}

// A circle at the origin (layer 0), a box at x = 2 (layer 1), a trigger circle at y = 2.
class OverlapScene : public ::testing::Test {
 protected:
  // The box sits on a dynamic body so that the queries meet more than static ones. The circle ends
  // at x = 0.5, the box spans x from 1.5 to 2.5, and the zone spans y from 1.5 to 2.5, which
  // leaves gaps between them.
  OverlapScene() {
    BodyId statics = world.CreateBody(Desc(BodyType::Static, {}));
    circle = world.AddCircle(statics, {}, 0.5f, Solid(1, 0));
    BodyId boxBody = world.CreateBody(Desc(BodyType::Dynamic, {2, 0}, 0));
    box = world.AddBox(boxBody, {}, {1, 1}, 0, Solid(2, 1));
    zone = world.AddCircle(statics, {0, 2}, 0.5f, Trigger(3, 0));
  }
  PhysicsWorld world;
  ColliderId circle, box, zone;
};

TEST_F(OverlapScene, OverlapCircleFindsEveryColliderOnTheMask) {
  struct Case {
    const char* name;
    Vec2 center;
    float radius;
    uint32_t mask;
    bool triggers;
    std::vector<uint64_t> tags;
  };
  // From x = 1, radius 0.6 spans 0.4 to 1.6 and reaches both the circle at 0.5 and the box at 1.5,
  // while 0.45 spans 0.55 to 1.45 and reaches neither. From y = 1.2, radius 0.5 reaches up to 1.7,
  // into the zone, but down only to 0.7, clear of the circle. The tiny circle at the box's centre
  // touches no side, so containment must count as overlap.
  const Case cases[] = {
      {"both neighbours", {1, 0}, 0.6f, kAllLayers, false, {1, 2}},
      {"mask picks the box", {1, 0}, 0.6f, 1u << 1, false, {2}},
      {"mask picks the circle", {1, 0}, 0.6f, 1u << 0, false, {1}},
      {"just short of both", {1, 0}, 0.45f, kAllLayers, false, {}},
      {"trigger skipped", {0, 1.2f}, 0.5f, kAllLayers, false, {}},
      {"trigger when asked", {0, 1.2f}, 0.5f, kAllLayers, true, {3}},
      {"deep inside the box", {2, 0}, 0.01f, kAllLayers, false, {2}},
      {"covers all", {0, 0}, 10, kAllLayers, true, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> tags;
    for (const ColliderHit& h : world.OverlapCircle(c.center, c.radius, c.mask, c.triggers)) {
      tags.push_back(h.tag);
    }
    // Vectors compare element by element, so this fixes the order as well as the set: here the
    // order in which the colliders were added.
    EXPECT_EQ(c.tags, tags);
  }
}

TEST_F(OverlapScene, OverlapPointPicksWhatContainsThePoint) {
  auto tags = [this](Vec2 p, uint32_t mask, bool triggers) {
    std::vector<uint64_t> out;
    for (const ColliderHit& h : world.OverlapPoint(p, mask, triggers)) out.push_back(h.tag);
    return out;
  };
  EXPECT_EQ(std::vector<uint64_t>{1}, tags({0.3f, 0.3f}, kAllLayers, true));
  // Near a corner on purpose: the point is about 0.57 from the box's centre, so a round shape of
  // radius 0.5 would miss it.
  EXPECT_EQ(std::vector<uint64_t>{2}, tags({2.4f, -0.4f}, kAllLayers, true));
  EXPECT_EQ(std::vector<uint64_t>{}, tags({2.4f, -0.4f}, 1u << 0, true));
  EXPECT_EQ(std::vector<uint64_t>{3}, tags({0, 2.2f}, kAllLayers, true));
  EXPECT_EQ(std::vector<uint64_t>{}, tags({0, 2.2f}, kAllLayers, false));
  // Halfway between circle and box, inside neither.
  EXPECT_EQ(std::vector<uint64_t>{}, tags({1, 0}, kAllLayers, true));
  world.SetColliderEnabled(circle, false);
  EXPECT_EQ(std::vector<uint64_t>{}, tags({0.3f, 0.3f}, kAllLayers, true));
}

TEST(PhysicsQueries, ConcavePolygonIsHitOnlyInsideItsOutline) {
  PhysicsWorld world;
  BodyId b = world.CreateBody(Desc(BodyType::Static, {}));
  // An L shape: the inner corner at (1, 1) makes it concave, and the square from (1, 1) to (2, 2)
  // is outside it although the convex hull covers part of it.
  const Vec2 ell[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  ColliderId c = world.AddPolygon(b, ell, Solid(7));
  EXPECT_EQ(1u, world.OverlapPoint({0.5f, 1.5f}).size());
  EXPECT_EQ(1u, world.OverlapPoint({1.5f, 0.5f}).size());
  EXPECT_EQ(0u, world.OverlapPoint({1.5f, 1.5f}).size()) << "the notch is empty";
  // One handle however many pieces: one hit from a ray that crosses two of them.
  std::vector<RayHit> hits = world.RayCastAll({-1, 0.5f}, {1, 0}, 10);
  ASSERT_EQ(1u, hits.size());
  EXPECT_EQ(c, hits[0].collider);
  // The single hit must be the entry through the outer side at x = 0, not a crossing further in.
  EXPECT_NEAR(0.0f, hits[0].point.x, 1e-4f);
}

TEST(PhysicsQueries, OutlinesFollowTheBodyTransform) {
  PhysicsWorld world;
  BodyId b = world.CreateBody(Desc(BodyType::Kinematic, {1, 2}));
  // The body is turned before it gets its colliders, so their local offsets must be rotated as
  // well as shifted.
  world.SetTransform(b, {1, 2}, 90);
  ColliderId box = world.AddBox(b, {1, 0}, {2, 1}, 0, Solid(1));
  ColliderId circle = world.AddCircle(b, {0, 1}, 0.5f, Solid(2));
  const Vec2 edgePoints[] = {{0, 0}, {1, 0}, {1, 1}};
  ColliderId edge = world.AddEdge(b, edgePoints, Solid(3));

  ColliderOutline o = world.GetColliderOutline(box);
  EXPECT_TRUE(o.closed);
  ASSERT_EQ(4u, o.points.size());
  // Local centre (1, 0) turned 90 degrees lands at (1, 3); the long side now runs along y.
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  // Comparing extents leaves the test independent of which corner the outline starts with.
  for (Vec2 p : o.points) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  EXPECT_NEAR(0.5f, minX, 1e-4f);
  EXPECT_NEAR(1.5f, maxX, 1e-4f);
  EXPECT_NEAR(2.0f, minY, 1e-4f);
  EXPECT_NEAR(4.0f, maxY, 1e-4f);

  o = world.GetColliderOutline(circle);
  ASSERT_EQ(16u, o.points.size());
  // Local (0, 1) turned 90 degrees is (-1, 0), and adding the body's (1, 2) gives the centre (0,
  // 2).
  for (Vec2 p : o.points) EXPECT_NEAR(0.5f, Vec2::Distance(p, {0, 2}), 1e-4f);

  o = world.GetColliderOutline(edge);
  EXPECT_FALSE(o.closed);
  ASSERT_EQ(3u, o.points.size());
  // The last edge point, local (1, 1), turns to (-1, 1) and lands at (0, 3), so the point order is
  // kept.
  EXPECT_NEAR(0.0f, o.points[2].x, 1e-4f);
  EXPECT_NEAR(3.0f, o.points[2].y, 1e-4f);

  // An unknown handle gives an empty outline, not a failure.
  EXPECT_TRUE(world.GetColliderOutline(ColliderId{9999}).points.empty());
}

}  // namespace
}  // namespace tellomi
