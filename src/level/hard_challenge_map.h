#pragma once

#include <vector>

#include "level/level_map.h"

namespace tellomi {

class Human;
class TextMesh;

// Hardest: rounds down one tall map. Each round but the last ropes the crowd from its house to
// a mid-point house, whose board counts the arrivals against the round's target; the mid-point
// then becomes the next start, the figures picked up on the way join the crowd and the camera
// follows. The last round ends at the plane. Only 3 or 0 stars.
class HardChallengeLevelMap : public LevelMap {
 public:
  // Each round starts this much lower than the one before; the camera follows.
  static constexpr float kRoundDrop = 9.6f;
  // Standing figures within this height of a round's band count for it.
  static constexpr float kBandHalfHeight = 8;
  static constexpr float kRoundChangeDelay = 0.5f;

  int currentRound = 0;
  int totalSavedManTilNow = 0;
  int totalDeadManTilNow = 0;
  // (E) Arrivals each round needs; the last entry is the plane's.
  std::vector<int> targetManCounts;
  int totalManInLand = 0;
  std::vector<TextMesh*> boardTexts;
  std::vector<GameObject*> midPoints;
  std::vector<GameObject*> houseTransforms;
  std::vector<GameObject*> startPoints;
  std::vector<Human*> men;
  bool firstTouch = true;

  void Fields(FieldVisitor& v) override;
  void Update() override;

  void SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) override;
  void Init() override;
  void Attach(GameObject* source) override;
  void AddPeople() override;
  void RemovePeople() override;
  int GetTotalRound() const override { return static_cast<int>(targetManCounts.size()) + 1; }

  void PrepareRound(int round);
  // The current round's mid-point house catches fire.
  void Ignite();
  // Standing figures in the current round's band.
  int GetTotalManOnTrack() const;
  void DelayGetHumanReady();
  void DelaySetHumanAmbulance();

  int Rounds() const { return static_cast<int>(targetManCounts.size()); }
  bool IsLastRound() const { return currentRound == Rounds() - 1; }
  // Where the camera rig goes for the current round.
  float CameraTarget() const;

 private:
  // Step 4 of an arrival, shared with a death: the round is done when its target is met.
  void RoundDoneCheck();
  void ShowBoard();
  Sequence FollowCamera(float y);
  Sequence Later(float seconds, void (HardChallengeLevelMap::*step)());
  bool finished_ = false;
};

}  // namespace tellomi
