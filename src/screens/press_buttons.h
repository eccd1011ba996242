#pragma once

#include "screens/framework/press_button.h"

namespace tellomi {

// The game's press buttons: each runs one action when its press animation ends, on the screen
// the app controller links (nothing when it is missing).

// App controller (Home and SelectChapter live with the home screen).
class PauseButton final : public PressButton {
 protected:
  void Action() override;
};
class ReplayIG final : public PressButton {
 protected:
  void Action() override;
};

// Home screen.
class Setting final : public PressButton {
 protected:
  void Action() override;
};
class ShopBtn final : public PressButton {
 protected:
  void Action() override;
};
// Starts from a click, and keeps its flag until the home screen shows again.
class ButtonPlayNow final : public PressButton {
 protected:
  void Action() override;
  bool PressesOnPointerDown() const override { return false; }
  bool ResetsAfterAction() const override { return false; }
};

// Pause panel (HomePause lives with the home screen).
class Continue final : public PressButton {
 protected:
  void Action() override;
  bool PressesOnPointerDown() const override { return false; }
  bool ResetsAfterAction() const override { return false; }
};
class SoundOnPause final : public PressButton {
 protected:
  void Action() override;
};
class SoundOffPause final : public PressButton {
 protected:
  void Action() override;
};
class MusicOnPause final : public PressButton {
 protected:
  void Action() override;
};
class MusicOffPause final : public PressButton {
 protected:
  void Action() override;
};

// Settings panel.
class SoundOnSetting final : public PressButton {
 protected:
  void Action() override;
};
class SoundOffSetting final : public PressButton {
 protected:
  void Action() override;
};
class MusicOnSetting final : public PressButton {
 protected:
  void Action() override;
};
class MusicOffSetting final : public PressButton {
 protected:
  void Action() override;
};
class NotiOnSetting final : public PressButton {
 protected:
  void Action() override {}
};
class NotiOffSetting final : public PressButton {
 protected:
  void Action() override {}
};
class Fanpage final : public PressButton {
 protected:
  void Action() override;
};
class Cloud final : public PressButton {
 protected:
  void Action() override;
  bool PressesOnPointerDown() const override { return false; }
  bool ResetsAfterAction() const override { return false; }
};

// Win panel.
class ReplayWinGame final : public PressButton {
 protected:
  void Action() override;
};
class NextLevelWin final : public PressButton {
 protected:
  void Action() override;
};
class X2Coin final : public PressButton {
 protected:
  void Action() override;
};

// Game-over panel.
class ReplayBtn final : public PressButton {
 protected:
  void Action() override;
};
class SkipButton final : public PressButton {
 protected:
  void Action() override;
};

}  // namespace tellomi
