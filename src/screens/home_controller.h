#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "platform/scene/component.h"
#include "platform/scene/sequence.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/interfaces.h"
#include "screens/framework/press_button.h"

namespace tellomi {

class SkeletonAnimation;

namespace ui {
class Image;
class RectTransform;
class Text;
}  // namespace ui

// The home screen: the next Normal level with its play button, the player's progress counted up
// as two bars, the cheering group in the player's skin, a random house picture, and the ways to
// the settings, the shop, the chapter menu and the challenge modes.
class HomeController final : public Component,
                             public SingleInstance<HomeController>,
                             public ICleanable,
                             public tellomi::OnBack {
 public:
  // Progress bars grow to this width at a fixed height (canvas units).
  static constexpr float kBarWidth = 236;
  static constexpr float kBarHeight = 49.5f;
  // Shown values added per frame while the bars count up.
  static constexpr int kStarStep = 9;
  static constexpr int kLevelStep = 3;
  static constexpr double kCountUpDelay = 0.5;

  ui::Text* currentLevelText = nullptr;
  // Child 0 shown while the middle panel is hidden, child 1 with it.
  GameObject* topPanel = nullptr;
  GameObject* midPanel = nullptr;
  GameObject* settingButton = nullptr;
  GameObject* homeButton = nullptr;
  GameObject* shopPanel = nullptr;
  SkeletonAnimation* groupAni = nullptr;
  ui::Image* houseImg = nullptr;
  std::vector<std::string> houseSprites;
  std::vector<std::string> eventHouseSprites;
  bool isEvent = false;
  // The level the play button starts.
  int levelMax = 1;
  ui::RectTransform* starProgress = nullptr;
  ui::RectTransform* levelProgress = nullptr;
  ui::Text* starProgressText = nullptr;
  ui::Text* levelProgressText = nullptr;
  int totalLevel = 0;
  int totalStar = 0;
  int totalLevelPass = 0;

  // Runtime only.
  LevelDataPtr levelData;
  LevelDataPtr levelData1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void SetUp();
  void Show();
  void Active() { Show(); }
  void Hide();
  void Clean() override {}
  void displayTop();
  void HideTop();
  void ChangeSkin();
  void OnClickPlayNowBtn();
  void ActiveLevel();
  void PlayChallenge(GameMode mode);
  // A challenge mode's Normal-level threshold (0 for Normal), and whether it is not met yet
  // (never with isTest).
  static int ChallengeThreshold(GameMode mode);
  static bool IsChallengeLocked(GameMode mode);
  void OpenChallenge();
  void OnClickSettingButton();
  void OnClickShopBtn();
  void ShowProgress();

  // The values the bars show now.
  int ShownStar() const { return shownStar_; }
  int ShownLevel() const { return shownLevel_; }

  static std::string StarLabel(int shown, int totalLevels);
  static std::string LevelLabel(int shown, int totalLevels);

 private:
  Sequence CountUp();
  void ShowBars(float starWidth, float levelWidth);
  void ShowRandomHouse();
  // The entry contract for `data` from the home screen, then the app controller's ActiveGame.
  void Enter(const LevelDataPtr& data);
  void OnConnectivity(bool connected);

  int shownStar_ = 0;
  int shownLevel_ = 0;
};

// Home from the menus.
class Home final : public PressButton {
 protected:
  void Action() override;
};

// Home from the pause panel.
class HomePause final : public PressButton {
 protected:
  void Action() override;
};

// The home screen's way to the chapter menu.
class SelectChapter final : public PressButton {
 protected:
  void Action() override;
};

// A falling cup of the home screen: clinks once when it lands on the ground.
class CupHomeControl final : public Component {
 public:
  bool isLanded = false;

  void Fields(FieldVisitor& v) override { v("isLanded", isLanded); }
  void OnEnable() override { isLanded = false; }
  void OnCollisionEnter2D(const Collision2D& collision) override;
};

}  // namespace tellomi
