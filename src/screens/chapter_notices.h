#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "level/level_data.h"
#include "platform/core/wall_clock.h"
#include "platform/scene/component.h"

namespace tellomi {

namespace ui {
class Button;
class Text;
}  // namespace ui

// The chapter-end notice: opens the next ordinary chapter when it shows.
class NotiNextChapter final : public Component {
 public:
  ui::Text* currentChapterTxt = nullptr;
  ui::Text* nextChapterTxt = nullptr;
  ui::Text* starText = nullptr;
  int chap = 0;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void Active();
  void Display();
  void OnClickStartNowBtn();
  void ClosePanel();
  void OnClose();
};

// The premium-chapter panel: a countdown that opens the chapter by itself, or an advertisement
// that opens it at once.
class NotiBuyChapter final : public Component {
 public:
  ui::Text* welcomeChapterTxt = nullptr;
  ui::Text* nextChapter = nullptr;
  ui::Text* watchTxt = nullptr;
  // Hidden for a chapter without a countdown.
  ui::Text* countDownText = nullptr;
  int chap = 0;
  // How the panel was filled: true after finishing the previous chapter.
  bool inGame = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;
  void Update() override;

  void DisplayInGame();
  void DisplayOutGame();
  void Active();
  void OnClickWatch();
  void Deactive() { ClosePanel(); }
  void ClosePanel();
  void OnClose();

 private:
  void Fill();
  // Shows the time left; false once it has run out.
  bool ShowCountdown();
  void Unlock();
  std::optional<WallClock::TimePoint> opensAt_;
};

// The coming-soon notice after the last level of a mode.
class NotiComingSoon final : public Component {
 public:
  ui::Text* okText = nullptr;
  // Its actions are set by SetUp for the mode.
  ui::Button* button = nullptr;
  GameMode mode = GameMode::Normal;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void SetUp(GameMode forMode);
  void OnClickOK();
  void OnClickOkButton();
  void ClosePanel();

 private:
  void SetAction(std::function<void()> action);
};

// The house reward panel shown when no advertisement can be had.
class AdsOffLineController final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Active();
  void Deactive() { ClosePanel(); }
  void ClosePanel();
};

}  // namespace tellomi
