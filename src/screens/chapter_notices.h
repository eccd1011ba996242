#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "level/level_data.h"
#include "platform/core/wall_clock.h"
#include "screens/framework/panel.h"

namespace tellomi {

namespace ui {
class Button;
class Text;
}  // namespace ui

// The chapter-end notice: opens the next ordinary chapter when it shows; between the first
// supporting chapter and the first premium one it offers to watch an advertisement in support.
class NotiNextChapter final : public PanelInterface {
 public:
  ui::Text* currentChapterTxt = nullptr;
  ui::Text* nextChapterTxt = nullptr;
  ui::Text* starText = nullptr;
  GameObject* donateBtn = nullptr;
  int chap = 0;
  // Set once the support advertisement has answered: the notice goes on when the thanks close.
  bool isWaiting = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;
  void LateUpdate() override;

  void Display();
  void WatchAd();
  // Starts the closing animation; its end shows the level page.
  void OnClickStartNowBtn();
  void ClosePanel() override;
  void OnClose();
};

// The premium-chapter panel: a countdown that opens the chapter by itself, or an advertisement
// that opens it at once.
class NotiBuyChapter final : public PanelInterface {
 public:
  ui::Text* welcomeChapterTxt = nullptr;
  ui::Text* nextChapter = nullptr;
  ui::Text* watchTxt = nullptr;
  // Hidden for a chapter without a countdown.
  ui::Text* countDownText = nullptr;
  int chap = 0;
  // Seconds left when the panel last counted.
  float totalTime = 0;
  // How the panel was filled: true after finishing the previous chapter.
  bool inGame = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnApplicationFocus(bool focused) override;

  void DisplayInGame();
  void DisplayOutGame();
  void OnClickWatch();
  // The chapter granted for a watched advertisement (or the house reward panel), then closed.
  void Unlock();
  void Deactive() override;
  void ClosePanel() override;
  void OnClose();

 private:
  void Fill();
  // Shows the time left; false once it has run out.
  bool ShowCountdown();
  void SaveCountdown();
  std::optional<WallClock::TimePoint> opensAt_;
  bool closing_ = false;
};

// The coming-soon notice after the last level of a mode.
class NotiComingSoon final : public PanelInterface {
 public:
  ui::Text* okText = nullptr;
  // Its actions are set by SetUp for the mode.
  ui::Button* button = nullptr;
  GameMode mode = GameMode::Normal;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  using PanelInterface::SetUp;
  void SetUp(GameMode forMode);
  void OnClickOK();
  // Starts the closing animation, whose end goes home.
  void OnClickOkButton();
  void ClosePanel() override;

 private:
  void SetAction(std::function<void()> action);
};

// The house reward panel, shown when no advertisement can be had for the premium panel: it must
// stay up for `time` seconds, and closing it then grants the chapter as a watched one would.
class AdsOffLineController final : public PanelInterface {
 public:
  bool isCountDown = false;
  float time = 5;
  float timing = 0;
  bool success = false;
  ui::Text* countDownText = nullptr;
  ui::Button* closeButton = nullptr;
  GameObject* xImage = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void FixedUpdate() override;

  void Active() override;
  void ClosePanel() override;
  void OnClickCloseBtn();
  void GetReward();
};

}  // namespace tellomi
