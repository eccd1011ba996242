/*
 * Checks that labels get their text from the language table of the stored language and fall back
 * to their defaults when a table or key is absent. The fixture points the assets root at a
 * temporary folder, so a case writes its tables first, then calls Start, whose single frame makes
 * the manager load, and only then adds labels. The last test leaves the fixture aside and reads
 * the shipped assets, to hold the screens and all the language tables together.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "platform/core/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/key_value_store.h"
#include "platform/ui/text.h"
#include "presentation/localisation.h"
#include "progress/pref_info.h"

namespace tellomi {
namespace {

namespace fs = std::filesystem;

// Language tables in a folder of their own; the assets root points there for the case.
class LocalisationTest : public ::testing::Test {
 public:
  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    savedRoot_ = AssetsRoot();
    // The test's name is part of the folder's name, so cases do not read each other's tables.
    root_ = fs::temp_directory_path() /
            ("tellomi_lang_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(root_ / "lang");
    SetAssetsRoot(root_.string());
  }
  void TearDown() override {
    // The scene goes first, while the store, the assets root and the single instances its
    // components may use are still in place.
    scene_.reset();
    SetAssetsRoot(savedRoot_);
    fs::remove_all(root_);
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }

  void WriteTable(const std::string& file, const std::string& json) {
    // The temporary stream closes at the end of the statement, so the table is complete on disk
    // before Start reads it. Writing the same name again replaces the old content.
    std::ofstream(root_ / "lang" / file) << json;
  }
  // Drops the previous scene with all its labels, so pointers from an earlier Start are dead. The
  // manager belongs to the scene, and the frame gives it the chance to load its table before it is
  // returned.
  LanguageManager& Start() {
    scene_ = std::make_unique<Scene>();
    auto* m = scene_->CreateObject("LanguageManager")->AddComponent<LanguageManager>();
    scene_->RunFrame(1.0 / 60);
    return *m;
  }
  ui::Text* Label(const std::string& key, const std::string& defaultText) {
    GameObject* o = scene_->CreateObject("Label_" + key);
    auto* t = o->AddComponent<ui::Text>();
    // A marker that is neither a translation nor a default: a label still showing it was never
    // written to.
    t->text = "unset";
    // The Text has to be there already, because a LanguageComponent without one removes itself.
    auto* c = o->AddComponent<LanguageComponent>();
    c->key = key;
    c->defaultText = defaultText;
    return t;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) scene_->RunFrame(1.0 / 60);
  }

  std::unique_ptr<Scene> scene_;

 private:
  fs::path root_;
  std::string savedRoot_;
};

TEST_F(LocalisationTest, LookUpIgnoresCaseAndFallsBackToTheDefault) {
  // The marker -n- stands for a line break, in table values and in fallbacks alike: "a-n-b" reads
  // as two lines, and "first-n-second-n-" ends with a break. The fallback "x" would show through
  // if a lookup missed.
  WriteTable("EN_Language_Data.json",
             R"({"items":[{"key":"Play_Button","value":"PLAY"},{"key":"two","value":"a-n-b"},
                          {"key":"odd","other":1}]})");
  LanguageManager& m = Start();
  EXPECT_TRUE(m.isReady);
  struct Case {
    const char* key;
    const char* fallback;
    const char* expected;
  } cases[] = {
      {"PLAY_BUTTON", "x", "PLAY"},
      {"play_button", "x", "PLAY"},
      {"two", "", "a\nb"},
      {"absent", "first-n-second-n-", "first\nsecond\n"},
      {"odd", "kept", "kept"},  // an item without a value is skipped
  };
  for (const Case& c : cases) EXPECT_EQ(m.LookUp(c.key, c.fallback), c.expected) << c.key;
}

TEST_F(LocalisationTest, BrokenOrMissingTablesLeaveTheDefaults) {
  struct Case {
    const char* name;
    const char* document;  // null: no file at all
    bool ready;
    const char* playText;
  } cases[] = {
      {"missing", nullptr, false, "Play"},
      {"not json", "{items:", false, "Play"},
      {"items not an array", R"({"items":{}})", false, "Play"},
      // The second "PLAY" stops the load; what came before it stays.
      {"repeated key", R"({"items":[{"key":"play","value":"GO"},{"key":"PLAY","value":"NO"},
                                    {"key":"later","value":"L"}]})",
       false, "GO"},
  };
  for (const Case& c : cases) {
    // Clears the table of the row before; removing a file that does not exist is no error, so the
    // first row passes too.
    std::filesystem::remove(fs::path(AssetsRoot()) / "lang" / "EN_Language_Data.json");
    if (c.document) WriteTable("EN_Language_Data.json", c.document);
    // Each row needs a manager that loads afresh, and a second manager beside a first one would
    // remove itself.
    ResetAllSingleInstances();
    LanguageManager& m = Start();
    EXPECT_EQ(m.isReady, c.ready) << c.name;
    EXPECT_EQ(m.LookUp("play", "Play"), c.playText) << c.name;
    EXPECT_EQ(m.LookUp("later", "dflt"), "dflt") << c.name;
  }
}

TEST_F(LocalisationTest, ChangingLanguageStoresItAndRelabelsEveryLabel) {
  WriteTable("EN_Language_Data.json", R"({"items":[{"key":"play","value":"PLAY"}]})");
  WriteTable("KOR_Language_Data.json",
             R"({"items":[{"key":"play","value":"플레이"},{"key":"shop","value":"상점"}]})");
  LanguageManager& m = Start();
  ui::Text* play = Label("play", "Play");
  ui::Text* shop = Label("shop", "Shop");
  ui::Text* gone = Label("play", "Play");
  Frames(1);
  EXPECT_EQ(play->text, "PLAY");
  EXPECT_EQ(shop->text, "Shop") << "not in the English table";
  EXPECT_EQ(m.components.size(), 3u);
  // The label leaves the scene with the next frame, so gone must not be used after it.
  scene_->Destroy(&gone->Object());
  Frames(1);
  EXPECT_EQ(m.components.size(), 2u) << "a destroyed label leaves the list";

  m.ChangeLanguage(Language::KOR);
  Frames(1);
  // The store keeps the language as a number: KOR is 3 and DU is 4.
  EXPECT_EQ(PrefInfo::GetLanguage(), 3);
  EXPECT_TRUE(m.isReady);
  EXPECT_EQ(play->text, "플레이");
  EXPECT_EQ(shop->text, "상점");

  // A language with no table: labels go back to their defaults.
  m.ChangeLanguage(Language::DU);
  Frames(1);
  EXPECT_EQ(PrefInfo::GetLanguage(), 4);
  EXPECT_EQ(play->text, "Play");
}

TEST_F(LocalisationTest, TheStoredLanguageLoadsAtStart) {
  WriteTable("JP_Language_Data.json", R"({"items":[{"key":"play","value":"プレイ"}]})");
  // Stored before Start, because the manager picks its table when it starts. The fallback "Play"
  // would come back if it had loaded another language.
  PrefInfo::SetLanguage(2);
  LanguageManager& m = Start();
  EXPECT_EQ(m.LookUp("play", "Play"), "プレイ");
}

TEST_F(LocalisationTest, ALabelWithoutTextOrManagerRemovesItself) {
  Start();
  GameObject* bare = scene_->CreateObject("Bare");
  // This object has no Text, so its component must go, and must not stay in the manager's list
  // either.
  bare->AddComponent<LanguageComponent>()->key = "play";
  Frames(2);
  EXPECT_EQ(bare->GetComponent<LanguageComponent>(), nullptr);
  EXPECT_TRUE(LanguageManager::Instance()->components.empty());

  // A second manager removes its own object; the first keeps answering.
  GameObject* second = scene_->CreateObject("Second");
  second->AddComponent<LanguageManager>();
  Frames(1);
  // The whole object is gone, not just the component, so a manager should not share its object
  // with anything else.
  EXPECT_EQ(scene_->FindPath("/Second"), nullptr);
  EXPECT_NE(LanguageManager::Instance(), nullptr);
}

// Every label key the screens use has an English text, so the shipped table and the screens
// cannot drift apart unnoticed.
TEST(LocalisationAssets, EveryLabelKeyIsInTheEnglishTable) {
  const fs::path assets = fs::path(TELLOMI_SOURCE_DIR) / "assets";
  std::set<std::string> table;
  {
    std::ifstream in(assets / "lang" / "EN_Language_Data.json");
    ASSERT_TRUE(in) << "no English table";
    const nlohmann::json doc = nlohmann::json::parse(in);
    for (const auto& item : doc["items"]) table.insert(item["key"].get<std::string>());
  }
  int labels = 0;
  // A std::function, because the lambda has to call itself by name. It goes through every object
  // and array whatever its key, so labels are found at any depth, and carries the file name along
  // for the failure message.
  std::function<void(const nlohmann::json&, const std::string&)> walk =
      [&](const nlohmann::json& node, const std::string& where) {
        if (node.is_object()) {
          if (node.value("type", "") == "LanguageComponent") {
            // Counted so that the check after the walk can tell "all keys found" from "no labels
            // found", which would pass unnoticed if the component's type name or the folder
            // changed.
            ++labels;
            EXPECT_TRUE(table.count(node.value("key", ""))) << where << ": " << node.dump();
          }
          for (const auto& [k, v] : node.items()) walk(v, where);
        } else if (node.is_array()) {
          for (const auto& v : node) walk(v, where);
        }
      };
  // Only templates are searched, and other file types are passed over. A template that is not
  // valid JSON throws in the parse and fails the test.
  for (const auto& entry : fs::recursive_directory_iterator(assets / "templates")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    walk(nlohmann::json::parse(in), entry.path().filename().string());
  }
  EXPECT_GT(labels, 0);

  // Every shipped language loads whole and has every English key.
  SetActiveStore(MakeMemoryStore());
  for (Language lang : {Language::EN, Language::CN, Language::JP, Language::KOR, Language::DU}) {
    ResetAllSingleInstances();
    // Has to be set before the frame below, in which the manager loads the stored language.
    PrefInfo::SetLanguage(static_cast<int32_t>(lang));
    Scene scene;
    auto* m = scene.CreateObject("LanguageManager")->AddComponent<LanguageManager>();
    scene.RunFrame(1.0 / 60);
    EXPECT_TRUE(m->isReady) << LanguageCode(lang);
    // This runs one way only: a key that another language has and English lacks is not reported.
    for (const std::string& key : table)
      EXPECT_TRUE(m->localizedText.count(key)) << LanguageCode(lang) << " lacks " << key;
  }
  // There is no fixture here to tidy up, so the store and single instances set above are put back
  // by hand for the tests that follow.
  ResetAllSingleInstances();
  SetActiveStore(nullptr);
}

}  // namespace
}  // namespace tellomi
