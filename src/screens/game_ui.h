#pragma once

#include <string_view>

#include "level/level_data.h"
#include "platform/scene/component.h"

namespace tellomi {

// The in-game HUD (stand-in).
class GameUI final : public Component {
 public:
  // Rescued of required, as the target display shows it.
  int targetCurrent = 0;
  int targetTotal = 0;
  int currentChallengeRound = 0;

  LevelDataPtr levelData = LevelData::None();

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void SetUp(const LevelDataPtr& data);
  void Active();
  void Deactive();
  void Show() { Active(); }
  void Hide() { Deactive(); }
  // Dragging allowed again.
  void Clean();
  void UpdateTarget(int current, int total);
  void UpdateRound(int currentRound);
};

// The pause panel.
class PausePanel final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Active();
  void SetUp() { Active(); }
  void OnClickContinueButton();
  // Back to the level: time runs, the HUD shows, the panel closes.
  void ReturnGame();
  void MoveToHome();
  void Hide();
  void Close();
  void Deactive();
};

}  // namespace tellomi
