#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "flow/controller.h"
#include "level/game_services.h"
#include "level/data_loader_host.h"
#include "level/game_controller.h"
#include "level/level_generator.h"
#include "level/level_map.h"
#include "level/stage_hooks.h"
#include "platform/audio/audio_player.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/wall_clock.h"
#include "platform/input/input.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "presentation/sound_manager.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/dialogs.h"
#include "screens/game_over_panels.h"
#include "screens/game_ui.h"
#include "screens/home_controller.h"
#include "screens/menu_controller.h"
#include "screens/setting_panel.h"
#include "screens/shop_panel.h"
#include "screens/win_game_panel.h"

namespace tellomi {

// A stage whose crowd the test steers: who is moving and how many house figures are done.
class FakeStage : public StageHooks {
 public:
  void ClearStage() override { ++clears; }
  void SetUpStage(GameObject*, GameObject*, int man, bool, bool, bool, bool,
                  bool premium) override {
    ++setUps;
    totalMan = man;
    lastPremium = premium;
  }
  void ShowStage() override { shown = true; }
  void HideStage() override { shown = false; }
  int HouseCount() const override { return 4; }
  bool AnyHumanMoving() const override { return moving; }
  int HouseFiguresDone() const override { return houseDone; }
  void MoveCrowd() override { ++moves; }
  int CrowdUndone() const override { return undone; }
  bool CrowdSentAll() const override { return sentAll; }
  // The sliding figures die; the fake hands out stand-ins the map only passes back.
  std::vector<Human*> KillAllMovingHuman() override {
    std::vector<Human*> killed(static_cast<size_t>(slidingFigures), nullptr);
    slidingFigures = 0;
    moving = false;
    return killed;
  }
  void ReviveHumen(const std::vector<Human*>& humen) override {
    revived += static_cast<int>(humen.size());
  }
  void SetRopeLimit(bool isLimit, float maxLength) override {
    ropeLimited = isLimit;
    ropeCap = maxLength;
  }
  void SetRopeActive(bool active) override { ropeActive = active; }
  void RecreateRope() override { ++ropes; }
  void MergeCrowd() override { ++merges; }
  void GetAllHumanReady() override { ++readies; }
  void PlayVehicle(std::string_view animation) override { vehicle.emplace_back(animation); }

  bool moving = false;
  int undone = 1;
  bool sentAll = true;
  int slidingFigures = 0;
  int revived = 0;
  bool ropeLimited = false;
  float ropeCap = 0;
  bool ropeActive = false;
  int ropes = 0;
  int merges = 0;
  int readies = 0;
  std::vector<std::string> vehicle;
  int houseDone = 0;
  int clears = 0;
  int setUps = 0;
  int moves = 0;
  int totalMan = 0;
  bool shown = false;
  bool lastPremium = false;
};

// A fresh install, a fixed wall clock, silent audio and the main scene loaded as the game
// loads it.
class FlowTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    ResetGameServices();
    GameRandom().Seed(1);
    WallClock::Set(std::chrono::system_clock::from_time_t(1'800'000'000));
    SoundManager::DeviceOptions().silent = true;
    SetStageHooks(&stage_);
    // Past the first level's skin trial, whose message would hold the back key.
    WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
    SetLogObserver([this](LogLevel level, std::string_view text) {
      if (level >= LogLevel::Warn) problems_.emplace_back(text);
    });
  }

  void TearDown() override {
    scene_.reset();
    SetLogObserver({});
    SetStageHooks(nullptr);
    ResetGameServices();
    WallClock::Reset();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  // Loads the main scene and runs its first frame. The scene's maps are copied or dropped so
  // that exactly Normal levels 1..`normalMaps` and every challenge level have one. The scene's
  // own stage registers itself as it loads; unless `sceneStage`, the case steers the fake one.
  void Load(int normalMaps = 13, bool sceneStage = false) {
    scene_ = std::make_unique<Scene>();
    scene_->AddSystem(std::make_unique<InputSystem>());
    LoadScene(*scene_, "scenes/main.json");
    if (!sceneStage) SetStageHooks(&stage_);
    Fit("/Levels/Normal", normalMaps);
    Fit("/Levels/Challenge", LevelRules::GetTotalLevel(GameMode::Challenge));
    Fit("/Levels/Time", LevelRules::GetTotalLevel(GameMode::Time));
    Fit("/Levels/Limit", LevelRules::GetTotalLevel(GameMode::Limit));
    Frames(1);
  }
  void Fit(const char* holderPath, int count) {
    GameObject* holder = scene_->FindPath(holderPath);
    for (int n = static_cast<int>(holder->ChildCount()) + 1; n <= count; ++n)
      CloneObject(holder->Child(0), holder, std::to_string(n));
    for (auto n = static_cast<size_t>(count); n < holder->ChildCount(); ++n)
      scene_->Destroy(holder->Child(n));
  }
  // Enough Normal levels stored to pass every challenge mode's threshold, as a player who may
  // enter them would have.
  void ReachChallenges() {
    int most = 0;
    for (PrefId key : {PrefId::HardestLevelUnlock, PrefId::TimeLevelUnlock,
                       PrefId::LimitLevelUnlock})
      most = std::max(most, ReadInt(KeyOf(key)));
    WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), most);
  }
  // A challenge mode's next level from the home screen's challenge entry.
  void PlayChallenge(GameMode mode) {
    ReachChallenges();
    App().homeController->PlayChallenge(mode);
    Frames(1);
  }

  Scene& S() { return *scene_; }
  Controller& App() { return *Controller::Instance(); }
  GameController& Level() { return *App().gameController; }
  LevelMap& Map() { return *Level().levelMap; }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_->RunFrame(kFrame);
  }
  void Run(double seconds) { Frames(static_cast<int>(std::ceil(seconds / kFrame - 1e-9))); }
  void Back() {
    InputSystem::Of(*scene_)->QueueKey(Key::Escape);
    Frames(1);
  }

  // A Normal level from the home screen's play button.
  void PlayFromHome(int level) {
    WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), level - 1);
    App().homeController->OnClickPlayNowBtn();
    Frames(1);
  }
  // Finishes the level in play with `stars` and lets the end sequence run.
  void Finish(int stars, double wait = 2.0) {
    Map().totalEarnedStar = stars;
    Map().Finish();
    Run(wait);
  }
  bool Shown(const Component* c) const { return c && c->Object().ActiveInHierarchy(); }

  FakeStage stage_;
  // Warnings and errors logged during the case.
  std::unique_ptr<Scene> scene_;
  std::vector<std::string> problems_;
};

}  // namespace tellomi
