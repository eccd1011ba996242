#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "flow/game_loader.h"
#include "platform/content/content_error.h"
#include "platform/core/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace tellomi {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60;

// A loading screen over an assets folder of its own: a tiny next scene and a language table.
class GameLoaderTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    savedRoot_ = AssetsRoot();
    root_ = fs::temp_directory_path() /
            ("tellomi_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "lang");
    fs::create_directories(root_ / "scenes");
    Write("lang/EN_Language_Data.json", R"({"items": [{"key": "loading", "value": "CHARGING"}]})");
    Write("scenes/next.json",
          R"({"format": "tellomi-scene", "version": 1, "objects": [{"name": "Next"}]})");
    SetAssetsRoot(root_.string());
  }
  void TearDown() override {
    scene_.reset();
    SetAssetsRoot(savedRoot_);
    SetActiveStore(nullptr);
    fs::remove_all(root_);
  }

  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(root_ / rel) << text;
  }

  // The loader and its label; the bar stands apart so that it can be read after the swap.
  GameLoader* MakeLoader(const std::string& next) {
    GameObject* root = scene_->CreateObject("LoadingCanvas");
    GameObject* label = scene_->CreateObject("Label", root);
    GameObject* bar = scene_->CreateObject("Fill");
    auto* loader = root->AddComponent<GameLoader>();
    loader->text = label->AddComponent<ui::Text>();
    loader->fillImg = bar->AddComponent<ui::Image>();
    loader->fillImg->fillAmount = 0;
    loader->nextScene = next;
    return loader;
  }

  GameObject* Top(const std::string& name) {
    for (GameObject* o : scene_->RootObjects())
      if (o->Name() == name && !o->IsDestroyed()) return o;
    return nullptr;
  }

  std::unique_ptr<Scene> scene_ = std::make_unique<Scene>();
  fs::path root_;
  std::string savedRoot_;
};

TEST_F(GameLoaderTest, FastSceneStillFillsTheBarBeforeItIsSwappedIn) {
  GameLoader* loader = MakeLoader("scenes/next.json");
  ui::Image* fill = loader->fillImg;
  std::vector<float> fills;
  int frames = 0;
  while (!Top("Next") && frames < 200) {
    scene_->RunFrame(kFrame);
    ++frames;
    fills.push_back(fill->fillAmount);
    // Activation is held back until the bar is full.
    EXPECT_EQ(Top("Next") != nullptr, fill->fillAmount >= 1.0f) << "frame " << frames;
  }
  ASSERT_NE(Top("Next"), nullptr) << "the next scene never came in";
  EXPECT_EQ(Top("LoadingCanvas"), nullptr) << "the loading screen stays after the swap";
  // Nothing starts before the wait; then the bar never falls, never passes 1, and is full at
  // the swap, after at least seven steps of 0.15 once the load was ready.
  EXPECT_GE(frames, static_cast<int>(GameLoader::kStartWait / kFrame));
  int bigSteps = 0;
  for (size_t i = 1; i < fills.size(); ++i) {
    EXPECT_GE(fills[i], fills[i - 1]);
    EXPECT_LE(fills[i], 1.0f);
    if (fills[i] - fills[i - 1] > 0.1f) ++bigSteps;
  }
  ASSERT_FALSE(fills.empty());
  EXPECT_FLOAT_EQ(fills.back(), 1.0f);
  EXPECT_GE(bigSteps, 6);  // the last one may be cut short by the cap at 1
  EXPECT_GE(fills.size(), 7u + static_cast<size_t>(GameLoader::kStartWait / kFrame));
}

TEST_F(GameLoaderTest, LabelCyclesThroughTheLanguageTableUntilDisabled) {
  GameLoader* loader = MakeLoader("scenes/next.json");
  std::vector<std::string> seen;
  for (int i = 0; i < 90; ++i) {  // 1.5 s, well past the swap: the label stops with its screen
    scene_->RunFrame(kFrame);
    if (!Top("LoadingCanvas")) break;
    const std::string& now = loader->text->text;
    if (seen.empty() || seen.back() != now) seen.push_back(now);
  }
  const std::vector<std::string> cycle = {"CHARGING",  "CHARGING.", "CHARGING..", "CHARGING...",
                                          "CHARGING..", "CHARGING.", "CHARGING"};
  ASSERT_GE(seen.size(), 3u);
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cycle[i % 6]) << "change " << i;
}

TEST_F(GameLoaderTest, DisabledLoaderFreezesItsLabel) {
  GameLoader* loader = MakeLoader("scenes/next.json");
  scene_->RunFrame(kFrame);
  scene_->RunFrame(kFrame);
  loader->SetEnabled(false);
  const std::string frozen = loader->text->text;
  // 0.25 s: past a label change, short of the swap that would take the loader away.
  for (int i = 0; i < 15; ++i) scene_->RunFrame(kFrame);
  EXPECT_EQ(loader->text->text, frozen);
}

TEST_F(GameLoaderTest, BrokenNextSceneIsAnErrorAndLeavesNothingBuilt) {
  const struct {
    const char* file;
    const char* text;  // null: the file does not exist
  } cases[] = {
      {"scenes/none.json", nullptr},
      {"scenes/bad.json", "{\"format\": \"tellomi-scene\", \"version\": 1, \"objects\": ["},
      {"scenes/type.json",
       R"({"format": "tellomi-scene", "version": 1, "objects": [{"name": "A", "components": [{"type": "NoSuchType"}]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    scene_ = std::make_unique<Scene>();
    if (c.text) Write(c.file, c.text);
    MakeLoader(c.file);
    bool threw = false;
    for (int i = 0; i < 60 && !threw; ++i) {
      try {
        scene_->RunFrame(kFrame);
      } catch (const ContentError&) {
        threw = true;
      }
    }
    EXPECT_TRUE(threw);
    EXPECT_EQ(Top("A"), nullptr);
    EXPECT_TRUE(scene_->StagingRoot()->ChildCount() == 0 ||
                scene_->StagingRoot()->Child(0)->IsDestroyed());
  }
}

}  // namespace
}  // namespace tellomi
