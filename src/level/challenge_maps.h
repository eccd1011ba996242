#pragma once

#include <vector>

#include "level/level_map.h"

namespace tellomi {

class Human;

// Hurry up: the rescue must be over before the countdown runs out. At the time-out every figure
// still sliding dies (uncounted), and one continue per run brings them back with a full
// countdown. Only 3 or 0 stars.
class TimeLevelMap : public LevelMap {
 public:
  static constexpr int kTimeOutVibrationMs = 70;

  int targetTime = 5;  // (E) seconds
  float timer = 0;
  bool didUseContinue = false;
  // The countdown stands still: before the start countdown ends, and from a time-out or a
  // report until a continue.
  bool isChecking = false;
  bool canContinue = false;
  std::vector<Human*> killedHuman;

  void Fields(FieldVisitor& v) override;
  void Update() override;

  void SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) override;
  void AddPeople() override;
  void RemovePeople() override;
  bool CanContinue() const override { return canContinue; }
  void Revive() override;
  // The time-out.
  void Check();
  int GetTime() const { return targetTime; }

 private:
  void Report(int stars);
  // Each set-up is a new run; a start countdown of an older run must not start this one.
  int run_ = 0;
};

// Limit: the rope may not grow past `maxLength`; counts and stars as a normal map.
class LimitLevelMap : public LevelMap {
 public:
  float maxLength = 10;  // (E) world units

  void Fields(FieldVisitor& v) override;
  void SetUp(const LevelDataPtr& data, IOnLevelFinished* listener) override;
};

}  // namespace tellomi
