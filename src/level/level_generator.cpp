/*
 * Turns a (mode, number) pair into a map object and relays its result. Init caches the maps of
 * each holder by position; SetUp hides the previous map, looks up the new one and starts it with
 * this loader as its listener, so a finish travels from the map through OnFinished to the listener
 * given to SetUp. HasMap and ActivateMap read the holders directly and work without Init.
 */
#include "level/level_generator.h"

#include <stdexcept>
#include <string>

#include "level/level_rules.h"
#include "platform/content/content_error.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(LevelGenerator);
TELLOMI_REGISTER_COMPONENT(LevelGap);

void LevelGenerator::Fields(FieldVisitor& v) {
  v("mapholder", mapholder);
  v("listLevel", listLevel);
  v("selectedLevelMap", selectedLevelMap);
  v("isInit", isInit);
}

void LevelGenerator::Awake() {
  if (!ClaimInstance()) LogWarn("LevelGenerator: a second loader was created; the first stays");
  // A level file that lost its map would otherwise read as a level not shipped yet.
  for (GameObject* holder : mapholder) {
    if (!holder) continue;
    // Each live child must carry a LevelMap or a LevelGap. Stopping here with the child's path
    // exposes a broken level file at load time.
    for (GameObject* child : holder->Children())
      if (!child->IsDestroyed() && !child->GetComponent<LevelMap>() &&
          !child->GetComponent<LevelGap>())
        throw ContentError(child->Path() + ": a level without its LevelMap component");
  }
}

void LevelGenerator::OnDestroy() {
  ReleaseInstance();
}

void LevelGenerator::Init() {
  if (isInit) return;
  isInit = true;
  levelMaps.assign(TOTAL_MODE, {});
  for (int m = 0; m < TOTAL_MODE; ++m) {
    if (static_cast<size_t>(m) >= mapholder.size() || !mapholder[static_cast<size_t>(m)]) continue;
    GameObject* holder = mapholder[static_cast<size_t>(m)];
    const int total = LevelRules::GetTotalLevel(static_cast<GameMode>(m));
    for (int i = 0; i < total; ++i) {
      GameObject* child = holder->Child(static_cast<size_t>(i));
      if (!child) break;
      // A gap is stored as null to keep index = level - 1 for the maps after it; SetUp treats that
      // null as a missing map.
      levelMaps[static_cast<size_t>(m)].push_back(child->GetComponent<LevelMap>());
    }
  }
}

// The previous map is hidden before the lookup, so it stays hidden even when an exception follows.
void LevelGenerator::SetUp(IOnLevelFinished* listener, const LevelDataPtr& levelData) {
  Init();
  Clean();
  selectedLevelData = levelData;
  listenner = listener;
  if (!levelData) throw std::out_of_range("LevelGenerator::SetUp: no level");
  LogInfo("level set-up: {} {}", ModeName(levelData->mode), levelData->level);
  const auto m = static_cast<size_t>(levelData->mode);
  // Level 1 is index 0. For level 0 the cast wraps to a huge value, but the test for level < 1
  // below rejects it before the list is indexed.
  const auto index = static_cast<size_t>(levelData->level - 1);
  if (m >= levelMaps.size() || levelData->level < 1 || index >= levelMaps[m].size() ||
      !levelMaps[m][index]) {
    throw std::out_of_range("no map for " + std::string(ModeName(levelData->mode)) + " level " +
                            std::to_string(levelData->level));
  }
  selectedLevelMap = levelMaps[m][index];
  selectedLevelMap->SetUp(levelData, this);
  listLevel = HolderOf(levelData->mode);
}

// Only hides the map; its working copy is dropped by the map's own Clean or HideLevel.
void LevelGenerator::Clean() {
  if (selectedLevelMap) selectedLevelMap->Object().SetActive(false);
}

// The skipped flag is not passed on: the listener receives false whatever the map reported.
void LevelGenerator::OnFinished(LevelMap* levelMap, int totalStar, bool /*isSkipped*/) {
  if (listenner) listenner->OnFinished(levelMap, totalStar, false);
}

GameObject* LevelGenerator::HolderOf(GameMode mode) const {
  const auto m = static_cast<size_t>(mode);
  if (m >= mapholder.size() || !mapholder[m])
    throw std::out_of_range("no map holder for " + std::string(ModeName(mode)));
  return mapholder[m];
}

namespace {
// Child `level` - 1 of the holder, when it is a map.
LevelMap* MapAt(GameObject* holder, int level) {
  GameObject* child =
      holder && level >= 1 ? holder->Child(static_cast<size_t>(level - 1)) : nullptr;
  return child ? child->GetComponent<LevelMap>() : nullptr;
}
}  // namespace

// An unknown mode, an empty holder slot, a number out of range and a gap all answer false.
bool LevelGenerator::HasMap(GameMode mode, int level) const {
  const auto m = static_cast<size_t>(mode);
  return MapAt(m < mapholder.size() ? mapholder[m] : nullptr, level) != nullptr;
}

LevelMap* LevelGenerator::ActivateMap(GameObject* holder, int level) const {
  LevelMap* map = MapAt(holder, level);
  if (!map) {
    throw std::out_of_range("no map " + std::to_string(level) + " under " +
                            (holder ? holder->Path() : std::string("(no holder)")));
  }
  map->Object().SetActive(true);
  return map;
}

}  // namespace tellomi
