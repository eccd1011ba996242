/*
 * Checks level files against the rules their maps must keep, prints each breach and turns the
 * result into an exit code. CheckLevels gathers the levels, and CheckContract loads each one,
 * fills in its facts and fingerprint and hands on to CountKinds and CheckLayout. Scripts for the
 * solutions and the straight ropes collect in one list and are played together, each Level keeping
 * its index into the results. Variety is compared last, because the bends of a fingerprint come
 * from those runs. Problems gather in each Level through Fail until the final printout.
 */
#include "tools/level_check.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "figures/human.h"
#include "level/hard_challenge_map.h"
#include "level/level_data.h"
#include "level/level_map.h"
#include "level/level_rules.h"
#include "objects/laser.h"
#include "objects/obstance.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/graphics/renderers.h"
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

// Folder names, parallel to kHolders: MainSceneTemplates uses one index for both, so a new mode
// must go into the same place in each.
constexpr const char* kModes[] = {"normal", "challenge", "time", "limit"};
constexpr const char* kHolders[] = {"Normal", "Challenge", "Time", "Limit"};
// EN must stay first: CheckLevels compares table 0 with the levelSub written in the map.
constexpr const char* kLanguages[] = {"EN", "DU", "JP", "KOR", "CN"};

// The window shapes the game supports, width over height.
struct Shape {
  const char* name;
  float aspect;
};
// CheckLayout stops at the first shape that fails, so this order decides which window a problem
// names.
constexpr Shape kShapes[] = {
    {"9:16", 9.f / 16}, {"9:19.5", 9.f / 19.5f}, {"9:21", 9.f / 21}, {"3:4", 3.f / 4}, {"16:9", 16.f / 9}};
// Everything that matters stays this close to the centre; the walls stand just outside 9:16.
constexpr float kStageHalfWidth = 3.4f;
constexpr float kOrthoSize = 7.5f;
// 7.5 × 9 / 16 = 4.22 units. A window narrower than 9:16 keeps this half width and gains height
// instead.
constexpr float kMinHalfWidth = kOrthoSize * 9 / 16;
// The HUD in world units, measured from the view's edges (the interface keeps its phone
// proportions in every shape): the top bar, the hold control at the bottom centre, the
// fast-forward button in the bottom-left corner.
constexpr float kTopBar = 3.4f;
constexpr float kHoldHalfWidth = 1.8f, kHoldHeight = 3.1f;
constexpr float kFastWidth = 1.6f, kFastHeight = 1.9f;

// One breach: the short rule name is printed between the file and the text.
struct Problem {
  std::string rule, text;
};

struct Level {
  std::string file;  // as named on the command line, or the asset path
  LevelFacts facts;
  std::string mapType;
  std::string levelSub;
  // Set at the very end of CheckContract. A level that returned early stays false and is left out
  // of the levelSub comparison, the straight-rope trial and the variety check.
  bool loaded = false;
  bool reported = false;      // named on the command line, or all when none is
  bool chapterStart = false;  // first two of a chapter: a straight rope may win
  Fingerprint print;
  std::vector<Problem> problems;
  // Indexes into the scripts list and so into the results of PlayScripts; -1 means that no run was
  // queued.
  int solutionRun = -1, straightRun = -1;
  void Fail(std::string rule, std::string text) { problems.push_back({std::move(rule), std::move(text)}); }
};

std::string Fmt(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

// Visits an object before its children. A return inside fn ends that one visit only, so the
// children are still walked.
template <typename Fn>
void ForEachObject(GameObject* root, const Fn& fn) {
  fn(*root);
  for (size_t i = 0; i < root->ChildCount(); ++i) ForEachObject(root->Child(i), fn);
}

// Starts at the parent, so the object's own tag does not count, and ends before `stop`, whose tag
// does not count either.
bool HasTaggedAncestor(const GameObject& o, std::string_view tag, const GameObject* stop) {
  for (const GameObject* p = o.Parent(); p && p != stop; p = p->Parent())
    if (p->CompareTag(tag)) return true;
  return false;
}

// Finds how many figures the house can hold by following the firedHouse path of the stage's
// HumanController and counting the children of the node it leads to. The first path part stands
// for the top object, where the walk already begins: "Stage/House/Spots" descends to House and
// then to Spots. A path that breaks off gives 0, and CheckContract then skips the limit.
int HouseCapacity() {
  json stage = ReadJsonFile(AssetPath("templates/gameplay_stage.json"));
  std::string link;
  if (!stage.is_object()) return 0;
  for (const json& c : stage["objects"][0]["components"])
    if (c.value("type", "") == "HumanController") link = c.value("firedHouse", "");
  const json* node = &stage["objects"][0];
  std::string rest = link.find('/') == std::string::npos ? "" : link.substr(link.find('/') + 1);
  while (!rest.empty()) {
    const std::string part = rest.substr(0, rest.find('/'));
    rest = rest.find('/') == std::string::npos ? "" : rest.substr(rest.find('/') + 1);
    // The loop does not stop at a match, so among children of the same name the last one is
    // followed.
    const json* next = nullptr;
    if (node->contains("children"))
      for (const json& child : (*node)["children"])
        if (child.value("name", "") == part) next = &child;
    if (!next) return 0;
    node = next;
  }
  return node->contains("children") ? static_cast<int>((*node)["children"].size()) : 0;
}

// Component types that say nothing of a level's idea.
bool IsPlumbing(std::string_view type) {
  // Human, Obstance, Laser and LaserDelay are listed because CountKinds already counts them as
  // friend, peg, laser and timed laser. Left out of this set, they could be counted a second time
  // under their type name.
  static const std::set<std::string_view> plumbing = {
      "SpriteRenderer", "CircleCollider2D", "BoxCollider2D", "PolygonCollider2D",
      "EdgeCollider2D", "CapsuleCollider2D", "Rigidbody2D", "Text", "LineRenderer",
      "Animator", "HingeJoint2D", "DistanceJoint2D", "SpringJoint2D", "FixedJoint2D",
      "SliderJoint2D", "WheelJoint2D", "ParticleSystem", "TrailRenderer", "AudioSource",
      "Human", "Obstance", "Laser", "LaserDelay", "TextMesh"};
  // The suffix test covers the map component of any mode without naming each type.
  return plumbing.count(type) > 0 || type.ends_with("LevelMap");
}

std::map<std::string, std::string> ReadTable(const char* language) {
  std::map<std::string, std::string> out;
  const json t = ReadJsonFile(AssetPath(std::string("lang/") + language + "_Language_Data.json"));
  // A table without an items array gives an empty map, so every level then reports its subtitle as
  // missing from that language.
  if (!t.is_object() || !t.contains("items") || !t["items"].is_array()) return out;
  for (const json& item : t["items"]) {
    if (!item.is_object() || !item.contains("key") || !item["key"].is_string()) continue;
    // Keys are folded to lower case to match the lower-case key that CheckLevels builds. Of two
    // keys that differ in case alone, the later item wins.
    std::string key = item["key"].get<std::string>();
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    out[key] = item.value("value", "");
  }
  return out;
}

// "…/levels/normal/007.json" → mode and number, or why not.
std::string ParseName(Level& l) {
  const fs::path p(l.file);
  const std::string name = p.filename().string();
  const std::string mode = p.parent_path().filename().string();
  // The length is tested first because substr(3) throws on a name shorter than three characters.
  // With eight characters and ".json" at the end, exactly three are left for the number.
  if (name.size() != 8 || name.substr(3) != ".json" ||
      !std::all_of(name.begin(), name.begin() + 3, [](unsigned char c) { return std::isdigit(c); }))
    return "the file must be named NNN.json (three digits)";
  if (std::find(std::begin(kModes), std::end(kModes), mode) == std::end(kModes))
    return "the file must sit in a mode folder (normal, challenge, time, limit), not '" + mode + "'";
  // The facts are filled in only after both checks have passed, so a refused name leaves them
  // untouched.
  l.facts.mode = mode;
  l.facts.number = std::stoi(name.substr(0, 3));
  // Rebuilt from the mode and the name alone. A file named through another directory is therefore
  // checked as the game's own asset of that mode and number.
  l.facts.asset = "levels/" + mode + "/" + name;
  return {};
}

// The main scene's holder of each mode, by folder.
std::map<std::string, std::vector<std::string>> MainSceneTemplates() {
  std::map<std::string, std::vector<std::string>> out;
  const json scene = ReadJsonFile(AssetPath("scenes/main.json"));
  if (!scene.is_object()) return out;
  for (const json& o : scene["objects"]) {
    if (o.value("name", "") != "Levels" || !o.contains("children")) continue;
    for (const json& h : o["children"]) {
      for (size_t m = 0; m < std::size(kModes); ++m) {
        if (h.value("name", "") != kHolders[m] || !h.contains("children")) continue;
        // A child without a template still adds an empty entry. The position in the list is the
        // child index, and CheckLevels expects level n at index n - 1.
        for (const json& c : h["children"]) out[kModes[m]].push_back(c.value("template", ""));
      }
    }
  }
  return out;
}

// Gathers the points that matter and tests each against the stage width and then against the view
// and the HUD in every window shape. Points are tested, not extents, which is why the roof and the
// ambulance have entries of their own. For a tall map the width is the sole test.
void CheckLayout(Level& l, GameObject* tmpl, const LevelMap& map, bool tall) {
  struct Thing {
    std::string what;
    Vec2 at;
    bool moves = false;  // a moving part may start behind the HUD (a block that falls in)
  };
  std::vector<Thing> things;
  const Vec2 s = l.facts.start, e = l.facts.end;
  things.push_back({"the house", s});
  things.push_back({"the house's roof", Vec2(s.x, s.y + 2.1f)});
  things.push_back({"the rescue point", e});
  // The ambulance stands on the outer side of the rescue point: 0.79 to the right when isEndRight
  // is set, otherwise 0.79 to the left.
  const float away = map.isEndRight ? 1.f : -1.f;
  things.push_back({"the ambulance", Vec2(e.x + away * 0.79f, e.y - 0.6f)});
  ForEachObject(tmpl, [&](GameObject& o) {
    const Vec3 p = o.GetTransform().Position();
    const Vec2 at(p.x, p.y);
    // The chain enters an object once at most. A saw below another saw is skipped, since the outer
    // one stands for both. The last branch takes what is left among the direct children of the
    // template's first child and marks them as moving, so a peg placed there still counts as
    // fixed.
    if (o.GetComponent<Obstance>()) things.push_back({o.Path(), at});
    else if (o.CompareTag("Saw") && !HasTaggedAncestor(o, "Saw", tmpl)) things.push_back({o.Path(), at});
    else if (o.CompareTag("Spike")) things.push_back({o.Path(), at});
    else if (o.GetComponent<Laser>() || o.GetComponent<LaserDelay>()) things.push_back({o.Path(), at});
    else if (o.GetComponent<Human>()) things.push_back({o.Path(), at});
    else if (o.Parent() && o.Parent() == tmpl->Child(0)) things.push_back({o.Path(), at, true});
  });
  for (const Thing& t : things) {
    // The stage width does not depend on the window, so this is reported once and the shapes are
    // skipped.
    if (std::abs(t.at.x) > kStageHalfWidth + 1e-3f) {
      l.Fail("layout", t.what + " at x " + Fmt(t.at.x) + " is outside the stage (x within ±" +
                           Fmt(kStageHalfWidth) + ")");
      continue;
    }
    if (tall) continue;  // a Hardest map runs down through several screens
    for (const Shape& shape : kShapes) {
      // For 9:19.5, 7.5 × 0.4615 = 3.46 is less than 4.22, so the half width stays 4.22 and the
      // half height grows to 4.22 / 0.4615 = 9.14. For 16:9 the half height stays 7.5 and the half
      // width becomes 13.33.
      const float halfW = std::max(kMinHalfWidth, kOrthoSize * shape.aspect);
      const float halfH = shape.aspect >= 9.f / 16 ? kOrthoSize : halfW / shape.aspect;
      std::string hit;
      // The margin of 0.2 puts the limit at 7.3 when the half height is 7.5. This test comes
      // before the one for moving parts, so they too must start in view.
      if (std::abs(t.at.y) > halfH - 0.2f) hit = "is out of view";
      else if (t.moves) continue;
      else if (t.at.y > halfH - kTopBar) hit = "is under the top bar";
      else if (std::abs(t.at.x) < kHoldHalfWidth && t.at.y < -halfH + kHoldHeight) hit = "is under the hold control";
      else if (t.at.x < -halfW + kFastWidth && t.at.y < -halfH + kFastHeight) hit = "is under the fast-forward button";
      if (!hit.empty()) {
        l.Fail("layout", t.what + " at (" + Fmt(t.at.x) + ", " + Fmt(t.at.y) + ") " + hit +
                             " in a " + shape.name + " window");
        // One report per thing is enough; the remaining shapes would mostly repeat it.
        break;
      }
    }
  }
  // The roof point lies 2.1 above the house, so a house at 2.0 puts it at 4.1, just where the top
  // bar begins in the lowest view (7.5 - 3.4).
  if (!tall && s.y > 2.0f + 1e-3f)
    l.Fail("layout", "the house stands at y " + Fmt(s.y) + "; above 2.0 its roof meets the HUD");
  if (!tall && e.y < -3.5f - 1e-3f)
    l.Fail("layout", "the rescue point at y " + Fmt(e.y) + " is below −3.5, near the hold control");
}

// An object's kinds: what its tag makes it (a saw, a spike, a peg, a friend, a beam) and its
// first telling component (what moves or works it). Parts inside an object that already counted
// (a saw's blade, a beam's line, a glass's pieces) belong to it; a saw carried by a platform
// still counts as a saw.
void CountKinds(GameObject* o, std::map<std::string, int>& kinds, bool top = true,
                bool insideCounted = false, const std::set<std::string>& tagsAbove = {}) {
  std::string tagKind, compKind;
  // The first call gets the template itself, which has no kind of its own; the recursion passes
  // false for `top`.
  if (!top) {
    // The first component that is not plumbing decides, so the order of an object's components
    // matters and a second telling one goes uncounted.
    for (const auto& c : o->Components()) {
      const std::string_view type = c->TypeName();
      if (!type.empty() && !IsPlumbing(type)) {
        compKind = std::string(type);
        break;
      }
    }
    // The scale is the world one, so a peg enlarged by its parent counts as big too. Big and small
    // pegs are separate kinds, and swapping one for the other changes the fingerprint by 2.
    if (o->GetComponent<Obstance>()) tagKind = o->GetTransform().LossyScale().x >= 1.5f ? "big peg" : "peg";
    else if (o->GetComponent<Human>()) tagKind = "friend";
    else if (o->GetComponent<Laser>()) tagKind = "laser";
    else if (o->GetComponent<LaserDelay>()) tagKind = "timed laser";
    else if (o->CompareTag("Spike")) tagKind = "spike";
    else if (o->CompareTag("Saw") && compKind != "Bomb") tagKind = "saw";
    // A spike is counted through its tag, so the component of the same name must not add a second
    // entry.
    if (compKind == "Spike") compKind.clear();
  }
  // Two different guards work here. A tag kind is blocked only by the same tag kind further up,
  // while a component kind is blocked by anything counted above it. A saw below a counted platform
  // thus adds a saw, but a telling component on that saw adds nothing. The set is copied for each
  // object, so siblings do not affect one another.
  std::set<std::string> tags = tagsAbove;
  bool counted = insideCounted;
  if (!tagKind.empty() && !tagsAbove.count(tagKind)) {
    kinds[tagKind]++;
    tags.insert(tagKind);
    counted = true;
  }
  if (!compKind.empty() && !insideCounted) {
    kinds[compKind]++;
    counted = true;
  }
  for (size_t i = 0; i < o->ChildCount(); ++i) CountKinds(o->Child(i), kinds, false, counted, tags);
}

// A breach that leaves later checks nothing to work on returns at once; the others are noted and
// the checks go on, so one run can report several. The scene is local to this call, so whatever
// the later stages need is copied into the Level.
void CheckContract(Level& l, int capacity) {
  Scene scene;
  std::vector<GameObject*> tops;
  try {
    tops = LoadScene(scene, l.facts.asset);
  } catch (const std::exception& ex) {
    l.Fail("load", ex.what());
    return;
  }
  if (tops.size() != 1) return l.Fail("contract", "the file must hold exactly one top object");
  GameObject* root = tops[0];
  LevelMap* map = root->GetComponent<LevelMap>();
  if (!map) return l.Fail("contract", "the top object carries no LevelMap");
  l.mapType = std::string(map->TypeName());
  const bool tall = l.facts.mode == "challenge";
  if (root->ChildCount() < 1 || root->Child(0)->Name() != "Template")
    return l.Fail("contract", "child 0 of the map must be \"Template\"");
  GameObject* tmpl = root->Child(0);
  if (tmpl->ActiveSelf()) l.Fail("contract", "the template must be inactive (it is cloned, never played)");
  if (tmpl->ChildCount() < 1 || tmpl->Child(0)->Name() != "Dynamic")
    l.Fail("contract", "the template's first child must be \"Dynamic\"");
  GameObject* fixed = tmpl->Find("Static");
  GameObject* start = fixed ? fixed->Find("StartPosition") : nullptr;
  GameObject* end = fixed ? fixed->Find("EndPosition") : nullptr;
  if (!start || !end) return l.Fail("contract", "Template/Static needs StartPosition and EndPosition");
  const Vec3 sp = start->GetTransform().Position(), ep = end->GetTransform().Position();
  // Needed before CheckLayout runs below, and used again for the straight-rope trial.
  l.facts.start = Vec2(sp.x, sp.y);
  l.facts.end = Vec2(ep.x, ep.y);
  l.facts.house = map->totalManInHouse;
  l.levelSub = map->levelSub;
  l.print.startRight = map->isStartRight;
  l.print.endRight = map->isEndRight;
  l.print.houseY = sp.y;
  l.print.rescueY = ep.y;

  // Counts every child of Humen, even one reported as no Human. The sum with the house figures is
  // the upper limit for totalManMax and for the target of each round.
  int standing = 0;
  if (GameObject* humen = fixed->Find("Humen")) {
    standing = static_cast<int>(humen->ChildCount());
    for (size_t i = 0; i < humen->ChildCount(); ++i) {
      Human* h = humen->Child(i)->GetComponent<Human>();
      if (!h) l.Fail("contract", humen->Child(i)->Path() + " under Humen is no Human");
      else if (h->isStartHuman) l.Fail("contract", humen->Child(i)->Path() + " would count as a house figure");
    }
  }
  l.facts.standing = standing;
  // Entered as a kind, so the size of the house group adds to the distance between levels: 5
  // figures against 8 add 3.
  l.print.kinds["house figure"] = map->totalManInHouse;
  if (map->totalManInHouse < 1) l.Fail("contract", "totalManInHouse must be at least 1");
  if (capacity > 0 && map->totalManInHouse > capacity)
    l.Fail("contract", "totalManInHouse " + std::to_string(map->totalManInHouse) +
                           " is more than the house holds (" + std::to_string(capacity) + ")");
  if (map->totalManRequire < 1) l.Fail("contract", "totalManRequire must be at least 1");
  if (map->totalManRequire > map->totalManMax) l.Fail("contract", "totalManRequire is above totalManMax");
  // With 5 figures in the house and 2 standing, totalManMax may be 7 at most.
  if (map->totalManMax > map->totalManInHouse + standing)
    l.Fail("contract", "totalManMax is more figures than the level has: three stars out of reach");
  if (map->isTut) {
    GameObject* tut = root->Find("Tut");
    if (!tut || tut->ChildCount() < 2)
      l.Fail("contract", "isTut needs a \"Tut\" child with the drag hint and the hold hint");
  }
  // These checks apply to maps played in rounds. Three entries in targetManCounts call for exactly
  // two children under MidPoints and two under StartPoints.
  if (auto* hard = dynamic_cast<HardChallengeLevelMap*>(map)) {
    const size_t rounds = hard->targetManCounts.size();
    GameObject* mids = tmpl->Find("MidPoints");
    GameObject* starts = tmpl->Find("StartPoints");
    if (rounds < 1) l.Fail("contract", "targetManCounts needs one entry per round");
    // One is added to the child count instead of being taken from `rounds`, which is unsigned and
    // would wrap around when there are no rounds.
    if (!mids || mids->ChildCount() + 1 != rounds)
      l.Fail("contract", "MidPoints needs one child per round but the last");
    if (!starts || starts->ChildCount() + 1 != rounds)
      l.Fail("contract", "StartPoints needs one child per round after the first");
    // The condition tests mids as well, because its absence was only noted above and did not end
    // the method.
    for (size_t i = 0; mids && i < mids->ChildCount(); ++i) {
      GameObject* mid = mids->Child(i);
      // An incomplete mid point is skipped here, since the next check reads its child 0.
      if (mid->ChildCount() < 6) {
        l.Fail("contract", mid->Path() + " needs its six children (zone, signs, board, post, houses)");
        continue;
      }
      auto* zone = mid->Child(0)->GetComponent<CircleCollider2D>();
      if (!zone || !zone->isTrigger || mid->Child(0)->Layer() != NameToLayer("RescueZone"))
        l.Fail("contract", mid->Child(0)->Path() + " must be a trigger circle on the RescueZone layer");
    }
    // Every round is measured by itself against all figures of the map, not against the sum of the
    // rounds.
    for (int need : hard->targetManCounts)
      if (need > map->totalManInHouse + standing)
        l.Fail("contract", "a round needs more arrivals than the map has figures");
  }

  const int obstacle = NameToLayer("Obstacle");
  ForEachObject(tmpl, [&](GameObject& o) {
    if (Obstance* peg = o.GetComponent<Obstance>()) {
      (void)peg;
      auto* circle = o.GetComponent<CircleCollider2D>();
      if (!circle || circle->isTrigger) l.Fail("contract", o.Path() + ": a peg needs a solid circle");
      if (o.Layer() != obstacle) l.Fail("contract", o.Path() + ": a peg must be on the Obstacle layer");
      return;
    }
    if (o.CompareTag("Saw")) {
      if (!o.GetComponent<Collider2D>()) l.Fail("contract", o.Path() + ": a saw without a collider cuts nobody");
    }
    if (o.CompareTag("Ball") && !o.GetComponent<Rigidbody2D>())
      l.Fail("contract", o.Path() + ": a ball needs a body to roll");
    if (o.CompareTag("Block") && !o.GetComponent<Rigidbody2D>())
      l.Fail("contract", o.Path() + ": a block needs a body to fall");
    if (Laser* beam = o.GetComponent<Laser>()) {
      // The mask selects the layers a beam can meet, so 0 selects none.
      if (beam->obstanceMask == 0) l.Fail("contract", o.Path() + ": the beam hits nothing");
    }
    if (LaserDelay* beam = o.GetComponent<LaserDelay>()) {
      if (beam->obstanceMask == 0) l.Fail("contract", o.Path() + ": the beam hits nothing");
      if (beam->onTime <= 0 || beam->offTime <= 0)
        l.Fail("contract", o.Path() + ": a timed beam needs on and off times above 0");
    }
  });
  // Starts from the template, so the map's other children, such as the Tut hints, stay out of the
  // fingerprint.
  CountKinds(tmpl, l.print.kinds);
  CheckLayout(l, tmpl, *map, tall);
  l.loaded = true;
}

// Gives one line for the reports, such as "5 house figure, 2 peg; bends none; house left at y
// 1.00, rescue right at y -2.00". A peg's path is cut to its last part; without a slash, rfind
// gives npos, npos + 1 is 0, and the whole name stays.
std::string Describe(const Fingerprint& f) {
  std::string out;
  for (const auto& [k, n] : f.kinds) out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + k;
  out += "; bends";
  for (const Bend& b : f.bends) out += " " + b.peg.substr(b.peg.rfind('/') + 1) + ":" + b.side;
  if (f.bends.empty()) out += " none";
  out += std::string("; house ") + (f.startRight ? "right" : "left") + " at y " + Fmt(f.houseY) +
         ", rescue " + (f.endRight ? "right" : "left") + " at y " + Fmt(f.rescueY);
  return out;
}

}  // namespace

// Adds up the differences: 1 for each object more or less of a kind, 1 for each changed side of
// the house or the rescue point, 1 for each bend that differs, and half a point per unit of
// height. With 3 pegs against 5, houses on opposite sides and one unit apart in height, that is 2
// + 1 + 0.5 = 3.5.
double FingerprintDistance(const Fingerprint& a, const Fingerprint& b) {
  double d = 0;
  // The union of both key sets, so a kind that one level lacks counts with its full number.
  std::set<std::string> kinds;
  for (const auto& [k, n] : a.kinds) kinds.insert(k);
  for (const auto& [k, n] : b.kinds) kinds.insert(k);
  for (const std::string& k : kinds) {
    const auto ia = a.kinds.find(k), ib = b.kinds.find(k);
    d += std::abs((ia == a.kinds.end() ? 0 : ia->second) - (ib == b.kinds.end() ? 0 : ib->second));
  }
  d += (a.startRight != b.startRight) + (a.endRight != b.endRight);
  // Bends are paired by their place in the list, and those beyond the shorter list cost 1 each.
  // Paired bends are compared by side alone; which peg they go round does not matter.
  const size_t common = std::min(a.bends.size(), b.bends.size());
  d += static_cast<double>(std::max(a.bends.size(), b.bends.size()) - common);
  for (size_t i = 0; i < common; ++i) d += a.bends[i].side != b.bends[i].side;
  d += std::abs(a.houseY - b.houseY) / 2 + std::abs(a.rescueY - b.rescueY) / 2;
  return d;
}

// Returns 1 if a reported level has a problem, otherwise 0. Without names every shipped level is
// reported; with names the others serve only for comparison. `verbose` also prints the
// fingerprints of the reported Normal levels and their nearest neighbours.
int CheckLevels(const std::vector<std::string>& named, bool verbose) {
  const auto began = std::chrono::steady_clock::now();
  BeginToolRun();

  // Every shipped level is loaded for the variety of its chapter; the named ones are reported.
  std::vector<Level> levels;
  for (const char* mode : kModes) {
    const fs::path dir = AssetPath(std::string("levels/") + mode);
    if (!fs::is_directory(dir)) continue;
    std::vector<std::string> shipped;
    for (const auto& e : fs::directory_iterator(dir)) {
      // The length of eight keeps out the NNN.solution.json files, which lie in the same folders
      // and also end in .json.
      const std::string name = e.path().filename().string();
      if (name.size() == 8 && name.ends_with(".json")) shipped.push_back(e.path().string());
    }
    // Directory iteration has no fixed order. Sorting keeps the printout stable, as well as the
    // choice between two equally near levels.
    std::sort(shipped.begin(), shipped.end());
    for (const std::string& f : shipped) {
      Level l;
      l.file = f;
      l.reported = named.empty();
      levels.push_back(std::move(l));
    }
  }
  for (const std::string& f : named) {
    Level l;
    l.file = f;
    l.reported = true;
    // A named file that is also shipped takes over the existing entry, matched by file name and
    // mode folder. As a second entry it would be compared with its own twin and fail the variety
    // check at distance 0.
    if (ParseName(l).empty()) {
      auto same = std::find_if(levels.begin(), levels.end(), [&](Level& s) {
        return !s.reported && fs::path(s.file).filename() == fs::path(f).filename() &&
               fs::path(s.file).parent_path().filename() == fs::path(f).parent_path().filename();
      });
      if (same != levels.end()) {
        same->file = f;
        same->reported = true;
        continue;
      }
    }
    levels.push_back(std::move(l));
  }

  // With named files, only the Normal chapters they belong to are needed beside them.
  if (!named.empty()) {
    std::set<int> chapters;
    // Works on copies because ParseName writes into the facts; the real entries are parsed in the
    // main loop below. Subtracting 1 before dividing puts level 1 into chapter 0.
    for (Level l : levels)
      if (l.reported && ParseName(l).empty() && l.facts.mode == "normal")
        chapters.insert((l.facts.number - 1) / LevelRules::kLevelsPerChapter);
    // Named levels stay even if their name is bad, so that the main loop can report it.
    std::erase_if(levels, [&](Level l) {
      if (l.reported) return false;
      return !ParseName(l).empty() || l.facts.mode != "normal" ||
             !chapters.count((l.facts.number - 1) / LevelRules::kLevelsPerChapter);
    });
  }

  const int capacity = HouseCapacity();
  const auto inScene = MainSceneTemplates();
  // Index i belongs to kLanguages[i]. The tables are read once here and shared by all levels.
  std::map<std::string, std::string> tables[std::size(kLanguages)];
  for (size_t i = 0; i < std::size(kLanguages); ++i) tables[i] = ReadTable(kLanguages[i]);

  std::vector<json> scripts;
  for (size_t i = 0; i < levels.size(); ++i) {
    Level& l = levels[i];
    // A bad name leaves no asset to load, so the remaining checks are skipped for this level.
    if (const std::string bad = ParseName(l); !bad.empty()) {
      l.Fail("name", bad);
      continue;
    }
    // Looks for the asset path, not the path from the command line, since the asset is what
    // CheckContract loads.
    if (!fs::exists(AssetPath(l.facts.asset))) {
      l.Fail("name", "not found under the game's assets as " + l.facts.asset);
      continue;
    }
    CheckContract(l, capacity);
    const auto& holder = inScene.count(l.facts.mode) ? inScene.at(l.facts.mode) : std::vector<std::string>();
    // Level 7 must be child 6. The size is compared first, so a holder that is too short is
    // reported instead of being read past its end.
    if (static_cast<size_t>(l.facts.number) > holder.size() ||
        holder[static_cast<size_t>(l.facts.number) - 1] != l.facts.asset)
      l.Fail("contract", "the main scene's Levels holder does not hold it as child " +
                             std::to_string(l.facts.number - 1));
    // Subtitle in every language.
    const std::string key = "levelsub_" + l.facts.mode + "_" + l.facts.asset.substr(l.facts.asset.size() - 8, 3);
    if (l.loaded && l.levelSub.empty()) l.Fail("subtitle", "the map has no levelSub");
    for (size_t t = 0; t < std::size(kLanguages); ++t) {
      const auto it = tables[t].find(key);
      if (it == tables[t].end()) l.Fail("subtitle", std::string("no \"") + key + "\" in " + kLanguages[t] + "_Language_Data.json");
      else if (t == 0 && l.loaded && it->second != l.levelSub)
        l.Fail("subtitle", "EN \"" + key + "\" is \"" + it->second + "\", the map's levelSub \"" + l.levelSub + "\"");
    }
    // Its solution, and the straight rope.
    const std::string solutionFile = AssetPath(l.facts.asset.substr(0, l.facts.asset.size() - 5) + ".solution.json");
    l.facts.solution = ReadJsonFile(solutionFile);
    if (!fs::exists(solutionFile)) l.Fail("solution", "no " + fs::path(solutionFile).filename().string());
    else if (!l.facts.solution.is_object()) l.Fail("solution", "the solution is not JSON");
    else if (StatedStars(l.facts.solution) < 1)
      l.Fail("solution", "states no stars: its last expect must be {\"dump\": \"/game/stars\", \"equals\": N}");
    // Queued even if it states no stars, so a solution with that problem is still tested for
    // passing and for reaching the rescue point.
    if (l.facts.solution.is_object()) {
      // Taken before push_back, so the size is the index the new script will get.
      l.solutionRun = static_cast<int>(scripts.size());
      scripts.push_back(l.facts.solution);
    }
    // The remainders 0 and 1 are the first two levels of a chapter.
    l.chapterStart = (l.facts.number - 1) % LevelRules::kLevelsPerChapter < 2;
    // Tries the plainest play: one waypoint at the rescue point and one hold from time 0, as long
    // as HoldSecondsFor gives for the house's figures. It is queued for reported Normal levels
    // alone.
    if (l.loaded && l.reported && l.facts.mode == "normal" && !l.chapterStart) {
      Trial straight;
      straight.waypoints = {l.facts.end};
      straight.holds = {{0, HoldSecondsFor(l.facts.house)}};
      // Filled by position, so a change to the order of members in LevelFacts must be repeated
      // here.
      const LevelFacts plain{l.facts.asset, l.facts.mode, l.facts.number, l.facts.house, 0, l.facts.start, l.facts.end, json()};
      l.straightRun = static_cast<int>(scripts.size());
      scripts.push_back(TrialScript(plain, straight));
    }
  }

  // Plays everything in one batch. The results are read by script index, so they must come back in
  // the order of `scripts`.
  const std::vector<RunResult> runs = PlayScripts(scripts, DefaultJobs());
  for (Level& l : levels) {
    if (l.solutionRun >= 0) {
      const RunResult& r = runs[static_cast<size_t>(l.solutionRun)];
      const int stated = StatedStars(l.facts.solution);
      // The stars are compared only after a passing run, so a failed one is not reported for its
      // stars as well.
      if (r.exitCode != 0)
        l.Fail("solution", "does not pass (exit " + std::to_string(r.exitCode) + (r.failure.empty() ? "" : ": " + r.failure) + ")");
      else if (stated > 0 && r.stars != stated)
        l.Fail("solution", "ends with " + std::to_string(r.stars) + " stars, states " + std::to_string(stated));
      // Separate from the exit code, so a failed run can also say that the rope did not connect.
      if (!r.connected) l.Fail("reachable", "the solution's rope never connected to the rescue point");
      // Must happen before the variety loop. A level without a solution run keeps an empty list of
      // bends.
      l.print.bends = r.bends;
    }
    // The bar is three stars; a straight rope that wins with fewer is accepted.
    if (l.straightRun >= 0 && runs[static_cast<size_t>(l.straightRun)].Won(3))
      l.Fail("straight-rope", "a straight rope from the house to the rescue point earns 3 stars");
  }

  // Variety within each Normal chapter; the challenge modes have no chapters.
  auto group = [](const Level& l) {
    // Adds 1 for the reader: level 1 belongs to "normal chapter 1", though the index used above
    // starts at 0.
    return l.facts.mode == "normal" ? "normal chapter " + std::to_string((l.facts.number - 1) / LevelRules::kLevelsPerChapter + 1)
                                    : l.facts.mode;
  };
  for (size_t i = 0; i < levels.size(); ++i) {
    Level& a = levels[i];
    if (!a.loaded) continue;
    if (!a.reported || a.facts.mode != "normal") continue;
    double nearest = 1e9;
    const Level* other = nullptr;
    // Here b may be an unreported level: this comparison is what the neighbours were loaded for.
    for (size_t j = 0; j < levels.size(); ++j) {
      const Level& b = levels[j];
      if (j == i || !b.loaded || b.facts.mode != "normal" || group(b) != group(a)) continue;
      const double d = FingerprintDistance(a.print, b.print);
      if (d < nearest) {
        nearest = d;
        other = &b;
      }
    }
    if (verbose)
      std::printf("%s: %s (nearest %s at %.2f)\n", a.facts.asset.c_str(), Describe(a.print).c_str(),
                  other ? other->facts.asset.c_str() : "none", other ? nearest : 0.0);
    // A level alone in its chapter has no neighbour and passes. A distance equal to kMinVariety
    // passes too.
    if (other && nearest < kMinVariety) {
      char d[16];
      std::snprintf(d, sizeof d, "%.2f", nearest);
      a.Fail("variety", std::string("fingerprint only ") + d + " from " + other->facts.asset + " (at least " +
                            Fmt(static_cast<float>(kMinVariety)) + " within " + group(a) + "): " + Describe(a.print));
    }
  }

  // `checked` counts levels and `failing` counts problems, so one level can raise the second
  // number several times.
  int failing = 0, checked = 0;
  for (const Level& l : levels) {
    // Problems found in levels loaded just for comparison are dropped and do not affect the exit
    // code.
    if (!l.reported) continue;
    ++checked;
    for (const Problem& p : l.problems) {
      std::printf("%s: %s: %s\n", l.file.c_str(), p.rule.c_str(), p.text.c_str());
      ++failing;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf("check-levels: %d level%s, %zu runs, %d problem%s, %.1f s\n", checked, checked == 1 ? "" : "s",
              scripts.size(), failing, failing == 1 ? "" : "s", seconds);
  EndToolRun();
  return failing == 0 ? 0 : 1;
}

}  // namespace tellomi::level_tools
