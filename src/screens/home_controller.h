#pragma once

#include <string_view>

#include "level/level_data.h"
#include "platform/scene/component.h"

namespace tellomi {

// The home screen (stand-in until the real screen lands): shows itself, records the screen and
// starts the next Normal level from its play button.
class HomeController final : public Component {
 public:
  // The home screen's own top bar: child 0 with the middle panel hidden, child 1 with it shown.
  GameObject* topPanel = nullptr;
  GameObject* midPanel = nullptr;
  // The level the play button starts.
  int levelMax = 1;

  LevelDataPtr levelData;
  LevelDataPtr levelData1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void SetUp();
  void Show();
  void Active() { Show(); }
  void Hide();
  void Clean() {}
  void displayTop();
  void HideTop();
  void OnClickPlayNowBtn();
  void ActiveLevel();
  void PlayChallenge(GameMode mode);
  void OpenChallenge();
  void OnClickSettingButton();
  void OnClickShopBtn();

 private:
  // Entry contract for `data` from the home screen, then the app controller's ActiveGame.
  void Enter(const LevelDataPtr& data);
};

}  // namespace tellomi
