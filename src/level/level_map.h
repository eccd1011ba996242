#pragma once

#include <string>
#include <string_view>

#include "level/level_data.h"
#include "platform/scene/component.h"

namespace tellomi {

class LevelMap;

// The single report of a level run's outcome. `totalStar` is 0 (lost) to 3.
class IOnLevelFinished {
 public:
  virtual ~IOnLevelFinished() = default;
  virtual void OnFinished(LevelMap* levelMap, int totalStar, bool isSkipped) = 0;
};

// One level: a template of the level's objects, the counts of figures, where the rope starts
// and ends. Each level run works on a fresh copy of the template, so whatever broke in the last
// run is whole again. The challenge maps derive from it. The children a map must have are
// described in docs/level-format.md.
class LevelMap : public Component {
 public:
  // Designer's values (E) and the run's counts.
  int totalManOrigin = 0;
  int totalSavedMan = 0;
  int totalDeadMan = 0;
  // (E) Figures in the house; after the first set-up also the layout's standing figures.
  int totalManInHouse = 0;
  // (E) Rescues for one star, and for three.
  int totalManRequire = 1;
  int totalManMax = 1;
  // Stars decided by the last count.
  int totalEarnedStar = 0;
  std::string levelSub;      // (E)
  bool isTut = false;        // (E)
  bool isStartRight = true;  // (E)
  bool isEndRight = true;    // (E)
  int houseId = -1;
  // Figures of the house alone.
  int totalMan = 0;
  // Working copies made so far; only used in their names.
  int t = 0;
  bool cleaning = false;
  bool isInit = false;
  bool isAttached = false;
  bool undecidedAfterRescue = false;  // figures left behind, but someone still moved

  // Objects of the map.
  GameObject* content = nullptr;
  GameObject* tempMap = nullptr;
  GameObject* cloneMap = nullptr;
  GameObject* dynamicObj = nullptr;
  GameObject* dynamicContent = nullptr;
  GameObject* cloneDynamicObj = nullptr;
  GameObject* startPos = nullptr;
  GameObject* endPos = nullptr;
  GameObject* tutHolder = nullptr;

  // Runtime only.
  LevelDataPtr levelData;
  IOnLevelFinished* listenner = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Update() override;

  virtual void Clean();
  virtual void SetUp(const LevelDataPtr& data, IOnLevelFinished* listener);
  virtual void Init();
  virtual void Attach(GameObject* source);
  virtual void AddPeople();
  virtual void RemovePeople();

  // The continue offer after a lost run; only the timed map offers one.
  virtual bool CanContinue() const { return false; }
  virtual void Revive() {}
  // The HUD's round dots: a Hardest map's rounds plus one; 1 for every other map.
  virtual int GetTotalRound() const { return 1; }

  void Finish();
  void HideLevel();
  // Shows the map and freezes game time for the start.
  void Active();
  void Deactive();
  void MakeClone();
  bool ReverseStep();
  void OnClean() { cleaning = true; }

  // Stars for S rescues: -1 while S is below the requirement. `onRescue` is the rescue count's
  // form, where a requirement equal to the three-star count gives 3 at once.
  int StarRule(bool onRescue) const;

 protected:
  // Takes the template (child 0) and its moving parts if not taken yet.
  void TakeTemplate();
  // Game time stands still for LEVEL_WAIT_TIME of real time.
  Sequence StartFreeze();
  void SubscribeTutorial();
  // Destroys a working object now and forgets it.
  void Drop(GameObject*& object);
};

}  // namespace tellomi
