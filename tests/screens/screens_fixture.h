#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "flow/controller.h"
#include "level/game_services.h"
#include "level/game_controller.h"
#include "level/level_generator.h"
#include "level/level_map.h"
#include "platform/animation/animation_clip.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/wall_clock.h"
#include "platform/input/input.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "presentation/sound_manager.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/dialogs.h"
#include "screens/home_controller.h"
#include "services/master_control.h"

namespace tellomi {

// The project's layer names, as the app reads them at start-up; level files name them.
inline void LoadProjectLayers() {
  std::ifstream in(AssetPath("project.json"));
  const nlohmann::json doc = nlohmann::json::parse(in);
  SetLayerNames(doc.at("layers").get<std::vector<std::string>>());
}

// A fresh install, a fixed wall clock and silent audio for every case.
class ScreensTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    ResetGameServices();
    GameRandom().Seed(1);
    WallClock::Set(std::chrono::system_clock::from_time_t(1'800'000'000));
    SoundManager::DeviceOptions().silent = true;
    LoadProjectLayers();
    // Past the first level's skin trial, whose message would hold the back key; its own cases
    // clear this.
    WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
  }

  void TearDown() override {
    scene_.reset();
    ResetGameServices();
    WallClock::Reset();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  Scene& S() {
    if (!scene_) {
      scene_ = std::make_unique<Scene>();
      scene_->AddSystem(std::make_unique<InputSystem>());
    }
    return *scene_;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) S().RunFrame(kFrame);
  }
  void Run(double seconds) { Frames(static_cast<int>(std::ceil(seconds / kFrame - 1e-9))); }
  void LoadJson(const std::string& text) {
    std::istringstream in(text);
    LoadSceneFromStream(S(), in, "test.json");
  }
  // A press and, a frame later, its release, delivered to the object.
  void Tap(GameObject* o) {
    InputSystem::Of(S())->QueuePressOn(o, {0, 0});
    Frames(1);
    InputSystem::Of(S())->QueuePointerUp({0, 0});
    Frames(1);
  }
  static bool Shown(const Component* c) { return c && c->Object().ActiveInHierarchy(); }
  static bool Shown(const GameObject* o) { return o && o->ActiveInHierarchy(); }

 protected:
  std::unique_ptr<Scene> scene_;
};

// The main scene as the game loads it, started on the home screen.
class MainSceneTest : public ScreensTest {
 public:
  void Load() {
    // Physics too: the flying coins reach the counter through its trigger.
    S().AddDefaultSystems();
    LoadScene(S(), "scenes/main.json");
    // Every level number the cases play has a map.
    for (const char* holder :
         {"/Levels/Normal", "/Levels/Challenge", "/Levels/Time", "/Levels/Limit"})
      if (GameObject* maps = S().FindPath(holder))
        for (int n = static_cast<int>(maps->ChildCount()) + 1; n <= 13; ++n)
          CloneObject(maps->Child(0), maps, std::to_string(n));
    Frames(1);
  }
  Controller& App() { return *Controller::Instance(); }
  GameController& Level() { return *App().gameController; }
  MasterControl& Ads() { return *MasterControl::Instance(); }

  // A Normal level from the home screen's play operation, past its start freeze.
  void Play(int level) {
    WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), level - 1);
    App().homeController->OnClickPlayNowBtn();
    Run(0.3);
  }
  // The level in play reports `stars`; the end sequence runs for `wait` seconds.
  void Finish(int stars, double wait = 1.0) {
    Level().levelMap->totalEarnedStar = stars;
    Level().levelMap->Finish();
    Run(wait);
  }
};

}  // namespace tellomi
