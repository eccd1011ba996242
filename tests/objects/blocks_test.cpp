// Blocks with their own gravity and in water, platforms on their path, movers started by a ball,
// and the point walker.
#include <string>

#include "objects/block.h"
#include "platform/graphics/renderers.h"
#include "objects_fixture.h"
#include "progress/pref_keys.h"
#include "progress/pref_values.h"

namespace tellomi::test {
namespace {

std::string BlockAt(const std::string& name, Vec2 at, const std::string& blockFields) {
  return R"({"name": ")" + name + R"(", "tag": "Block", "position": [)" + std::to_string(at.x) +
         ", " + std::to_string(at.y) +
         R"(], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D", "size": [0.5, 0.5]},
            {"type": "SpriteRenderer", "size": [0.5, 0.5]},
            {"type": "Block")" + blockFields + "}]}";
}

struct GravityCase {
  int type;
  Vec2 direction;
};

TEST_F(ObjectsTest, ABlockFallsTheWayOfItsOwnGravityAndIgnoresTheWorlds) {
  const GravityCase cases[] = {{0, {0, 1}}, {1, {0, -1}}, {2, {-1, 0}}, {3, {1, 0}}};
  std::string objs;
  for (const GravityCase& c : cases) {
    if (!objs.empty()) objs += ",";
    objs += BlockAt("B" + std::to_string(c.type), {c.type * 3.0f, 0},
                    R"(, "gravityType": )" + std::to_string(c.type));
  }
  Load(objs);
  Seconds(0.5f);
  const float t = static_cast<float>(scene.GetClock().FixedTime());
  for (const GravityCase& c : cases) {
    SCOPED_TRACE(c.type);
    const Vec2 v = Vel("B" + std::to_string(c.type));
    EXPECT_NEAR(c.direction.x * 9.81f * t, v.x, 0.05f * 9.81f * t);
    EXPECT_NEAR(c.direction.y * 9.81f * t, v.y, 0.05f * 9.81f * t);
    const Block& block = Get<Block>("B" + std::to_string(c.type));
    EXPECT_EQ(c.type != 1, block.isEffectByCustomGravity);
    // A flying block's texture scrolls; a falling one's stays put.
    const Vec2 offset = Get<SpriteRenderer>("B" + std::to_string(c.type)).textureOffset;
    EXPECT_EQ(c.type != 1, offset.y < 0);
    EXPECT_EQ(block.scrollVel.y, offset.y);
  }
  EXPECT_EQ(1, ReadInt(KeyOf(PrefId::TutBlock))) << "a block with its own gravity was seen";
}

TEST_F(ObjectsTest, WaterSinksMetalHoldsPlasticLiftsWoodAndLeavingKeepsTheScale) {
  struct Case {
    int material;
    float scale;
    float drag;
  };
  const Case cases[] = {{0, 1, 4}, {1, 0, 3}, {2, -1, 3}};
  std::string objs =
      R"({"name": "Water", "tag": "Underwater", "position": [0, -5],
          "components": [{"type": "BoxCollider2D", "isTrigger": true, "size": [20, 4]}]})";
  for (const Case& c : cases)
    objs += "," + BlockAt("M" + std::to_string(c.material), {c.material * 2.0f, -3.5f},
                          R"(, "material": )" + std::to_string(c.material));
  Load(objs);
  Seconds(0.3f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const auto& rb = Get<Rigidbody2D>("M" + std::to_string(c.material));
    EXPECT_EQ(c.scale, rb.gravityScale);
    EXPECT_EQ(c.drag, rb.linearDrag);
  }
  EXPECT_LT(Vel("M0").y, -0.3f) << "metal sinks";
  EXPECT_GT(Vel("M2").y, 0.3f) << "wood rises";

  Obj("Water").SetActive(false);  // the blocks are out of the water
  Frames(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.material);
    const auto& rb = Get<Rigidbody2D>("M" + std::to_string(c.material));
    EXPECT_EQ(c.scale, rb.gravityScale);
  }
}

TEST_F(ObjectsTest, ALaunchHappensOnceEvenWhenTheBlockRestarts) {
  Physics2D::SetGravity({0, 0});
  Load(BlockAt("B", {0, 0}, R"(, "initVelocity": [2, 1, 0], "initAngularVelocity": 90)"));
  Frames(2);
  EXPECT_NEAR(2, Vel("B").x, 1e-3f);
  EXPECT_NEAR(90, Get<Rigidbody2D>("B").angularVelocity(), 0.5f);
  Get<Rigidbody2D>("B").SetVelocity({});
  Obj("B").SetActive(false);
  Obj("B").SetActive(true);
  Frames(2);
  EXPECT_NEAR(0, Vel("B").x, 1e-3f);
}

constexpr const char* kPlatform = R"(
  {"name": "Platform", "position": [0, 0], "components": [
     {"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [1, 0.2]},
     {"type": "MoveablePlatform", "speed": 2, "pathType": 0, "wayPointHolder": "Points",
      "carriedObject": "Peg", "canRotate": true}]},
  {"name": "Points", "children": [
     {"name": "P1", "position": [-2, 0]}, {"name": "P2", "position": [-2, 2]}]},
  {"name": "Peg", "position": [0, 0.5]})";

TEST_F(ObjectsTest, APlatformLapsItsPathBackToTheStartCarryingItsLoad) {
  Load(kPlatform);
  auto& platform = Get<MoveablePlatform>("Platform");
  Frames(1);
  // Path 0 -> (-2,0) -> (-2,2), 4 units at 2 a second: a lap of the closed path takes 2 s.
  EXPECT_NEAR(2, platform.time, 1e-4f);
  EXPECT_EQ(3u, platform.wayPoints.size());
  const double start = scene.GetClock().FixedTime();
  bool reachedCorner = false, facedLeft = false;
  while (scene.GetClock().FixedTime() - start < platform.time - 1e-3) {
    Frames(1);
    const Vec2 p = Get<Rigidbody2D>("Platform").position();
    reachedCorner |= Vec2::Distance(p, {-2, 2}) < 0.1f;
    facedLeft |= Obj("Platform").GetTransform().LocalEulerAngles().y == 0;
    EXPECT_NEAR(0.5f, Pos("Peg").y - Obj("Platform").GetTransform().Position2D().y, 0.05f);
  }
  Frames(2);
  EXPECT_TRUE(reachedCorner);
  EXPECT_TRUE(facedLeft) << "it turns to face the way it goes";
  EXPECT_LT(Vec2::Distance({0, 0}, Get<Rigidbody2D>("Platform").position()), 0.1f);
}

TEST_F(ObjectsTest, APlatformWaitsWhileTheGameIsFrozen) {
  scene.GetClock().SetTimeScale(0);
  Load(kPlatform);
  Frames(30);
  EXPECT_FALSE(Get<MoveablePlatform>("Platform").canMove);
  scene.GetClock().SetTimeScale(1);
  Seconds(0.3f);
  EXPECT_TRUE(Get<MoveablePlatform>("Platform").canMove);
  EXPECT_LT(Get<Rigidbody2D>("Platform").position().x, -0.2f);
}

TEST_F(ObjectsTest, ABallStartsATouchMoverOnceAndItStopsFixed) {
  Physics2D::SetGravity({0, 0});
  Load(R"(
    {"name": "Mover", "position": [0, 0], "components": [
       {"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [1, 1]},
       {"type": "TouchMove", "speed": 2, "con": 1, "pathType": 0, "wayPointHolder": "Points"}]},
    {"name": "Points", "children": [{"name": "P1", "position": [0, 10]}]},
    {"name": "Ball", "tag": "Ball", "position": [-2, 0], "components": [
       {"type": "Rigidbody2D"}, {"type": "CircleCollider2D", "radius": 0.25}]})");
  Seconds(0.3f);
  EXPECT_FALSE(Get<TouchMove>("Mover").isTouchBall);
  EXPECT_EQ(0, Get<Rigidbody2D>("Mover").position().y);
  Get<Rigidbody2D>("Ball").SetVelocity({6, 0});
  Seconds(0.5f);
  ASSERT_TRUE(Get<TouchMove>("Mover").isTouchBall);
  EXPECT_GT(Get<Rigidbody2D>("Mover").position().y, 0.2f);
  // It moves for speed x con x 0.5 = 1 s. A lap of the closed path up and back (20 units)
  // takes the one-way length over the speed, 5 s: 4 units a second. Then it stays.
  Seconds(1.0f);
  const float stopped = Get<Rigidbody2D>("Mover").position().y;
  EXPECT_NEAR(4, stopped, 0.3f);
  Get<Rigidbody2D>("Ball").SetPosition({-2, stopped});
  Get<Rigidbody2D>("Ball").SetVelocity({6, 0});
  Seconds(1.0f);
  EXPECT_EQ(stopped, Get<Rigidbody2D>("Mover").position().y) << "a second hit does not restart";
  EXPECT_EQ(RigidbodyType2D::Kinematic, Get<Rigidbody2D>("Mover").bodyType);
}

TEST_F(ObjectsTest, AWalkerGoesBackAndForthOrRoundInALoop) {
  struct Case {
    bool loop;
    std::vector<int> visits;
  };
  const Case cases[] = {{false, {0, 1, 2, 3, 2, 1, 0, 1, 2}}, {true, {0, 1, 2, 3, 0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loop);
    Scene fresh;
    std::istringstream in(std::string(R"({"format": "tellomi-scene", "version": 1, "objects": [
      {"name": "Walker", "components": [{"type": "MoveTrackingPoint", "speed": 60,
        "poss": ["P0", "P1", "P2", "P3"], "loop": )") +
                          (c.loop ? "true" : "false") + R"(}]},
      {"name": "P0"}, {"name": "P1", "position": [1, 0]}, {"name": "P2", "position": [1, 1]},
      {"name": "P3", "position": [0, 1]}]})");
    LoadSceneFromStream(fresh, in, "walker.json");
    auto* w = fresh.RootObjects().front()->GetComponent<MoveTrackingPoint>();
    std::vector<int> seen{w->curretPosIndex};
    for (int i = 0; i < 600 && seen.size() < c.visits.size(); ++i) {
      fresh.RunFrame(1.0 / 60);
      if (w->curretPosIndex != seen.back()) seen.push_back(w->curretPosIndex);
    }
    EXPECT_EQ(c.visits, seen);
  }
}

}  // namespace
}  // namespace tellomi::test
