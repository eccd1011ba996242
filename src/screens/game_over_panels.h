#pragma once

#include <functional>
#include <string_view>

#include "platform/scene/component.h"

namespace tellomi {

// The game-over panel (stand-in).
class GameOverPanel final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Active();
  void Hide();
  void OnClickReplayButton();
  void OnClickSkipButton();
  void OnRewardedSkip();
};

// The continue offer of the timed mode: answers its callback exactly once.
class ContinuePanel final : public Component {
 public:
  static constexpr float kOfferSeconds = 5;

  float timer = kOfferSeconds;
  bool active = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Update() override;

  void SetUp(std::function<void(bool)> callback);
  void Continue();
  void NoThankClick();
  void ClosePanel();

 private:
  void Answer(bool continued);
  std::function<void(bool)> callback_;
};

// The three-star offer after a win with one or two stars; the win panel follows in every case.
class Get3StarController final : public Component {
 public:
  int star = 1;
  bool isCountDown = false;
  float time = 5;
  float timing = 0;
  bool success = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void FixedUpdate() override;

  void Active();
  void Deactive();
  void ClosePanel();
  void OnClickBackBtn();
};

}  // namespace tellomi
