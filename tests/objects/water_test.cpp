// Water that splashes only when entered hard enough, and the waterfall's running texture.
#include <string>
#include <vector>

#include "objects/water.h"
#include "objects_fixture.h"
#include "platform/animation/particles.h"
#include "platform/graphics/renderers.h"
#include "presentation/effects.h"

namespace tellomi::test {
namespace {

// The shipped water, its surface at y = -1, and the splash effect parked far away.
constexpr const char* kPool = R"(
  {"name": "Effects", "position": [50, 50, 3],
   "components": [{"type": "EffectController", "waterSplash": "Effects/Splash"}],
   "children": [{"name": "Splash", "components": [
     {"type": "ParticleSystem", "preset": "effects/water_splash.json", "playOnAwake": false}]}]},
  {"name": "Water", "template": "templates/water_zone.json", "position": [0, -3],
   "scale": [20, 4]})";

// The text starts with a comma so that it can follow the pool's list. The collider sits on a child
// while the body is on the parent, so the object that enters the water has no body of its own.
// Without gravity the ball arrives at the speed the test gave it.
std::string BallFalling(float mass) {
  return R"(,{"name": "Ball", "position": [1.5, 0], "children": [{"name": "Skin",
       "components": [{"type": "CircleCollider2D", "radius": 0.2}]}],
     "components": [{"type": "Rigidbody2D", "gravityScale": 0, "mass": )" +
         std::to_string(mass) + R"(}]})";
}

// The ball's lower edge starts at -0.2 and meets the surface at -1 after 0.8 units, which takes
// 0.8 s at the slowest speed of 1, well within the 2.5 s run.
TEST_F(ObjectsTest, WaterSplashesOnceAtTheSurfaceOnlyWhenEnteredAboveTheEnergyThreshold) {
  struct Case {
    float speed, mass;
    bool splashes;
  };
  // Energy ½ m v²: 0.5, 1 (not above the threshold), 2, 2.25.
  const Case cases[] = {{1, 1, false}, {1, 2, false}, {2, 1, true}, {1.5f, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "speed " << c.speed << " mass " << c.mass);
    // The root list is copied because destroying objects may change it during the loop. The frame
    // run afterwards lets the old map go before objects with the same names are loaded.
    const std::vector<GameObject*> tops = scene.RootObjects();
    for (GameObject* top : tops) scene.Destroy(top);
    Frames(1);
    Load(std::string(kPool) + BallFalling(c.mass));
    Frames(1);
    Get<Rigidbody2D>("Ball").SetVelocity({0, -c.speed});
    auto& splash = Get<ParticleSystem>("Effects/Splash");
    int plays = 0;
    bool wasEmitting = false;
    for (int i = 0; i < 150; ++i) {
      Frames(1);
      // A play is a change from not emitting to emitting, so one splash lasting many frames counts
      // once and a restart after a pause would count again.
      if (splash.IsEmitting() && !wasEmitting) ++plays;
      wasEmitting = splash.IsEmitting();
      if (plays) {
        EXPECT_NEAR(1.5f, splash.GetTransform().Position().x, 0.05f) << "at the body's x";
        EXPECT_NEAR(-1.0f, splash.GetTransform().Position().y, 1e-4f) << "at the surface's y";
        EXPECT_EQ(3, splash.GetTransform().Position().z);
      }
    }
    // Without this, the cases that expect no splash would also pass if the ball never reached the
    // water.
    EXPECT_LT(Pos("Ball").y, -1.5f) << "the ball is in the water";
    EXPECT_EQ(c.splashes ? 1 : 0, plays);
  }
}

// The knob is two levels below the body. Mass 4 and velocity (3, -4), a squared speed of 25, give
// ½ · 4 · 25 = 50. An object with no body above it gives 0.
TEST_F(ObjectsTest, EnergyIsTakenFromTheNearestBodyUpTheHierarchy) {
  Physics2D::SetGravity({0, 0});
  Load(R"({"name": "Crate", "components": [{"type": "Rigidbody2D", "mass": 4}],
           "children": [{"name": "Lid", "children": [{"name": "Knob"}]}]},
          {"name": "Loose"})");
  Frames(1);
  Get<Rigidbody2D>("Crate").SetVelocity({3, -4});
  EXPECT_FLOAT_EQ(50, WaterZone::GetForce(Obj("Crate/Lid/Knob")));
  EXPECT_FLOAT_EQ(0, WaterZone::GetForce(Obj("Loose")));
}

TEST_F(ObjectsTest, AWaterfallsTextureRunsAtItsSpeedInGameTime) {
  Load(R"({"name": "Fall", "components": [{"type": "Waterfall"}], "children": [
            {"name": "Rim"},
            {"name": "Sheet", "components": [{"type": "LineRenderer", "textureMode": 1,
               "points": [[0, 3, 0], [0, -3, 0]]}]}]})");
  Frames(1);
  Seconds(10);
  auto& fall = Get<Waterfall>("Fall");
  // Ten seconds bring 3.4, or 0.34 a second. The extra first frame adds under 0.006, inside the
  // tolerance.
  EXPECT_NEAR(3.4f, fall.scrollVector.y, 0.02f);
  // The scroll is counted in y but handed to the line's texture offset as x.
  EXPECT_FLOAT_EQ(fall.scrollVector.y, Get<LineRenderer>("Fall/Sheet").textureOffset.x);
  // Frames still run at time scale 0. If the scroll followed real time, this second would take it
  // to about 3.74.
  scene.GetClock().SetTimeScale(0);
  Seconds(1);
  EXPECT_NEAR(3.4f, fall.scrollVector.y, 0.02f) << "a paused game stops the water";
}

}  // namespace
}  // namespace tellomi::test
