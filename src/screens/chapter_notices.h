#pragma once

#include <string_view>

#include "level/level_data.h"
#include "platform/scene/component.h"

namespace tellomi {

// The chapter-end notice: opens the next ordinary chapter when it shows.
class NotiNextChapter final : public Component {
 public:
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

// The premium-chapter panel.
class NotiBuyChapter final : public Component {
 public:
  int chap = 0;
  // How the panel was filled: true after finishing the previous chapter.
  bool inGame = false;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void DisplayInGame();
  void DisplayOutGame();
  void Active();
  void Deactive() { ClosePanel(); }
  void ClosePanel();
  void OnClose();

 private:
  void Fill();
};

// The coming-soon notice after the last level of a mode.
class NotiComingSoon final : public Component {
 public:
  GameMode mode = GameMode::Normal;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void SetUp(GameMode forMode);
  void OnClickOK();
  void OnClickOkButton();
  void ClosePanel();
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
