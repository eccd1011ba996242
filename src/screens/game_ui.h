#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "level/level_data.h"
#include "level/level_hud.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/interfaces.h"
#include "screens/pause_panel.h"

namespace tellomi {

class Animator;
class LevelMap;
namespace ui {
class GridLayout;
class Image;
class Text;
}  // namespace ui

// The in-game HUD: level number and subtitle, the rescue target, the premium badge, and by mode
// the round dots of the Hardest challenge, the start countdown and timer of the timed challenge
// or the rope meter of the limited-rope challenge; the skip button and the fast-forward control.
class GameUI final : public LevelHud, public SingleInstance<GameUI>, public ICleanable {
 public:
  using SingleInstance<GameUI>::Instance;
  using SingleInstance<GameUI>::HasInstance;

  static constexpr float kDotSpreadWidth = 376.2f;
  static constexpr float kDotWidth = 34;

  // Runtime only: the level shown, and the one the start countdown last ran for.
  LevelDataPtr levelData = LevelData::None();
  LevelDataPtr previousData;

  ui::Text* levelText = nullptr;
  ui::Text* levelSub = nullptr;
  GameObject* premiumImg = nullptr;
  ui::Text* targetText = nullptr;
  ui::Text* targetText2 = nullptr;
  Animator* targetAni = nullptr;
  std::vector<ui::Image*> levelMarks;
  ui::GridLayout* levelMarkHolder = nullptr;
  ui::Image* progressBar = nullptr;
  int currentChallengeRound = 0;
  int currentTotalRound = 0;
  Color red{0.94f, 0.28f, 0.32f, 1};
  Color black{0.17f, 0.18f, 0.26f, 1};
  GameObject* roundObj = nullptr;
  std::string lockSprite;
  std::string unlockSprite;
  GameObject* timeObj = nullptr;
  GameObject* startTimerObj = nullptr;
  GameObject* replayBtn = nullptr;
  ui::Image* timeImg = nullptr;
  std::vector<Color> timeColors;
  ui::Text* startTimerText = nullptr;
  ui::Text* timerText = nullptr;
  // Not used by the code.
  GameObject* adPanel = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  void SetUp(const LevelDataPtr& data) override;
  void Active();
  void Deactive();
  void Show();
  void Hide() override { Deactive(); }
  // Dragging allowed again.
  void Clean() override;

  void UpdateTarget(int current, int total) override;
  // `currentRound` counts from 0.
  void UpdateRound(int currentRound) override;
  // The timed challenge's start: 3 seconds counted down (skipped when the same level is played
  // again), then `action(false)` and the timer grows in.
  void StartCountDown(std::function<void(bool)> action) override;
  // `time` is the fraction left, 0 to 1.
  void SetTimer(int second, float time) override;
  // Rope length left (units) and the fraction left.
  void SetLength(float meter, float time) override;
  void SkipLevelIngame();
  void OnRewardedSkip();
  void FastForward();
  void SetNormalSpeed();

  // The meter's colour entry for a fraction left: 0 above 0.75 down to 3 at 0.25 or less.
  static int TimeColorIndex(float time);
  // Horizontal spacing that spreads `rounds` dots over the same width.
  static float DotSpacing(int rounds);

 private:
  // The subtitle of the level in play, in the current language, with the map's own as default.
  void ShowLevelSub(const std::string& fallback);
  Sequence Opening();
  Sequence DotSequence(ui::Image* dot, int round);
  Sequence CountDown(std::function<void(bool)> action);
  void SetMeter(float time);
  void ShowDots(int rounds);
};

// The fast-forward control: held down, the figures slide fast.
class FastForwardControl final : public Component {
 public:
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnDisable() override;
};

}  // namespace tellomi
