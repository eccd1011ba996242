/*
 * Stands up a playable stage for each test: SetUp resets process-wide state, builds a scene with a
 * game controller, a counting map and the stage template, and keeps pointers to the pieces a test
 * drives. A test usually calls SetUpLevel, sends figures along a rope and advances time by hand
 * with Frames. Outcomes are read from the figures, from the map's two counters and from kills,
 * which is filled by listening to the log. TearDown puts the global state back so that one test
 * does not leak into the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "figures/human.h"
#include "figures/human_controller.h"
#include "level/game_controller.h"
#include "level/gameplay_controller.h"
#include "level/level_generator.h"
#include "level/level_map.h"
#include "level/stage_hooks.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "rope/rope_controller.h"
#include "presentation/vibration.h"

namespace tellomi::test {

// A map that only counts what the figures report.
class CountingMap : public LevelMap {
 public:
  int adds = 0;
  int removes = 0;
  void AddPeople() override { ++adds; }
  void RemovePeople() override { ++removes; }
};

// The shared stage as the game ships it (templates/gameplay_stage.json) with the level
// controller and a counting map, in a scene with physics.
class StageTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    // Singletons are cleared before any object exists, so the ones created below start from a
    // clean slate. The stage, crowd and rope instances are looked up after the template has
    // loaded.
    ResetAllSingleInstances();
    Vibration::ResetCount();
    GameRandom().Seed(11);
    LoadLayerNames();
    scene_ = std::make_unique<Scene>();
    scene_->AddDefaultSystems();
    level = S().CreateObject("Game")->AddComponent<GameController>();
    map = S().CreateObject("Map")->AddComponent<CountingMap>();
    level->levelMap = map;
    mapStart = S().CreateObject("StartPosition", &map->Object());
    mapEnd = S().CreateObject("EndPosition", &map->Object());
    mapStart->GetTransform().SetLocalPosition({-2, 3, 0});
    mapEnd->GetTransform().SetLocalPosition({2, -4, 0});
    LoadScene(S(), "templates/gameplay_stage.json");
    stage = GameplayController::Instance();
    crowd = HumanController::Instance();
    rope = RopeController::Instance();
    SetLogObserver([this](LogLevel, std::string_view text) {
      // The prefix is 8 characters long, so "KILLED: Way" is stored as "Way". Repeats are kept,
      // which lets tests count calls.
      if (text.starts_with("KILLED: ")) kills.emplace_back(text.substr(8));
    });
  }

  void TearDown() override {
    // The observer captures this fixture, so it is removed before the scene and the rest are taken
    // down.
    SetLogObserver({});
    scene_.reset();
    SetStageHooks(nullptr);
    Physics2D::ResetLayerCollisions();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  static void LoadLayerNames() {
    // A missing or malformed project.json makes the parse throw, which fails the test during
    // SetUp.
    std::ifstream in(AssetPath("project.json"));
    SetLayerNames(nlohmann::json::parse(in)["layers"].get<std::vector<std::string>>());
  }

  Scene& S() { return *scene_; }

  // A level with `count` house figures, the house opening right.
  void SetUpLevel(int count, bool startRight = true, bool endRight = true, bool challenge = false,
                  bool plane = false, bool premium = false) {
    stage->SetUp(mapStart, mapEnd, count, startRight, endRight, challenge, plane, premium);
    stage->Show();
    Frames(1);
  }

  // The rope as it lies when the player lets go in the rescue zone.
  void Connect(std::vector<Vec2> points) {
    rope->positions = std::move(points);
    stage->RopeConnected();
  }

  void Frames(int n, double dt = kFrame) {
    for (int i = 0; i < n; ++i) S().RunFrame(dt);
  }

  Human& Figure(size_t i) { return *crowd->humen.at(i); }

  // A figure standing along the way, as a level places it.
  Human& Standing(const std::string& name, Vec2 at) {
    GameObject* o = LoadScene(S(), "templates/human.json", &map->Object()).at(0);
    o->SetName(name);
    o->GetTransform().SetPosition({at, 0});
    return *o->GetComponent<Human>();
  }

  // Borrowed pointers to objects in scene_; do not use them after TearDown has dropped the scene.
  GameController* level = nullptr;
  CountingMap* map = nullptr;
  GameObject* mapStart = nullptr;
  GameObject* mapEnd = nullptr;
  GameplayController* stage = nullptr;
  HumanController* crowd = nullptr;
  RopeController* rope = nullptr;
  std::vector<std::string> kills;

 private:
  std::unique_ptr<Scene> scene_;
};

}  // namespace tellomi::test
