#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "flow/controller.h"
#include "level/game_services.h"
#include "level/data_loader_host.h"
#include "level/game_controller.h"
#include "level/level_generator.h"
#include "level/level_rules.h"
#include "platform/audio/audio_system.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/core/wall_clock.h"
#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "presentation/sound_manager.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/chapter_notices.h"
#include "screens/dialogs.h"
#include "screens/home_controller.h"
#include "screens/menu_controller.h"
#include "services/connectivity.h"

namespace tellomi {

// The main scene as the game loads it, on a fresh install with a fixed clock and no sound.
class MenusTest : public ::testing::Test {
 public:
  static constexpr double kFrame = 1.0 / 60;

  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    ResetGameServices();
    GameRandom().Seed(1);
    WallClock::Set(std::chrono::system_clock::from_time_t(1'800'000'000));
    SoundManager::DeviceOptions().silent = true;
    Connectivity::SetConnected(false);
    UseProjectLayers();
  }

  // The layer names the app reads from the project file at start-up.
  static void UseProjectLayers() {
    std::string text;
    ASSERT_TRUE(ReadTextFile(AssetPath("project.json"), text));
    SetLayerNames(nlohmann::json::parse(text)["layers"].get<std::vector<std::string>>());
  }

  void TearDown() override {
    scene_.reset();
    Connectivity::Reset();
    ResetGameServices();
    WallClock::Reset();
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  // Loads the main scene and runs its first frame. The scene's few maps are copied so that
  // every Normal level up to `normalMaps` and every challenge level has one.
  void Load(int normalMaps = 30) {
    scene_ = std::make_unique<Scene>();
    scene_->AddSystem(std::make_unique<InputSystem>());
    LoadScene(*scene_, "scenes/main.json");
    Pad("/Levels/Normal", normalMaps);
    Pad("/Levels/Challenge", LevelRules::GetTotalLevel(GameMode::Challenge));
    Pad("/Levels/Time", LevelRules::GetTotalLevel(GameMode::Time));
    Pad("/Levels/Limit", LevelRules::GetTotalLevel(GameMode::Limit));
    Frames(1);
  }
  void Pad(const char* holderPath, int count) {
    GameObject* holder = scene_->FindPath(holderPath);
    // Places held for later chapters' maps become maps too.
    for (size_t i = 0; i < holder->ChildCount() && i < static_cast<size_t>(count); ++i) {
      GameObject* gap = holder->Child(i);
      if (!gap->GetComponent<LevelGap>()) continue;
      GameObject* map = CloneObject(holder->Child(0), holder, gap->Name());
      map->SetSiblingIndex(static_cast<int>(i));
      gap->SetParent(nullptr);
      scene_->Destroy(gap);
    }
    for (int n = static_cast<int>(holder->ChildCount()) + 1; n <= count; ++n)
      CloneObject(holder->Child(0), holder, std::to_string(n));
    // A build that ships fewer maps than the scene holds.
    for (auto n = static_cast<size_t>(count); n < holder->ChildCount(); ++n)
      scene_->Destroy(holder->Child(n));
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_->RunFrame(kFrame);
  }

  Scene& S() { return *scene_; }
  Controller& App() { return *Controller::Instance(); }
  HomeController& HomeScreen() { return *App().homeController; }
  MenuController& Menu() { return *App().menuController; }
  LevelButtonManager& Grid() { return *App().menuLevelController; }
  GameController& Game() { return *App().gameController; }
  MessageController& Dialog() { return *App().restoreSuccess; }
  bool Shown(const Component* c) const { return c && c->Object().ActiveInHierarchy(); }
  static bool Shown(const GameObject* o) { return o && o->ActiveInHierarchy(); }

  // Store set-up, written before or after loading.
  static void SetCurrentLevel(int level, GameMode mode = GameMode::Normal) {
    WriteInt(KeyOf(PrefId::CurrentLevel, mode), level);
  }
  static void SetStars(int level, int stars) {
    WriteInt(KeyOf(PrefId::StarLevel, level, GameMode::Normal), stars);
  }
  static void SetChapter(int chapter, int state) {
    WriteInt(KeyOf(PrefId::Chapter, chapter), state);
  }

  // The chapter menu from the home screen's chapter button.
  void OpenChapterMenu() {
    App().OnClickChapterBtn();
    Frames(1);
  }
  // The grid of `chapter`, opened by clicking its card.
  void OpenGrid(int chapter) {
    OpenChapterMenu();
    ChapterButton* card = Menu().CardOf(chapter);
    ASSERT_NE(card, nullptr);
    card->Select();
    Frames(1);
  }
  LevelButton& ButtonOf(int level) {
    return *Grid().Button(static_cast<size_t>((level - 1) % LevelRules::kLevelsPerChapter));
  }
  int ButtonClicks() { return SoundManager::Instance()->Audio().PlayCount("button"); }

  std::unique_ptr<Scene> scene_;
};

}  // namespace tellomi
