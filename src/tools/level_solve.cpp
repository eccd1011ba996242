/*
 * Searches for a rope route and release timing that win a level with three stars, by playing
 * candidates instead of computing the physics. LoadLevel reads the pegs and facts from the scene,
 * Route and Timings combine into trials, and TrialScript and PlayScripts turn those into results.
 * The winners with the fewest bends are then played again with small errors, and the one that
 * survives most of them is reported and, on request, written as the level's solution. Trials and
 * results are tied together by index alone, so lists that belong together must grow in the same
 * order.
 */
#include "tools/level_solve.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "level/hard_challenge_map.h"
#include "level/level_map.h"
#include "objects/laser.h"
#include "objects/obstance.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/scene.h"
#include "platform/scene/single_instance.h"
#include "platform/store/active_store.h"
#include "platform/store/memory_store.h"
#include "tools/level_runs.h"
#include "tools/level_script.h"

namespace tellomi::level_tools {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// How far a designer's finger may be off: every waypoint moved this far in eight directions,
// every wait and hold this much longer and shorter.
constexpr float kNudge = 0.25f;
constexpr double kTimeNudge = 0.25;
// The release may wait up to this long for a timed hazard, in these steps.
constexpr double kLatestSend = 6, kSendStep = 0.5;
// Pegs nearest the straight way that the search tries to wrap.
constexpr size_t kMaxPegs = 4;

// The default radius is the one LoadLevel also takes for a peg without a circle collider.
struct Peg {
  Vec2 at;
  float radius = 0.23f;
};

// The level's facts plus what only the search needs. Routes name pegs by their index in `pegs`, so
// that list must keep its order once it is loaded.
struct Level {
  LevelFacts facts;
  std::vector<Peg> pegs;
  bool timedBeam = false;
  bool startRight = true;
  bool hardest = false;
  int max = 0;
};

Vec2 Add(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
Vec2 Sub(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
Vec2 Mul(Vec2 a, float k) { return {a.x * k, a.y * k}; }
float Len(Vec2 a) { return std::sqrt(a.x * a.x + a.y * a.y); }
// A vector of almost no length gets a fixed direction instead of a division by zero, as when a peg
// lies on the point the way comes from.
Vec2 Unit(Vec2 a) {
  const float l = Len(a);
  return l > 1e-6f ? Mul(a, 1 / l) : Vec2(0, -1);
}
// Projects p on the segment and clamps to its ends: for p (5,4) and the segment (0,0) to (2,0), t
// is 2.5, clamped to 1, and the distance is 5, measured from (2,0). The lower bound on the squared
// length covers a segment whose ends coincide.
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = Sub(b, a);
  const float t = std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / std::max(1e-6f, ab.x * ab.x + ab.y * ab.y), 0.f, 1.f);
  return Len(Sub(p, Add(a, Mul(ab, t))));
}

template <typename Fn>
void ForEachObject(GameObject* root, const Fn& fn) {
  fn(*root);
  for (size_t i = 0; i < root->ChildCount(); ++i) ForEachObject(root->Child(i), fn);
}

// Fills l and returns an empty string, or returns what is wrong. Only the file's name and its
// folder count: any path ending in normal/007.json loads the asset levels/normal/007.json.
std::string LoadLevel(const std::string& file, Level& l) {
  const fs::path p(file);
  const std::string name = p.filename().string(), mode = p.parent_path().filename().string();
  if (name.size() != 8 || !name.ends_with(".json")) return "the file must be a level map NNN.json";
  l.facts.mode = mode;
  l.facts.number = std::atoi(name.substr(0, 3).c_str());
  l.facts.asset = "levels/" + mode + "/" + name;
  // The scene lives only inside this function, so everything needed later is copied into l as
  // plain values and no object pointer may be kept.
  Scene scene;
  std::vector<GameObject*> tops;
  try {
    tops = LoadScene(scene, l.facts.asset);
  } catch (const std::exception& e) {
    return e.what();
  }
  LevelMap* map = tops.size() == 1 ? tops[0]->GetComponent<LevelMap>() : nullptr;
  if (!map || tops[0]->ChildCount() < 1) return "no level map in " + l.facts.asset;
  l.hardest = dynamic_cast<HardChallengeLevelMap*>(map) != nullptr;
  // The facts are read from the map's first child alone; other children are not looked at.
  GameObject* tmpl = tops[0]->Child(0);
  GameObject* start = tmpl->Find("Static/StartPosition");
  GameObject* end = tmpl->Find("Static/EndPosition");
  if (!start || !end) return "no StartPosition or EndPosition";
  const Vec3 s = start->GetTransform().Position(), e = end->GetTransform().Position();
  l.facts.start = {s.x, s.y};
  l.facts.end = {e.x, e.y};
  l.facts.house = map->totalManInHouse;
  l.startRight = map->isStartRight;
  l.max = map->totalManMax;
  if (GameObject* humen = tmpl->Find("Static/Humen")) l.facts.standing = static_cast<int>(humen->ChildCount());
  ForEachObject(tmpl, [&](GameObject& o) {
    // Makes Timings add sends in small groups.
    if (o.GetComponent<LaserDelay>()) l.timedBeam = true;
    if (!o.GetComponent<Obstance>()) return;
    const Vec3 at = o.GetTransform().Position();
    auto* circle = o.GetComponent<CircleCollider2D>();
    // The collider's radius is scaled by the object's x scale: 0.23 at scale 2 gives 0.46.
    l.pegs.push_back({{at.x, at.y}, (circle ? circle->radius : 0.23f) * o.GetTransform().LossyScale().x});
  });
  // Cuts the five characters of ".json": levels/normal/007.json leads to
  // levels/normal/007.solution.json.
  const std::string solution = AssetPath(l.facts.asset.substr(0, l.facts.asset.size() - 5) + ".solution.json");
  l.facts.solution = ReadJsonFile(solution);
  // A missing, unparsable or non-object solution becomes null, the one form LevelFacts promises
  // for "none".
  if (!l.facts.solution.is_object()) l.facts.solution = json();
  return {};
}

// Where the straight way to the rescue point begins. The ranking of the pegs and the first leg of
// Route both measure from here, so they agree on what is near the way; a start at (0,2) on the
// right gives (1.2,1.91).
Vec2 Anchor(const Level& l) {
  return {l.facts.start.x + (l.startRight ? 1.2f : -1.2f), l.facts.start.y - 0.09f};
}

// The head's way round the chosen pegs: past each on the chosen side, then to the rescue point.
std::vector<Vec2> Route(const Level& l, const std::vector<std::pair<size_t, int>>& wraps, float clear) {
  std::vector<Vec2> points;
  Vec2 from = Anchor(l);
  for (const auto& [index, side] : wraps) {
    const Peg& peg = l.pegs[index];
    // Sideways and forward are taken along the line from the previous peg's centre, or from the
    // anchor for the first.
    const Vec2 u = Unit(Sub(peg.at, from));
    const Vec2 left(-u.y, u.x);
    // Side 1 passes on the left, -1 on the right, a little beyond the peg so that the rope is
    // drawn round it. Coming from (0,0) to a peg at (4,0) with radius 0.23, side 1 and clear 0.45,
    // the waypoint is (4.53,0.68).
    points.push_back(Add(Add(peg.at, Mul(left, static_cast<float>(side) * (peg.radius + clear))),
                         Mul(u, peg.radius + 0.3f)));
    from = peg.at;
  }
  // The last waypoint is where TrialScript releases the rope; without wraps it is the only one, a
  // straight drag.
  points.push_back(l.facts.end);
  return points;
}

// Each entry is one list of holds to try with a route. The first sends the whole house at once,
// the next ones do the same after a delay; `wide` tries four delays instead of one.
std::vector<std::vector<Hold>> Timings(const Level& l, bool wide) {
  const double all = HoldSecondsFor(l.facts.house);
  std::vector<std::vector<Hold>> out = {{{0, all}}};
  for (double d : wide ? std::vector<double>{1, 2, 3, 4.5} : std::vector<double>{3})
    out.push_back({{d, all}});
  if (l.timedBeam) {
    // Two figures at a time, one beam cycle (2 s on, 2 s off) apart.
    for (double w = 0; w < 4; w += 0.5) {
      std::vector<Hold> chunks;
      // Five figures become holds for 2, 2 and 1, of 1.3, 1.3 and 0.8 s. A hold of 1.3 s plus the
      // wait of 2.7 s makes 4 s, so each full group starts at the same point of the beam's cycle,
      // and w shifts that point.
      for (int sent = 0; sent < l.facts.house; sent += 2)
        chunks.push_back({sent == 0 ? w : 2.7, HoldSecondsFor(std::min(2, l.facts.house - sent))});
      out.push_back(chunks);
    }
  }
  return out;
}

// Directions 0 to 7 are steps of 45 degrees: direction 2 moves the waypoint by (0,0.25).
Trial Nudged(const Trial& t, size_t waypoint, int direction) {
  Trial n = t;
  const float a = static_cast<float>(direction) * 3.14159265f / 4;
  n.waypoints[waypoint] = Add(n.waypoints[waypoint], Vec2(kNudge * std::cos(a), kNudge * std::sin(a)));
  return n;
}

// Eight trials per waypoint, the release point included, and four per hold, with one change in
// each: two waypoints and one hold give 20.
std::vector<Trial> Perturbations(const Trial& t) {
  std::vector<Trial> out;
  for (size_t w = 0; w < t.waypoints.size(); ++w)
    for (int d = 0; d < 8; ++d) out.push_back(Nudged(t, w, d));
  for (size_t h = 0; h < t.holds.size(); ++h) {
    for (double sign : {-1.0, 1.0}) {
      Trial a = t;
      // A wait cannot go below 0, so for a trial that sends at once the shorter wait repeats the
      // trial itself and still counts in the share.
      a.holds[h].wait = std::max(0.0, a.holds[h].wait + sign * kTimeNudge);
      out.push_back(a);
      Trial b = t;
      b.holds[h].seconds = std::max(0.1, b.holds[h].seconds + sign * kTimeNudge);
      out.push_back(b);
    }
  }
  return out;
}

// The part of runs[from, from + count) won with at least `stars`; the range must lie inside runs.
// An empty range gives 0.
double Share(const std::vector<RunResult>& runs, size_t from, size_t count, int stars) {
  if (count == 0) return 0;
  size_t won = 0;
  for (size_t i = from; i < from + count; ++i) won += runs[i].Won(stars);
  return static_cast<double>(won) / static_cast<double>(count);
}

// Only the peg's own name is shown: "Static/PegTop" on the left prints as "PegTop:L". A name
// without a slash is kept whole, since npos + 1 is 0.
std::string Bends(const RunResult& r) {
  std::string out;
  for (const Bend& b : r.bends) out += (out.empty() ? "" : " ") + b.peg.substr(b.peg.rfind('/') + 1) + ":" + b.side;
  return out.empty() ? "none" : out;
}

}  // namespace

// Returns 0 when a route was found, 1 when none wins, 2 when the level cannot be searched and 3
// when the solution cannot be written.
int SolveLevel(const std::string& file, bool write, bool verbose) {
  const auto began = std::chrono::steady_clock::now();
  // Comes before LoadLevel, which builds a scene in this process; the runs forked later inherit
  // the store and layer names set here.
  BeginToolRun();
  Level l;
  if (const std::string bad = LoadLevel(file, l); !bad.empty()) {
    std::fprintf(stderr, "solve: %s: %s\n", file.c_str(), bad.c_str());
    return 2;
  }
  if (l.hardest) {
    std::fprintf(stderr, "solve: %s: a Hardest map plays several rounds; the search plays one\n", file.c_str());
    return 2;
  }
  // For such a mode TrialScript returns null without a solution, and there would be nothing to
  // play.
  if (l.facts.mode != "normal" && !l.facts.solution.is_object()) {
    std::fprintf(stderr, "solve: %s: a challenge map is entered through its menu: it needs a solution to start from\n", file.c_str());
    return 2;
  }
  const int stars = 3;

  // The pegs nearest the straight way, each wrapped on either side, alone or two in a row.
  std::vector<size_t> pegs(l.pegs.size());
  for (size_t i = 0; i < pegs.size(); ++i) pegs[i] = i;
  // Sorts indices, not the pegs themselves, because the wraps refer to places in l.pegs.
  std::sort(pegs.begin(), pegs.end(), [&](size_t a, size_t b) {
    return DistanceToSegment(l.pegs[a].at, Anchor(l), l.facts.end) < DistanceToSegment(l.pegs[b].at, Anchor(l), l.facts.end);
  });
  if (pegs.size() > kMaxPegs) pegs.resize(kMaxPegs);
  // Single wraps first; two in a row only when no single one wins.
  std::vector<std::vector<std::pair<size_t, int>>> singles = {{}}, pairs;
  // Singles start with an empty wrap list, the straight drag. Four pegs give 9 singles and 48
  // pairs; a pair counts in both orders, and a peg is never paired with itself.
  for (size_t a : pegs)
    for (int sa : {1, -1}) {
      singles.push_back({{a, sa}});
      for (size_t b : pegs)
        for (int sb : {1, -1})
          if (b != a) pairs.push_back({{a, sa}, {b, sb}});
    }
  std::vector<Trial> trials;
  std::vector<RunResult> found;
  const auto timings = Timings(l, true);
  const int jobs = DefaultJobs();
  for (const auto* wrapSets : {&singles, &pairs}) {
    std::vector<Trial> stage;
    // Each wrap is tried close to the peg and wider, the straight drag once: 9 singles make 17
    // routes, and with five timings 85 trials.
    for (const auto& wraps : *wrapSets)
      for (float clear : wraps.empty() ? std::vector<float>{0} : std::vector<float>{0.45f, 0.9f})
        for (const auto& holds : timings) stage.push_back({Route(l, wraps, clear), holds});
    std::vector<json> scripts;
    // Without a star count the script gets no checks of rope, figures or stars; Won() judges the
    // outcome from the dump instead.
    for (const Trial& t : stage) scripts.push_back(TrialScript(l.facts, t));
    const std::vector<RunResult> runs = PlayScripts(scripts, jobs);
    // Both lists grow together, so found[i] is always the result of trials[i].
    trials.insert(trials.end(), stage.begin(), stage.end());
    found.insert(found.end(), runs.begin(), runs.end());
    if (std::any_of(found.begin(), found.end(), [&](const RunResult& r) { return r.Won(stars); })) break;
  }
  const double winShare = Share(found, 0, found.size(), stars);

  // The winners: the fewest bends first, then the shortest wait; the two best are nudged.
  std::vector<size_t> winners;
  for (size_t i = 0; i < found.size(); ++i)
    if (found[i].Won(stars)) winners.push_back(i);
  auto wait = [&](size_t i) { return trials[i].holds.empty() ? 0.0 : trials[i].holds[0].wait; };
  // Stable, so that equal winners stay in search order, with nearer pegs ahead of farther ones.
  std::stable_sort(winners.begin(), winners.end(), [&](size_t a, size_t b) {
    if (found[a].bends.size() != found[b].bends.size()) return found[a].bends.size() < found[b].bends.size();
    return wait(a) < wait(b);
  });
  if (winners.size() > 2) winners.resize(2);

  // Robustness of the best few, and of the shipped solution.
  const Trial shipped = TrialOf(l.facts.solution);
  std::vector<json> nudgeScripts;
  std::vector<std::pair<size_t, size_t>> ranges;
  // Appends a trial's nudges to the common batch and notes where they lie in it, so that all of
  // them can be played in one go.
  auto addNudges = [&](const Trial& t) {
    const size_t from = nudgeScripts.size();
    for (const Trial& n : Perturbations(t)) nudgeScripts.push_back(TrialScript(l.facts, n));
    ranges.push_back({from, nudgeScripts.size() - from});
  };
  // The order matters below: ranges[k] belongs to winners[k], and the shipped solution's range is
  // the last.
  for (size_t w : winners) addNudges(trials[w]);
  const bool hasShipped = !shipped.waypoints.empty();
  if (hasShipped) addNudges(shipped);
  // The timing window of the best: its first wait swept from 0 to the latest send.
  size_t sweepFrom = nudgeScripts.size(), sweepCount = 0;
  if (!winners.empty()) {
    // Thirteen runs, from 0 to 6 s; only the first wait changes and later holds keep theirs.
    for (double d = 0; d <= kLatestSend + 1e-9; d += kSendStep, ++sweepCount) {
      Trial t = trials[winners[0]];
      t.holds[0].wait = d;
      nudgeScripts.push_back(TrialScript(l.facts, t));
    }
  }
  const std::vector<RunResult> nudged = PlayScripts(nudgeScripts, jobs);

  size_t best = winners.empty() ? 0 : winners[0];
  double bestRobust = -1;
  for (size_t k = 0; k < winners.size(); ++k) {
    const double r = Share(nudged, ranges[k].first, ranges[k].second, stars);
    // The small margin lets the earlier winner, the one with fewer bends or a shorter wait, keep
    // its place on a tie.
    if (r > bestRobust + 1e-9) {
      bestRobust = r;
      best = winners[k];
    }
  }
  // -1 stands for "no shipped solution" in the summary line.
  const double shippedRobust = hasShipped ? Share(nudged, ranges.back().first, ranges.back().second, stars) : -1;
  double window = 0;
  if (sweepCount > 0) {
    // The widest run of winning waits.
    double run = 0;
    for (size_t i = 0; i < sweepCount; ++i) {
      // Each win adds one step and a loss starts again from 0: three wins in a row give 1.5 s, a
      // single one 0.5 s.
      run = nudged[sweepFrom + i].Won(stars) ? run + kSendStep : 0;
      window = std::max(window, run);
    }
  }

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  if (verbose) {
    for (size_t i = 0; i < trials.size(); ++i) {
      std::printf("  route %zu: %zu waypoints, first wait %.2f s -> %s, %d stars, bends %s\n", i,
                  trials[i].waypoints.size(), wait(i), found[i].exitCode == 0 && found[i].reported ? "reported" : "no result",
                  found[i].stars, Bends(found[i]).c_str());
    }
  }
  std::printf("%s: %zu plausible routes, %.0f%% win with %d stars\n", file.c_str(), trials.size(), winShare * 100, stars);
  if (winners.empty()) {
    std::printf("%s: no route found that wins with %d stars", file.c_str(), stars);
    if (hasShipped) std::printf("; the shipped solution's robustness %.0f%%", shippedRobust * 100);
    std::printf(" (%.1f s)\n", seconds);
    // Has the same fields in the same order as the summary of a found route, with "-" where there
    // is no value.
    std::printf("solve-summary %s found 0 robustness - shipped %.2f share %.3f bends - window - seconds %.1f\n",
                l.facts.asset.c_str(), shippedRobust, winShare, seconds);
    return 1;
  }
  const Trial& t = trials[best];
  std::printf("%s: best route: bends %s, %zu waypoints, first wait %.2f s, robustness %.0f%% of %zu nudges\n",
              file.c_str(), Bends(found[best]).c_str(), t.waypoints.size(), t.holds[0].wait, bestRobust * 100,
              Perturbations(t).size());
  std::printf("%s: timing window %.2f s (the first wait from 0 to %.0f s in steps of %.2f)\n", file.c_str(), window, kLatestSend, kSendStep);
  if (hasShipped) std::printf("%s: the shipped solution's robustness %.0f%%\n", file.c_str(), shippedRobust * 100);
  std::printf("solve-summary %s found 1 robustness %.2f shipped %.2f share %.3f bends %zu window %.2f seconds %.1f\n",
              l.facts.asset.c_str(), bestRobust, shippedRobust, winShare, found[best].bends.size(), window, seconds);
  if (write) {
    const std::string out = AssetPath(l.facts.asset.substr(0, l.facts.asset.size() - 5) + ".solution.json");
    std::ofstream f(out);
    // The stars and figures this run reached become the script's expectations, so a later play of
    // the file checks for the same outcome. The steps before the head press are kept from the old
    // solution if there was one.
    f << TrialScript(l.facts, t, found[best].stars, found[best].saved).dump(2) << "\n";
    if (!f) {
      std::fprintf(stderr, "solve: cannot write %s\n", out.c_str());
      return 3;
    }
    std::printf("%s: wrote %s\n", file.c_str(), out.c_str());
  }
  EndToolRun();
  return 0;
}

}  // namespace tellomi::level_tools
