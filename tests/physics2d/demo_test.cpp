/*
 * Plays the demo scene twice from one seed and requires equal state dumps, then checks that the
 * sensor counted something and that the pause took its second out of game time.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/content/scene_io.h"
#include "platform/core/random.h"
#include "platform/demo/demo_components.h"
#include "platform/driver/state_dump.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

struct DemoRun {
  nlohmann::json dump;
  int count = 0;
  int pauses = 0;
};

DemoRun RunDemo() {
  // Seeding comes before the scene is built, so random draws during loading or play start from the
  // same state in both runs.
  GameRandom().Seed(7);
  Scene scene;
  scene.AddDefaultSystems();
  LoadScene(scene, "scenes/demo.json");
  for (int i = 0; i < 600; ++i) scene.RunFrame(1.0 / 60);
  DemoRun run;
  run.dump = DumpState(scene);
  run.count = scene.FindObjectOfType<DemoSensorCounter>()->count;
  run.pauses = scene.FindObjectOfType<DemoTimeToggler>()->pauses;
  return run;
}

TEST(DemoSceneTest, SeededRunsRepeatExactlyAndBallsReachTheSensor) {
  DemoRun a = RunDemo();
  DemoRun b = RunDemo();
  EXPECT_TRUE(a.dump == b.dump) << nlohmann::json::diff(a.dump, b.dump).dump(1).substr(0, 2000);
  EXPECT_GT(a.count, 0);
  EXPECT_EQ(a.dump["demo"]["sensorCount"], a.count);
  // Ten real seconds: paused once at 5 s of game time, for one real second.
  EXPECT_EQ(a.pauses, 1);
  EXPECT_NEAR(a.dump["time"].get<double>(), 9, 0.05);
}

}  // namespace
}  // namespace tellomi
