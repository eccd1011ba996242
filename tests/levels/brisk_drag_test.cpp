// Every shipped solution's rope route played at a brisk human pace: a quarter second per
// waypoint and the head let go the moment the finger arrives. The rope must bend round the same
// pegs and connect as the solution's unhurried drag does, and the rest of the solution (holds,
// timed beams, the three stars) must still hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/game_setup.h"
#include "platform/app/app.h"
#include "platform/core/assets.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"

namespace tellomi {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kWaypointSeconds = 0.25;
// A drag step spends one frame placing the finger on its first point; a release takes one.
constexpr double kFrame = 1.0 / 60;

std::vector<std::string> SolutionFiles() {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(AssetPath("levels"))) {
    const std::string name = e.path().filename().string();
    if (name.ends_with(".solution.json")) out.push_back(e.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  return json::parse(in, nullptr, /*allow_exceptions=*/false);
}

bool IsHeadPress(const json& step) {
  return step.contains("press") && step["press"].is_object() &&
         step["press"].value("object", "").ends_with("/Rope/Head");
}

// The solution's steps with its drag, from the press on the head to the release, replaced by one
// drag step per waypoint, the last one releasing; a wait after it keeps later steps on the
// solution's clock (timed beams).
json BriskSteps(const json& steps) {
  size_t press = steps.size(), release = steps.size();
  for (size_t i = 0; i < steps.size(); ++i) {
    if (press == steps.size() && IsHeadPress(steps[i])) press = i;
    if (press < i && steps[i].contains("release")) {
      release = i;
      break;
    }
  }
  if (release == steps.size()) return json();
  std::vector<json> points;
  double slow = kFrame;  // the release
  for (size_t i = press + 1; i < release; ++i) {
    const json& s = steps[i];
    if (s.contains("wait")) slow += s["wait"].get<double>();
    if (!s.contains("drag")) continue;
    slow += s["drag"].value("seconds", 0.5) + kFrame;
    for (const json& p : s["drag"]["points"])
      if (points.empty() || points.back() != p) points.push_back(p);
  }
  json out = json::array();
  for (size_t i = 0; i <= press; ++i) out.push_back(steps[i]);
  double brisk = 0;
  for (size_t i = 1; i < points.size(); ++i) {
    out.push_back({{"drag",
                    {{"points", {points[i - 1], points[i]}},
                     {"seconds", kWaypointSeconds},
                     {"press", false},
                     {"release", i + 1 == points.size()}}}});
    brisk += kWaypointSeconds + kFrame;
  }
  if (slow > brisk) out.push_back({{"wait", slow - brisk}});
  for (size_t i = release + 1; i < steps.size(); ++i) out.push_back(steps[i]);
  return out;
}

// Adds a dump right after the first check that follows the release (the rope connected).
json WithDumpAfterConnecting(json steps, const std::string& dumpFile) {
  bool released = false;
  for (size_t i = 0; i < steps.size(); ++i) {
    const json& s = steps[i];
    released = released || s.contains("release") ||
               (s.contains("drag") && s["drag"].value("release", false));
    if (released && s.contains("expect")) {
      steps.insert(steps.begin() + static_cast<long>(i) + 1, json{{"dump", dumpFile}});
      return steps;
    }
  }
  return json();
}

struct Played {
  int exitCode = -1;
  bool connected = false;
  std::vector<std::string> pegs;  // what the rope bends round, anchor first, each once in a row
};

template <typename Fn>
void ForEachObject(const json& o, const Fn& fn) {
  fn(o);
  if (o.contains("children"))
    for (const json& c : o["children"]) ForEachObject(c, fn);
}

Played Play(json script, const std::string& name) {
  // Other checkouts run these tests on the same machine at the same time.
  const std::string dir = ::testing::TempDir() + "brisk_" + std::to_string(getpid()) + "_";
  const std::string path = dir + name + ".json";
  const std::string dumpFile = dir + name + ".dump.json";
  script["steps"] = WithDumpAfterConnecting(script["steps"], dumpFile);
  if (script["steps"].is_null()) return {};
  {
    std::ofstream out(path);
    out << script.dump(2);
  }
  AppOptions options;
  options.headless = true;
  options.script = path;
  ResetAllSingleInstances();
  Played played;
  played.exitCode = RunApp(options, SetUpGame);
  ResetAllSingleInstances();
  const json dumped = ReadJson(dumpFile);
  std::remove(path.c_str());
  std::remove(dumpFile.c_str());
  if (!dumped.is_object()) return played;
  for (const json& top : dumped["scene"]) {
    ForEachObject(top, [&](const json& o) {
      if (!o.contains("components")) return;
      for (const json& c : o["components"]) {
        if (c.value("type", "") != "RopeController") continue;
        played.connected = c.value("wasConnected", false);
        for (const json& n : c["nodes"]) {
          const std::string peg = n.value("obstance", "");
          if (played.pegs.empty() || played.pegs.back() != peg) played.pegs.push_back(peg);
        }
      }
    });
  }
  return played;
}

class BriskDragTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { SetActiveStore(MakeMemoryStore()); }
  void TearDown() override {
    ResetAllSingleInstances();
    SetActiveStore(nullptr);
  }
};

TEST_P(BriskDragTest, WrapsTheSamePegsAndConnectsAsTheSolution) {
  const json solution = ReadJson(GetParam());
  ASSERT_TRUE(solution.is_object());
  json brisk = solution;
  brisk["steps"] = BriskSteps(solution["steps"]);
  ASSERT_FALSE(brisk["steps"].is_null()) << "no drag from a press on the rope's head";

  const std::string name = fs::path(GetParam()).parent_path().filename().string() + "_" +
                           fs::path(GetParam()).stem().stem().string();
  const Played slow = Play(solution, name + "_slow");
  ASSERT_EQ(0, slow.exitCode) << "the solution itself fails";
  ASSERT_TRUE(slow.connected);

  const Played fast = Play(brisk, name + "_brisk");
  EXPECT_EQ(0, fast.exitCode) << "the solution's checks fail after a brisk drag";
  EXPECT_TRUE(fast.connected) << "a brisk drag released on the rescue point did not connect";
  EXPECT_EQ(slow.pegs, fast.pegs);
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, BriskDragTest, ::testing::ValuesIn(SolutionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                           const fs::path p(param.param);
                           return p.parent_path().filename().string() + "_" +
                                  p.stem().stem().string();
                         });

}  // namespace
}  // namespace tellomi
