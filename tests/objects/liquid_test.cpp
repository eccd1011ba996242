// Drops poured by physics and dropped out of the world, and the pipe's stream pushing bodies.
#include <string>

#include "objects/liquid.h"
#include "objects_fixture.h"
#include "platform/animation/particles.h"
#include "platform/graphics/liquid_pass.h"

namespace tellomi::test {
namespace {

TEST_F(ObjectsTest, PouredDropsFallApartAndOneBelowTheWorldStaysHidden) {
  Load(R"({"name": "Pour", "template": "templates/liquid.json", "position": [0, 2]},
          {"name": "Cup", "position": [0, -1], "components": [
            {"type": "BoxCollider2D", "size": [3, 0.2]},
            {"type": "BoxCollider2D", "size": [0.2, 2], "offset": [-1.5, 1]},
            {"type": "BoxCollider2D", "size": [0.2, 2], "offset": [1.5, 1]}]})");
  Frames(1);
  const auto& drops = Get<LiquidGenarate>("Pour").Drops();
  ASSERT_EQ(60u, drops.size());
  for (GameObject* d : drops) {
    EXPECT_EQ(&Obj("Pour"), d->Parent());
    EXPECT_TRUE(d->ActiveInHierarchy());
    EXPECT_NE(nullptr, d->GetComponent<WaterControl>());
  }
  Seconds(2);
  // They came to rest on the cup, side by side rather than in one spot.
  float minX = 1e9f, maxX = -1e9f;
  for (GameObject* d : drops) {
    const Vec2 p = d->GetTransform().Position2D();
    EXPECT_GT(p.y, -1.0f) << d->Name() << " fell through";
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
  }
  EXPECT_GT(maxX - minX, 1.0f);

  GameObject* lost = drops[0];
  lost->GetComponent<Rigidbody2D>()->SetPosition({0, -10.5f});
  Frames(1);
  EXPECT_FALSE(lost->ActiveSelf());
  lost->GetTransform().SetPosition2D({0, 3});
  Frames(5);
  EXPECT_FALSE(lost->ActiveSelf()) << "a fallen drop never comes back";
  EXPECT_TRUE(drops[1]->ActiveSelf());
}

TEST_F(ObjectsTest, NoTemplateOrNoDropsPoursNothing) {
  Load(R"({"name": "A", "components": [{"type": "LiquidGenarate"}]},
          {"name": "B", "components": [{"type": "LiquidGenarate", "_numLiquid": 0,
             "_prefab": "B/Drop"}], "children": [{"name": "Drop", "active": false}]})");
  Frames(2);
  EXPECT_TRUE(Get<LiquidGenarate>("A").Drops().empty());
  EXPECT_TRUE(Get<LiquidGenarate>("B").Drops().empty());
  EXPECT_EQ(1u, Obj("B").ChildCount());
}

TEST_F(ObjectsTest, TheManagerSetsTheBlendedLiquidsColour) {
  Load(R"({"name": "M", "template": "templates/liquid_manager.json"})");
  Frames(1);
  Get<LiquidManager>("M").SetMaterialColor(Color{0.9f, 0.2f, 0.1f, 1});
  EXPECT_EQ((Color{0.9f, 0.2f, 0.1f, 1}), Get<LiquidPass>("M").color);
}

// A pipe blowing right at y = 0, and a crate in or out of its stream.
std::string PipeAndCrate(Vec2 crate, bool trigger = false) {
  return R"({"name": "Pipe", "template": "templates/pipe.json", "position": [-2, 0]},
          {"name": "Crate", "position": [)" +
         std::to_string(crate.x) + ", " + std::to_string(crate.y) +
         R"(], "components": [{"type": "Rigidbody2D", "gravityScale": 0, "mass": 50},
            {"type": "BoxCollider2D", "size": [0.6, 0.6], "isTrigger": )" +
         (trigger ? "true" : "false") + "}]}";
}

TEST_F(ObjectsTest, ThePipesStreamPushesTheBodiesItsParticlesAreIn) {
  struct Case {
    const char* what;
    float power;
    Vec2 crate;
    bool trigger;
    bool pushed;
  };
  const Case cases[] = {{"in the stream", 5, {0, 0}, false, true},
                        {"above the stream", 5, {0, 2}, false, false},
                        {"behind the pipe", 5, {-4, 0}, false, false},
                        {"a trigger in the stream", 5, {0, 0}, true, false},
                        {"no power", 0, {0, 0}, false, false}};
  float pushedAtFive = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GameObject*> tops = scene.RootObjects();
    for (GameObject* top : tops) scene.Destroy(top);
    Frames(1);
    Load(PipeAndCrate(c.crate, c.trigger));
    Get<Pipe>("Pipe").power = c.power;
    Seconds(1);
    const auto& pipe = Get<Pipe>("Pipe");
    EXPECT_FLOAT_EQ(2 * c.power, pipe.colliderForce);
    EXPECT_EQ((Vec3{0, 0, 2 * c.power}), pipe.rotateSpeed);
    const Vec2 v = Vel("Crate");
    if (c.pushed) {
      EXPECT_GT(v.x, 0.2f) << "blown along the stream";
      EXPECT_LT(std::abs(v.y), 0.5f * v.x);
      pushedAtFive = v.x;
    } else {
      EXPECT_NEAR(0, v.x, 1e-4f);
    }
  }
  // Twice the power, about twice the push (the heavy crate stays in the stream).
  const std::vector<GameObject*> tops = scene.RootObjects();
  for (GameObject* top : tops) scene.Destroy(top);
  Frames(1);
  Load(PipeAndCrate({0, 0}));
  Get<Pipe>("Pipe").power = 10;
  Seconds(1);
  EXPECT_GT(Vel("Crate").x, 1.5f * pushedAtFive);
}

}  // namespace
}  // namespace tellomi::test
