#pragma once

#include <functional>

#include "level/level_data.h"
#include "progress/pref_keys.h"

namespace tellomi {

// What the level controller asks of the game flow above it: the pause switch, the chapter in
// play, the end-of-level panels of the win and game-over sequences, the top bar, and the moves
// back into the flow (start a level, leave it, go to a menu). The app controller implements it
// and registers itself with SetLevelFlow() when its object is created (SetLevelFlow(nullptr)
// when it goes). Until then every call is a no-op and every query answers as if no flow were
// there, so a level runs in a scene of its own.
//
// All calls arrive on the main thread, from Update, sequences or finish reports.
class LevelFlow {
 public:
  virtual ~LevelFlow() = default;

  virtual bool IsPausing() const { return false; }
  virtual int CurrentChapter() const { return 0; }

  // The interstitial step with switch `allowKey`.
  virtual void InterstitialStep(PrefId /*allowKey*/) {}

  // Win sequence: the three-star offer for `star` stars; false when the scene has none, and the
  // win panel follows at once.
  virtual bool ShowThreeStarOffer(int /*star*/) { return false; }
  // The win panel shown, with the top bar in its menu form.
  virtual void ShowWinPanel() {}

  // Game-over sequence: whether a continue offer exists, and showing it; `answer` gets true
  // when the player continues.
  virtual bool HasContinueOffer() const { return false; }
  virtual void ShowContinueOffer(std::function<void(bool)> /*answer*/) {}
  virtual void ShowGameOverPanel() {}

  // The top bar's children in their menu form (child 1 hidden, child 0 shown).
  virtual void ShowTopMenuChildren() {}
  // The home screen's top panel hidden before the next level starts.
  virtual void HideHomeTop() {}

  // Moves back into the flow.
  virtual void ActiveGame(const LevelDataPtr& /*levelData*/) {}
  virtual void PrepareGame(const LevelDataPtr& /*levelData*/) {}
  virtual void GameToLevel() {}
  virtual void PrepareMenu(bool /*toMenu*/) {}
  // The pause panel's way home.
  virtual void MoveToHome() {}
};

// The registered flow, or a shared no-op flow when none is registered. Never null.
LevelFlow& Flow();
// Null unregisters. The caller keeps ownership.
void SetLevelFlow(LevelFlow* flow);
bool HasLevelFlow();

}  // namespace tellomi
