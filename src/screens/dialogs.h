#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "screens/framework/panel.h"

namespace tellomi {

namespace ui {
class Button;
class Image;
class Text;
}  // namespace ui

// The message box: a title and a message with OK, beside a skin preview, with a shop button or
// with a play button. A box opened without SetUp (the no-advertisement dialog) shows the title
// and message its scene gives it, plain.
class MessageController final : public PanelInterface {
 public:
  enum class Variant { Plain, Skin, Shop, Play };

  std::string title;
  std::string message;
  ui::Text* titleText = nullptr;
  ui::Text* messageText = nullptr;
  // The message line beside the skin preview.
  ui::Text* messageText2 = nullptr;
  ui::Text* playText = nullptr;
  GameObject* okBtn1 = nullptr;
  GameObject* okBtn2 = nullptr;
  GameObject* playBtn = nullptr;
  GameObject* shopBtn = nullptr;
  ui::Image* previewSkinImg = nullptr;
  std::vector<std::string> previewSprites;
  Variant variant = Variant::Plain;
  int skinID = 0;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;
  void OnDisable() override;

  using PanelInterface::SetUp;
  void SetUp(std::string_view newTitle, std::string_view newMessage);
  void SetUp(std::string_view newTitle, std::string_view newMessage, int skin);
  void SetUpShop(std::string_view newTitle, std::string_view newMessage, int skin);
  // With a play button for the next Normal level (only OK once every one is played).
  void SetUp(std::string_view newTitle, std::string_view newMessage, bool isChallenge);
  void Active() override;
  // Starts the closing animation, whose end calls ClosePanel (at once without an animator).
  void Deactive() override;
  void OnClickOkButton() { Deactive(); }
  void ClosePanel() override;
  void OpenShop();
  void PlayNormalMode();

 private:
  void Show(std::string_view newTitle, std::string_view newMessage, Variant v, int skin);
  void Layout();
  bool closing_ = false;
};

// The message before the next level.
class MessagePanel final : public PanelInterface {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void Active() override;
  // The closing animation first; its end (ClosePanel) goes on to the next level.
  void OnClickOkButton();
  void ClosePanel() override;
};

// The thanks after a rating. Its OK plays on, as closing the rate dialog would.
class ThankPanel final : public PanelInterface {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnClickOkButton();
  void ClosePanel() override;
};

// The rating dialog: five stars, and OK once one is chosen; five stars open the game's store
// page when one is set.
class RatePanel final : public PanelInterface {
 public:
  std::vector<ui::Image*> listStar;
  std::string starEnable;
  std::string starDisable;
  std::string okDisable;
  std::string okEnable;
  ui::Button* okButton = nullptr;
  ThankPanel* thankPanel = nullptr;
  int numberRate = 0;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void OnEnable() override;

  void resetState();
  void Active() override;
  void OnClickStar(int id);
  void OnClickRate();
  // Closed without rating (the closing animation's end): the next unfinished Normal level
  // starts.
  void ClosePanel() override;
  // The store page of this app, empty while no store address is set.
  static std::string StorePage();

 private:
  void ShowChoice();
  void ShowPrompt(bool prompt);
};

// The exit dialog.
class Exit final : public Panel {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;

  void Init() override {}
  void SetUp() override;
  // Starts the closing animation, whose end (OnClose) hides it.
  void Deactive() override;
  void OnClose();
  void Quit();
};

}  // namespace tellomi
