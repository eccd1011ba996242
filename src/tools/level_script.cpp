#include "tools/level_script.h"

#include <cmath>

namespace tellomi::level_tools {

namespace {

using nlohmann::json;

constexpr const char* kPlayButton = "/Canvas/Home/MidPanel/PlayButton";
constexpr const char* kRopeHead = "/GameplayStage/Rope/Head";
constexpr const char* kHoldButton = "/GameplayStage/HoldControl/HoldButton";
// After the release the script lets the rope settle before it checks the connection.
constexpr double kSettle = 0.3;
constexpr double kFrame = 1.0 / 60;

bool IsHeadPress(const json& step) {
  return step.contains("press") && step["press"].is_object() &&
         step["press"].value("object", "").ends_with("/Rope/Head");
}

json Point(Vec2 p) {
  // Two decimals: a designer reads and edits these files.
  return json::array({std::round(p.x * 100) / 100, std::round(p.y * 100) / 100});
}

json Expect(const char* pointer, const json& value) {
  return {{"expect", {{"dump", pointer}, {"equals", value}}}};
}

}  // namespace

double HoldSecondsFor(int figures) { return 0.5 * std::max(figures, 1) + 0.3; }

json TrialScript(const LevelFacts& level, const Trial& trial, int stars, int saved) {
  json doc;
  json steps = json::array();
  if (level.solution.is_object() && level.solution.contains("steps")) {
    doc = level.solution;
    for (const json& s : level.solution["steps"]) {
      if (IsHeadPress(s)) break;
      steps.push_back(s);
    }
  } else if (level.mode == "normal") {
    doc = {{"format", "tellomi-script"},
           {"version", 1},
           {"store", {{"CurrentLevel", level.number - 1}}}};
    steps.push_back({{"comment", "home screen, then its play button starts the level"},
                     {"wait", 1.5}});
    steps.push_back({{"tap", {{"object", kPlayButton}}}});
    steps.push_back(
        {{"waitUntil", {{"dump", "/game/isInGame"}, {"equals", true}, {"timeout", 5}}}});
    // The drag starts as soon as the level has settled: a straight rope held at once is what
    // a hurried player tries first.
    steps.push_back({{"wait", 0.6}});
  } else {
    return json();  // a challenge map is entered through its menu; only its solution knows how
  }
  if (trial.waypoints.empty()) return json();
  steps.push_back({{"comment", "grab the rope head"}, {"press", {{"object", kRopeHead}}}});
  json points = json::array();
  for (Vec2 p : trial.waypoints) points.push_back(Point(p));
  steps.push_back({{"drag",
                    {{"points", points},
                     {"seconds", trial.dragSeconds > 0
                                     ? trial.dragSeconds
                                     : 1.0 * static_cast<double>(trial.waypoints.size())},
                     {"press", false},
                     {"release", false}}}});
  steps.push_back({{"wait", 1.0}});
  steps.push_back({{"comment", "let go inside the rescue zone"},
                   {"release", {{"world", Point(trial.waypoints.back())}}}});
  steps.push_back({{"wait", kSettle}});
  if (stars > 0) {
    steps.push_back({{"expect",
                      {{"object", "/GameplayStage/Rope"},
                       {"component", "RopeController"},
                       {"field", "wasConnected"},
                       {"equals", true}}}});
  }
  for (const Hold& h : trial.holds) {
    if (h.wait > 1e-6) steps.push_back({{"wait", std::round(h.wait * 100) / 100}});
    steps.push_back({{"hold",
                      {{"object", kHoldButton},
                       {"seconds", std::round(h.seconds * 100) / 100}}}});
  }
  steps.push_back({{"comment", "the last figures slide down the rope"}, {"wait", 1.3}});
  steps.push_back({{"waitUntil", {{"dump", "/game/isWon"}, {"equals", true}, {"timeout", 20}}}});
  if (stars > 0) {
    steps.push_back(Expect("/game/saved", saved));
    steps.push_back(Expect("/game/stars", stars));
  }
  doc["steps"] = steps;
  return doc;
}

Trial TrialOf(const json& solution) {
  Trial t;
  if (!solution.is_object() || !solution.contains("steps")) return t;
  const json& steps = solution["steps"];
  size_t i = 0;
  while (i < steps.size() && !IsHeadPress(steps[i])) ++i;
  bool released = false;
  double waited = 0, pressToRelease = 0;
  for (++i; i < steps.size(); ++i) {
    const json& s = steps[i];
    if (!released) {
      // The time from the press to the release, waits between drags included, is kept: a
      // timed beam counts from the level's start.
      if (s.contains("wait")) pressToRelease += s["wait"].get<double>();
      if (s.contains("drag")) {
        pressToRelease += s["drag"].value("seconds", 0.5) + kFrame;
        for (const json& p : s["drag"]["points"]) {
          const Vec2 v(p[0].get<float>(), p[1].get<float>());
          if (t.waypoints.empty() || t.waypoints.back().x != v.x || t.waypoints.back().y != v.y)
            t.waypoints.push_back(v);
        }
        released = s["drag"].value("release", true);
      }
      if (s.contains("release")) released = true;
      // TrialScript drags in one step, then waits a second before the release.
      if (released) t.dragSeconds = std::max(0.2, pressToRelease - 1.0 - kFrame);
      continue;
    }
    if (s.contains("wait")) waited += s["wait"].get<double>();
    if (s.contains("hold") && s["hold"].value("object", "") == kHoldButton) {
      // The script's own settle after the release is not part of the first hold's wait.
      const double wait = t.holds.empty() ? std::max(0.0, waited - kSettle) : waited;
      t.holds.push_back({wait, s["hold"].value("seconds", 0.0)});
      waited = 0;
    }
  }
  return t;
}

int StatedStars(const json& solution) {
  int stars = 0;
  if (!solution.is_object() || !solution.contains("steps")) return 0;
  for (const json& s : solution["steps"]) {
    if (!s.contains("expect") || !s["expect"].is_object()) continue;
    const json& e = s["expect"];
    if (e.value("dump", "") == "/game/stars" && e.contains("equals") && e["equals"].is_number())
      stars = e["equals"].get<int>();
  }
  return stars;
}

}  // namespace tellomi::level_tools
