#pragma once

#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "level/level_map.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

// Holds the place of a level number not shipped yet, so that later chapters' first levels keep
// their numbers: its level reads as missing (the coming-soon notice), like one past the end.
class LevelGap final : public Component {};

// The level loader: finds the map of a (mode, number) pair among the map holders and hands it
// the level. The maps of mode m's levels 1, 2, ... are the children, in order, of holder m.
class LevelGenerator final : public Component,
                             public SingleInstance<LevelGenerator>,
                             public IOnLevelFinished {
 public:
  std::vector<GameObject*> mapholder;
  GameObject* listLevel = nullptr;
  LevelMap* selectedLevelMap = nullptr;
  bool isInit = false;

  // Runtime only.
  std::vector<std::vector<LevelMap*>> levelMaps;
  LevelDataPtr selectedLevelData;
  IOnLevelFinished* listenner = nullptr;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override;

  // Collects each mode's maps once; a holder with fewer children than levels gives a shorter
  // list.
  void Init();
  // Throws std::out_of_range when the mode has no map for the level (a content error).
  void SetUp(IOnLevelFinished* listener, const LevelDataPtr& levelData);
  void Clean();
  void OnFinished(LevelMap* levelMap, int totalStar, bool isSkipped) override;

  // The holder of a mode's maps; throws std::out_of_range when the scene has none.
  GameObject* HolderOf(GameMode mode) const;
  // Child `level` - 1 of the mode's holder, activated: the entry contract's map. Throws
  // std::out_of_range when it is missing or carries no LevelMap.
  LevelMap* ActivateMap(GameObject* holder, int level) const;
  // Whether this build ships a map for the level: a build may carry fewer levels than the
  // level counts allow.
  bool HasMap(GameMode mode, int level) const;
};

}  // namespace tellomi
