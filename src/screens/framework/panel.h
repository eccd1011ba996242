#pragma once

#include <string_view>

#include "platform/scene/component.h"
#include "screens/framework/interfaces.h"

namespace tellomi {

class Animator;

// A full-screen panel that the app controller opens and closes directly: shown by activating
// its object, hidden by deactivating it.
class Panel : public Component, public tellomi::OnBack {
 public:
  virtual void Deactive();
  virtual void SetUp() { Active(); }
  virtual void Refresh() {}
  virtual void Active();
  // Fills the panel's content.
  virtual void Init() = 0;
  virtual void Back() {}
  virtual void Close() {}
  virtual void OnBack() {}

  bool Call(std::string_view method, const MessageArg& arg) override;
};

// A pop-up dialog that closes in two steps: Deactive() starts the closing animation (flag
// "Close"), and the animation's end calls ClosePanel(), which hides it and continues the flow.
// Its opening animation is the controller's default state, so every showing starts there.
class PanelInterface : public Component {
 public:
  static constexpr std::string_view kCloseFlag = "Close";

  // Starts the closing animation; without an animator the pop-up stays as it is.
  virtual void Deactive();
  // The closing animation's end.
  virtual void ClosePanel() {}
  virtual void SetUp() { Active(); }
  virtual void Active();

  bool Call(std::string_view method, const MessageArg& arg) override;

 protected:
  Animator* PanelAnimator() const;
};

// Starts a pop-up's closing animation, which ends in its ClosePanel; false when the pop-up is
// hidden or has no such animation, so the caller closes it at once.
bool StartClosing(Component& popup);

}  // namespace tellomi
