#include <string>

#include "figures/human.h"
#include "objects/block.h"
#include "objects/explosives.h"
#include "objects/mechanism.h"
#include "objects_fixture.h"
#include "platform/animation/particles.h"
#include "platform/scene/layers.h"

namespace tellomi::test {
namespace {

// A figure as the stage makes them: a kinematic body with a small trigger on the Human layer.
std::string Figure(const std::string& name, Vec2 at, bool pickedUp, bool moving,
                   Vec2 slideTo = {}) {
  return R"({"name": ")" + name + R"(", "tag": "Human", "layer": "Human", "position": [)" +
         std::to_string(at.x) + "," + std::to_string(at.y) + R"(], "components": [
     {"type": "Rigidbody2D", "bodyType": 1, "gravityScale": 0},
     {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.05},
     {"type": "Human", "isStartHuman": )" + (pickedUp ? "true" : "false") +
         R"(, "isMoving": )" + (moving ? "true" : "false") + R"(, "offset": [0, 0],
      "positions": [[)" + std::to_string(slideTo.x) + "," + std::to_string(slideTo.y) + "]]}]}";
}

std::string BombAt(Vec2 at, float scale) {
  return R"({"name": "Bomb", "tag": "Saw", "layer": "LevelObject", "position": [)" +
         std::to_string(at.x) + "," + std::to_string(at.y) + R"(], "scale": [)" +
         std::to_string(scale) + "," + std::to_string(scale) + R"(], "components": [
     {"type": "CircleCollider2D", "isTrigger": true, "radius": 0.2},
     {"type": "Bomb", "exploreRadius": 1}]})";
}

constexpr float kDiag = 0.70710678f;
// Centre distance past the radius at which a figure's small collider is clear of the blast.
constexpr float kJustOut = 0.1f;

class ExplosivesTest : public ObjectsTest {
 public:
  ExplosivesTest() { SetLayerNames({"Default", "", "", "", "", "", "", "", "Human", "LevelObject"}); }
  bool Dead(const std::string& name) { return Get<Human>(name).isDead; }
};

TEST_F(ExplosivesTest, ABombKillsTheFiguresInItsScaledRadiusAndSparesThoseJustOutside) {
  Physics2D::SetGravity({0, 0});
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const float r = scale;  // radius 1 times the x scale
    for (GameObject* o : std::vector<GameObject*>(scene.RootObjects())) scene.Destroy(o);
    Frames(1);
    // The runner slides up through the bomb; the others wait off its way, so it does not pick
    // them up, at just inside and just outside the blast.
    Load(BombAt({0, 0}, scale) + "," +
         Figure("Runner", {0, -3}, true, true, {0, 30}) + "," +
         Figure("Inside", {-(r - 0.1f) * kDiag, -(r - 0.1f) * kDiag}, true, false) + "," +
         Figure("Outside", {-(r + kJustOut) * kDiag, -(r + kJustOut) * kDiag}, true, false) + "," +
         Figure("Aside", {r + kJustOut, 0}, true, false) + "," +
         Figure("NotPickedUp", {0.3f, -0.3f}, false, false));
    // Held where they stand: only the blast is under test here.
    for (const char* n : {"Inside", "Outside", "Aside", "NotPickedUp"}) Get<Human>(n).canUpdate = false;
    Seconds(1.0f);
    EXPECT_EQ(scene.FindPath("Bomb"), nullptr) << "the bomb never went off";
    EXPECT_TRUE(Dead("Inside"));
    EXPECT_FALSE(Dead("Outside"));
    EXPECT_FALSE(Dead("Aside"));
    EXPECT_FALSE(Dead("NotPickedUp")) << "a figure nobody picked up is not the crowd's";
  }
}

TEST_F(ExplosivesTest, OnlyAFigureOnTheRopeSetsItOffAndTwoStartOneBlast) {
  Physics2D::SetGravity({0, 0});
  // A waiting figure standing in the trigger does nothing.
  Load(BombAt({0, 0}, 1) + "," + Figure("Waiting", {0, 0.15f}, true, false) + "," +
       Figure("Near", {0.5f, 0.5f}, true, false));
  Seconds(0.5f);
  ASSERT_NE(scene.FindPath("Bomb"), nullptr);
  EXPECT_FALSE(Dead("Waiting"));
  // Two riders through it at once: one blast, which takes the waiting figures too.
  Load(Figure("A", {-2, -0.12f}, true, true, {20, -0.12f}) + "," +
       Figure("B", {-2.1f, -0.12f}, true, true, {20, -0.12f}));
  int blasts = 0;
  for (int i = 0; i < 60; ++i) {
    const bool before = scene.FindPath("Bomb") != nullptr;
    Frames(1);
    if (before && !scene.FindPath("Bomb")) ++blasts;
  }
  EXPECT_EQ(blasts, 1);
  EXPECT_TRUE(Dead("Waiting"));
  EXPECT_TRUE(Dead("Near"));
}

std::string CrateAt(const std::string& name, Vec2 at) {
  return R"({"name": ")" + name + R"(", "template": "templates/tnt.json", "position": [)" +
         std::to_string(at.x) + "," + std::to_string(at.y) + "]}";
}

std::string BoxAt(const std::string& name, Vec2 at) {
  return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + "," +
         std::to_string(at.y) + R"(], "components": [
     {"type": "Rigidbody2D", "gravityScale": 0},
     {"type": "BoxCollider2D", "size": [0.6, 0.6]}]})";
}

// A ball dropped into the first crate's trigger lights its fuse.
std::string Lighter(Vec2 at) {
  return R"({"name": "Lighter", "position": [)" + std::to_string(at.x) + "," +
         std::to_string(at.y) + R"(], "components": [
     {"type": "Rigidbody2D", "gravityScale": 0},
     {"type": "CircleCollider2D", "radius": 0.1}]})";
}

// A bomb that is a platform's load and a button's door: after the blast the platform keeps
// moving and a box lands on the button, and neither reaches the bomb that is gone.
TEST_F(ExplosivesTest, LinksToABlownBombReadAsNoObject) {
  Physics2D::SetGravity({0, -9.81f});
  Load(BombAt({0, 0}, 1) + "," + Figure("Rider", {-2, 0}, true, true, {20, 0}) + R"(,
    {"name": "Platform", "position": [0, -0.5], "components": [
       {"type": "Rigidbody2D", "bodyType": 1}, {"type": "BoxCollider2D", "size": [1, 0.2]},
       {"type": "MoveablePlatform", "speed": 0.2, "pathType": 0, "wayPointHolder": "Points",
        "carriedObject": "Bomb"}]},
    {"name": "Points", "children": [{"name": "P1", "position": [0, -2.5]}]},
    {"name": "Button", "position": [5, 0], "components": [
       {"type": "BoxCollider2D", "size": [1, 0.2], "isTrigger": true},
       {"type": "DoorButton", "door": "Bomb"}]})");
  Seconds(1.0f);
  ASSERT_EQ(scene.FindPath("Bomb"), nullptr) << "the bomb never went off";
  EXPECT_EQ(Get<MoveablePlatform>("Platform").carriedObject, nullptr);
  EXPECT_EQ(Get<DoorButton>("Button").door, nullptr);
  Load(BoxAt("Box", {5, 1}));
  Get<Rigidbody2D>("Box").gravityScale = 1;
  Seconds(1.0f);
  EXPECT_TRUE(Get<DoorButton>("Button").isPress);
}

class TntTest : public ExplosivesTest {
 public:
  // The frame (from the first) at which each crate blew; -1 for never.
  std::vector<int> BlowFrames(const std::vector<std::string>& crates, int frames) {
    std::vector<int> at(crates.size(), -1);
    for (int f = 0; f < frames; ++f) {
      Frames(1);
      for (size_t i = 0; i < crates.size(); ++i)
        if (at[i] < 0 && Get<TNT>(crates[i]).Blown()) at[i] = f;
    }
    return at;
  }
};

TEST_F(TntTest, ARowOfCratesGoesOffATenthOfASecondApartAndOnlyTouchingOnesChain) {
  Physics2D::SetGravity({0, 0});
  // A, B, C touch in a row; D stands a gap away from C.
  Load(CrateAt("A", {0, 0}) + "," + CrateAt("B", {1, 0}) + "," + CrateAt("C", {2, 0}) + "," +
       CrateAt("D", {3.6f, 0}) + "," + Lighter({-0.1f, 1.2f}));
  Frames(1);
  Get<Rigidbody2D>("Lighter").SetVelocity({0, -3});
  const std::vector<int> at = BlowFrames({"A", "B", "C", "D"}, 180);
  ASSERT_GE(at[0], 0) << "the lit crate never blew";
  EXPECT_TRUE(Get<TNT>("A").isExploded);
  EXPECT_FALSE(Get<TNT>("B").isExploded) << "a crate set off by a neighbour runs no fuse";
  // 0.1 s is six frames at 60 a second.
  EXPECT_EQ(at[1] - at[0], 6);
  EXPECT_EQ(at[2] - at[1], 6);
  EXPECT_EQ(at[3], -1);
  EXPECT_FALSE(Obj("A/Crate").ActiveSelf());
  EXPECT_FALSE(Get<BoxCollider2D>("A").Enabled());
}

TEST_F(TntTest, ALitCrateBlowsOnceAfterItsFuse) {
  Physics2D::SetGravity({0, 0});
  Load(CrateAt("A", {0, 0}) + "," + BoxAt("Other", {5, 5}));
  Frames(1);
  TNT& tnt = Get<TNT>("A");
  Collider2D* other = &Get<BoxCollider2D>("Other");
  tnt.OnTriggerEnter2D(other);
  EXPECT_TRUE(Obj("A/Fuse").ActiveSelf()) << "a lit fuse burns where the player sees it";
  Seconds(0.5f);
  tnt.OnTriggerEnter2D(other);
  EXPECT_FALSE(tnt.Blown()) << "blew before its fuse burnt down";
  const std::vector<int> at = BlowFrames({"A"}, 60);
  ASSERT_GE(at[0], 0);
  const size_t debris = Get<ParticleSystem>("A").ParticleCount();
  // A second light after the blast starts nothing new.
  tnt.OnTriggerEnter2D(other);
  Frames(1);
  EXPECT_LE(Get<ParticleSystem>("A").ParticleCount(), debris);
}

TEST_F(TntTest, TheDebrisPushesNearbyBodiesAwayAndLeavesFarOnesAlone) {
  Physics2D::SetGravity({0, 0});
  Load(CrateAt("A", {0, 0}) + "," + BoxAt("Right", {1.2f, 0}) + "," + BoxAt("Above", {0, 1.1f}) +
       "," + BoxAt("Far", {8, 0}));
  Frames(1);
  Get<TNT>("A").Blow();
  Seconds(0.3f);
  EXPECT_GT(Vel("Right").x, 0.5f);
  EXPECT_GT(Vel("Above").y, 0.5f);
  EXPECT_EQ(Vel("Far").Length(), 0.0f);
}

}  // namespace
}  // namespace tellomi::test
