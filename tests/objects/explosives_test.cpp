#include <string>

#include "figures/human.h"
#include "objects/explosives.h"
#include "objects_fixture.h"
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

}  // namespace
}  // namespace tellomi::test
