// The shipped level maps: each loads, carries the children and counts the level code relies on,
// is reachable from the main scene, and (from the third level of each chapter on) cannot be
// won with three stars by a straight rope from the house to the rescue point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <unistd.h>

#include "figures/human.h"
#include "flow/game_setup.h"
#include "level/level_data.h"
#include "level/level_map.h"
#include "level/level_rules.h"
#include "objects/laser.h"
#include "objects/obstance.h"
#include "platform/app/app.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "rope/rope_controller.h"

namespace tellomi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// What the solutions and the straight-rope runs press on.
constexpr const char* kPlayButton = "/Canvas/Home/MidPanel/PlayButton";
constexpr const char* kRopeHead = "/GameplayStage/Rope/Head";
constexpr const char* kHoldButton = "/GameplayStage/HoldControl/HoldButton";
// Everything that matters stays inside the narrowest phone's view.
constexpr float kHalfWidth = 3.4f;
constexpr float kHalfHeight = 7.5f;

struct ModeDir {
  GameMode mode;
  const char* folder;  // under assets/levels/
  const char* holder;  // child of "Levels" in the main scene
};
constexpr ModeDir kModes[] = {{GameMode::Normal, "normal", "Normal"},
                              {GameMode::Challenge, "challenge", "Challenge"},
                              {GameMode::Time, "time", "Time"},
                              {GameMode::Limit, "limit", "Limit"}};

struct LevelFile {
  GameMode mode;
  int number;
  std::string asset;  // "levels/normal/007.json"
};

// Level maps of one mode folder, by number: files named NNN.json.
std::vector<LevelFile> LevelsOf(const ModeDir& m) {
  std::vector<LevelFile> out;
  const fs::path dir = AssetPath(std::string("levels/") + m.folder);
  if (!fs::is_directory(dir)) return out;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.size() != 8 || name.substr(3) != ".json") continue;
    if (!std::all_of(name.begin(), name.begin() + 3,
                     [](unsigned char c) { return c >= '0' && c <= '9'; }))
      continue;
    out.push_back(
        {m.mode, std::stoi(name.substr(0, 3)), std::string("levels/") + m.folder + "/" + name});
  }
  std::sort(out.begin(), out.end(),
            [](const LevelFile& a, const LevelFile& b) { return a.number < b.number; });
  return out;
}

std::vector<LevelFile> AllLevels() {
  std::vector<LevelFile> out;
  for (const ModeDir& m : kModes) {
    auto levels = LevelsOf(m);
    out.insert(out.end(), levels.begin(), levels.end());
  }
  return out;
}

// An object's "children" list in a scene file, empty when it has none.
const json& ChildrenOf(const json& object) {
  static const json none = json::array();
  return object.contains("children") ? object.at("children") : none;
}

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

// The layer names the loader resolves, as the app reads them at start-up.
void UseProjectLayers() {
  json project = ReadJson(AssetPath("project.json"));
  ASSERT_TRUE(project.contains("layers"));
  SetLayerNames(project["layers"].get<std::vector<std::string>>());
}

// How many figures the stage's burning house holds.
int HouseCapacity() {
  json stage = ReadJson(AssetPath("templates/gameplay_stage.json"));
  std::string houseLink;
  for (const json& c : stage["objects"][0]["components"])
    if (c.value("type", "") == "HumanController") houseLink = c.value("firedHouse", "");
  if (houseLink.find('/') == std::string::npos) return 0;
  // The link is a path from the stage object: "GameplayStage/StartAnchor/Humen".
  const json* node = &stage["objects"][0];
  std::string rest = houseLink.substr(houseLink.find('/') + 1);
  while (!rest.empty()) {
    const std::string part = rest.substr(0, rest.find('/'));
    rest = rest.find('/') == std::string::npos ? "" : rest.substr(rest.find('/') + 1);
    const json* next = nullptr;
    for (const json& child : ChildrenOf(*node))
      if (child.value("name", "") == part) next = &child;
    if (!next) return 0;
    node = next;
  }
  return static_cast<int>(ChildrenOf(*node).size());
}

template <typename Fn>
void ForEachObject(GameObject* root, const Fn& fn) {
  fn(*root);
  for (size_t i = 0; i < root->ChildCount(); ++i) ForEachObject(root->Child(i), fn);
}

// The hardest challenge's map runs down through several screens, so only its width is fixed.
bool InView(Vec3 p, bool tall) {
  return std::abs(p.x) <= kHalfWidth + 1e-3f && (tall || std::abs(p.y) <= kHalfHeight);
}

class LevelContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActiveStore(MakeMemoryStore());
    ResetAllSingleInstances();
    UseProjectLayers();
  }
  void TearDown() override {
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }
};

TEST_F(LevelContentTest, EveryModeNumbersItsMapsFromOneAndTheMainSceneHoldsThemInOrder) {
  json mainScene = ReadJson(AssetPath("scenes/main.json"));
  const json* levels = nullptr;
  for (const json& o : mainScene["objects"])
    if (o.value("name", "") == "Levels") levels = &o;
  ASSERT_NE(levels, nullptr) << "the main scene has no Levels object";

  for (const ModeDir& m : kModes) {
    SCOPED_TRACE(m.folder);
    const auto files = LevelsOf(m);
    EXPECT_FALSE(files.empty()) << "each mode ships at least one map";
    const json* holder = nullptr;
    for (const json& h : ChildrenOf(*levels))
      if (h.value("name", "") == m.holder) holder = &h;
    ASSERT_NE(holder, nullptr);
    const json& children = ChildrenOf(*holder);
    EXPECT_LE(static_cast<int>(files.size()), LevelRules::GetTotalLevel(m.mode));
    // Child n - 1 is map n; a number without its file (a later chapter shipped first) holds a
    // LevelGap in its place, and nothing follows the last map.
    std::vector<bool> isMap(children.size(), false);
    for (const LevelFile& f : files) {
      const auto i = static_cast<size_t>(f.number - 1);
      ASSERT_LT(i, children.size()) << f.asset << " is not in the main scene";
      EXPECT_EQ(children[i].value("template", ""), f.asset)
          << "child " << i << " of Levels/" << m.holder << " must be map " << f.number;
      EXPECT_EQ(children[i].value("active", true), false) << f.asset << " must load inactive";
      isMap[i] = true;
    }
    EXPECT_EQ(children.size(), files.empty() ? 0 : static_cast<size_t>(files.back().number))
        << "Levels/" << m.holder << " holds more than its maps";
    for (size_t i = 0; i < children.size(); ++i) {
      if (isMap[i]) continue;
      const json& gap = children[i];
      EXPECT_FALSE(gap.contains("template")) << "child " << i << " names a map that is not shipped";
      char name[24];
      std::snprintf(name, sizeof name, "%03zu", i + 1);
      EXPECT_EQ(gap.value("name", ""), name);
      EXPECT_EQ(gap.value("active", true), false);
      EXPECT_EQ(gap.value("components", json::array()),
                json::parse(R"([{"type": "LevelGap"}])"))
          << "child " << i << " of Levels/" << m.holder << " must be map " << i + 1
          << " or hold its place";
    }
    // Every Normal level ships with the solution that CI plays.
    if (m.mode == GameMode::Normal) {
      for (const LevelFile& f : files) {
        const std::string solution = f.asset.substr(0, f.asset.size() - 5) + ".solution.json";
        EXPECT_TRUE(fs::exists(AssetPath(solution))) << solution;
      }
    }
  }
}

TEST_F(LevelContentTest, EveryMapCarriesTheChildrenAndCountsTheLevelCodeReadsFrom) {
  const int capacity = HouseCapacity();
  ASSERT_GT(capacity, 0) << "the stage's house holds no figures";
  const int obstacleLayer = NameToLayer("Obstacle");
  for (const LevelFile& f : AllLevels()) {
    SCOPED_TRACE(f.asset);
    Scene scene;
    std::vector<GameObject*> tops;
    ASSERT_NO_THROW(tops = LoadScene(scene, f.asset));
    ASSERT_EQ(tops.size(), 1u);
    GameObject* root = tops[0];
    LevelMap* map = root->GetComponent<LevelMap>();
    ASSERT_NE(map, nullptr) << "the top object carries the map";
    const bool tall = f.mode == GameMode::Challenge;

    ASSERT_GE(root->ChildCount(), 1u);
    GameObject* tmpl = root->Child(0);
    EXPECT_EQ(tmpl->Name(), "Template");
    EXPECT_FALSE(tmpl->ActiveSelf()) << "the template is cloned, never played";
    ASSERT_GE(tmpl->ChildCount(), 1u);
    EXPECT_EQ(tmpl->Child(0)->Name(), "Dynamic") << "the copy's first child is its moving parts";
    GameObject* fixed = tmpl->Find("Static");
    ASSERT_NE(fixed, nullptr);
    GameObject* start = fixed->Find("StartPosition");
    GameObject* end = fixed->Find("EndPosition");
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(InView(end->GetTransform().Position(), tall));
    EXPECT_LE(std::abs(start->GetTransform().Position().x), kHalfWidth);

    // Standing figures wait along the way until a sliding one touches them.
    int standing = 0;
    if (GameObject* humen = fixed->Find("Humen")) {
      standing = static_cast<int>(humen->ChildCount());
      for (size_t i = 0; i < humen->ChildCount(); ++i) {
        Human* h = humen->Child(i)->GetComponent<Human>();
        ASSERT_NE(h, nullptr) << humen->Child(i)->Path();
        EXPECT_FALSE(h->isStartHuman)
            << humen->Child(i)->Path() << " would count as a house figure";
        EXPECT_TRUE(InView(humen->Child(i)->GetTransform().Position(), tall));
      }
    }
    EXPECT_GE(map->totalManInHouse, 1);
    EXPECT_LE(map->totalManInHouse, capacity) << "more figures than the house holds";
    EXPECT_GE(map->totalManRequire, 1);
    EXPECT_LE(map->totalManRequire, map->totalManMax);
    EXPECT_LE(map->totalManMax, map->totalManInHouse + standing) << "three stars out of reach";

    if (map->isTut) {
      GameObject* tut = root->Find("Tut");
      ASSERT_NE(tut, nullptr) << "isTut needs the Tut hints";
      EXPECT_GE(tut->ChildCount(), 2u) << "child 0 the drag hint, child 1 the hold hint";
      // The release control carries its own hold hint on the screen; a hand in the world would
      // point at sky on any other screen shape.
      if (tut->ChildCount() >= 2) {
        EXPECT_TRUE(tut->Child(1)->GetComponentsInChildren<SpriteRenderer>(true).empty())
            << tut->Child(1)->Path() << " draws a second hold hint";
      }
    }

    // The rope bends only around solid circles on the layer its piece meets.
    for (Obstance* o : tmpl->GetComponentsInChildren<Obstance>(true)) {
      const GameObject& peg = o->Object();
      auto* circle = peg.GetComponent<CircleCollider2D>();
      ASSERT_NE(circle, nullptr) << peg.Path() << " has no circle to bend around";
      EXPECT_FALSE(circle->isTrigger) << peg.Path();
      EXPECT_EQ(peg.Layer(), obstacleLayer) << peg.Path();
      EXPECT_TRUE(InView(peg.GetTransform().Position(), tall)) << peg.Path();
    }
    // Cutting hazards need a collider to touch the figures with; beams need layers to hit.
    ForEachObject(tmpl, [tall](GameObject& o) {
      if (!o.CompareTag("Saw")) return;
      EXPECT_NE(o.GetComponent<Collider2D>(), nullptr) << o.Path() << " cuts nobody";
      EXPECT_TRUE(InView(o.GetTransform().Position(), tall)) << o.Path();
    });
    for (Laser* l : tmpl->GetComponentsInChildren<Laser>(true)) {
      EXPECT_NE(l->obstanceMask, 0) << l->Object().Path() << " hits nothing";
    }
    for (LaserDelay* l : tmpl->GetComponentsInChildren<LaserDelay>(true)) {
      EXPECT_NE(l->obstanceMask, 0) << l->Object().Path() << " hits nothing";
      EXPECT_GT(l->onTime, 0);
      EXPECT_GT(l->offTime, 0) << l->Object().Path() << " never lets anyone through";
    }
  }
}

// Plays level `number` of the Normal mode with the rope dragged straight from the house to the
// rescue point and the release control held until every house figure has left; returns the
// game's dump section. "isWon" there is set by the level's one report, won or lost; "stars" is
// set by a win only.
json PlayStraightRope(int number, Vec3 end, int houseFigures) {
  // Other checkouts run this test on the same machine at the same time.
  const std::string dir = ::testing::TempDir() + "straight_" + std::to_string(getpid()) + "_";
  const std::string script = dir + std::to_string(number) + ".json";
  const std::string dumpFile = dir + std::to_string(number) + ".dump.json";
  const json pt = {end.x, end.y};
  json steps = json::array({
      {{"wait", 1.5}},
      {{"tap", {{"object", kPlayButton}}}},
      {{"waitUntil", {{"dump", "/game/isInGame"}, {"equals", true}, {"timeout", 5}}}},
      {{"wait", 0.6}},
      {{"press", {{"object", kRopeHead}}}},
      {{"drag", {{"points", {pt}}, {"seconds", 1.0}, {"press", false}, {"release", false}}}},
      {{"wait", 1.0}},
      {{"release", {{"world", pt}}}},
      {{"wait", 0.3}},
      {{"hold", {{"object", kHoldButton}, {"seconds", 0.5 * houseFigures + 0.3}}}},
      {{"wait", 2.0}},
      {{"waitUntil", {{"dump", "/game/isWon"}, {"equals", true}, {"timeout", 20}}}},
  });
  json doc = {{"format", "tellomi-script"},
              {"version", 1},
              // Its chapter opened: a premium one would ask first.
              {"store",
               {{"CurrentLevel", number - 1},
                {"Chapter" + std::to_string((number - 1) / LevelRules::kLevelsPerChapter + 1),
                 0}}},
              {"steps", steps}};
  {
    std::ofstream out(script);
    out << doc.dump(2);
  }
  AppOptions options;
  options.headless = true;
  options.script = script;
  options.dump = dumpFile;
  ResetAllSingleInstances();
  const int code = RunApp(options, SetUpGame);
  ResetAllSingleInstances();
  json dumped = ReadJson(dumpFile);
  std::remove(script.c_str());
  std::remove(dumpFile.c_str());
  json game = dumped.is_object() ? dumped.value("game", json::object()) : json::object();
  game["exitCode"] = code;
  return game;
}

TEST_F(LevelContentTest, FromTheThirdLevelOnAStraightRopeNeverEarnsThreeStars) {
  for (const LevelFile& f : LevelsOf(kModes[0])) {
    // The first two levels of each chapter show its new idea and may be played straight.
    if ((f.number - 1) % LevelRules::kLevelsPerChapter < 2) continue;
    SCOPED_TRACE(f.asset);
    Vec3 end;
    int house = 0;
    {
      Scene scene;
      std::vector<GameObject*> tops = LoadScene(scene, f.asset);
      ASSERT_EQ(tops.size(), 1u);
      GameObject* endPos = tops[0]->Child(0)->Find("Static/EndPosition");
      ASSERT_NE(endPos, nullptr);
      end = endPos->GetTransform().Position();
      house = tops[0]->GetComponent<LevelMap>()->totalManInHouse;
    }
    const json game = PlayStraightRope(f.number, end, house);
    ASSERT_EQ(game.value("exitCode", -1), 0) << "the straight rope run did not finish";
    EXPECT_EQ(game.value("level", 0), f.number);
    EXPECT_TRUE(game.value("isWon", false)) << "the level never reported an outcome";
    EXPECT_NE(game.value("stars", 0), 3)
        << "saved " << game.value("saved", 0) << " with a straight rope";
  }
}

}  // namespace
}  // namespace tellomi
