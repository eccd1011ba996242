#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/panel.h"

namespace tellomi {

namespace ui {
class Image;
class Text;
}  // namespace ui

// The panel after a lost level: replay, or skip the level for a rewarded advertisement.
class GameOverPanel final : public Panel, public SingleInstance<GameOverPanel> {
 public:
  GameObject* replayButton = nullptr;
  GameObject* skipButton = nullptr;
  ui::Text* levelText = nullptr;
  int last = -1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void OnDestroy() override;

  void Active() override;
  void Init() override {}
  void SetUp() override {}
  void SetEffect(int /*id*/) {}
  void Hide() { Deactive(); }
  void OnClickReplayButton();
  void OnClickSkipButton();
  void OnRewardedSkip();
};

// The timed mode's continue offer after a loss: 5 seconds to watch an advertisement and play
// on. Its callback is answered exactly once per offer.
class ContinuePanel final : public PanelInterface {
 public:
  static constexpr float kOfferSeconds = 5;
  // The no-thanks button shows while more than this is left.
  static constexpr float kNoThanksAfter = 3;

  ui::Image* progressImg = nullptr;
  GameObject* noBtn = nullptr;
  float timer = kOfferSeconds;
  bool active = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Update() override;

  void SetUp(std::function<void(bool)> callback);
  void Continue();
  void NoThankClick();
  void ClosePanel() override;

 private:
  void Answer(bool continued);
  std::function<void(bool)> callback_;
};

// The offer after a win with one or two stars: watch an advertisement before the bar runs out
// for three stars. The win panel follows in every case; the back key waits meanwhile.
class Get3StarController final : public PanelInterface {
 public:
  static constexpr float kStep = 0.02f;

  int star = 1;
  ui::Text* subText = nullptr;
  std::vector<GameObject*> listStar;
  bool isCountDown = false;
  // The offer's length in seconds (scene setting).
  float time = 5;
  float timing = 0;
  ui::Image* progressImg = nullptr;
  // Set when the offer ends by the reward or its close button; nothing reads it.
  bool success = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void FixedUpdate() override;

  void Active() override;
  void Deactive() override;
  void ClosePanel() override;
  void OnClickBackBtn();

 private:
  // Set from the first Deactive to the close: the win panel is asked for once.
  bool closing_ = false;
};

}  // namespace tellomi
