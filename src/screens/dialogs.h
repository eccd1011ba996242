#pragma once

#include <string>
#include <string_view>

#include "platform/scene/component.h"

namespace tellomi {

// The message box (stand-in): keeps its last title and text.
class MessageController final : public Component {
 public:
  std::string title;
  std::string message;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;
  void OnDisable() override;

  void SetUp(std::string_view titleText, std::string_view messageText);
  void SetUp(std::string_view titleText, std::string_view messageText, bool isChallenge);
  void Active();
  void Deactive() { ClosePanel(); }
  void OnClickOkButton() { Deactive(); }
  void ClosePanel();
};

// The message before the next level.
class MessagePanel final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void Active();
  void OnClickOkButton() { ClosePanel(); }
  void ClosePanel();
};

// The rating dialog.
class RatePanel final : public Component {
 public:
  int numberRate = 0;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void resetState();
  void SetUp() { Active(); }
  void Active();
  void OnClickStar(int id);
  void OnClickRate();
  // Closed without rating: the next unfinished Normal level starts.
  void ClosePanel();
};

// The exit dialog.
class Exit final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Init() {}
  void SetUp();
  void Deactive();
  void OnClose();
  void Quit();
};

}  // namespace tellomi
