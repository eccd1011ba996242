#pragma once

#include <functional>

#include "level/level_data.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

// The in-game HUD as the level side sees it: set up for a level, the rescue target, the rope
// meter. The HUD screen implements it; the level controller links it as its `ui`.
class LevelHud : public Component, public SingleInstance<LevelHud> {
 public:
  virtual void SetUp(const LevelDataPtr& data) = 0;
  virtual void Clean() = 0;
  virtual void Hide() = 0;
  virtual void UpdateTarget(int current, int total) = 0;
  // Rope length left (units) and the fraction left.
  virtual void SetLength(float meter, float time) = 0;
  // The Hardest map's round, from 0.
  virtual void UpdateRound(int /*currentRound*/) {}
  // The timed map's start countdown; `done(false)` when it has run.
  virtual void StartCountDown(std::function<void(bool)> done) {
    if (done) done(false);
  }
  // Whole seconds left and the fraction left.
  virtual void SetTimer(int /*second*/, float /*time*/) {}
};

}  // namespace tellomi
