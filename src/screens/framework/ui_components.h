#pragma once

#include <string_view>
#include <vector>

#include "platform/scene/component.h"
#include "screens/framework/sound_switches.h"

namespace tellomi {

class Animator;
class ShopPanel;
namespace ui {
class Image;
class Text;
}  // namespace ui

// Plays the button click for buttons and animations that need only the sound.
class ButtonUI final : public Component {
 public:
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Sfx();
};

// Sets "Active" on its animator when pressed; the animation does the rest.
class ButtonAnim final : public Component {
 public:
  Animator* anim = nullptr;

  void Start() override;
  void OnPointerDown(const PointerEvent& e) override;
};

// Closes the rate dialog on its parent at once when pressed.
class OnClickImgOG final : public Component {
 public:
  void OnPointerDown(const PointerEvent& e) override;
};

// A row of animated balls that start one after another: ActiveNextBall(), an animation event,
// sets "Active" on the next ball's animator.
class BallUIController final : public Component {
 public:
  int id = 0;
  BallUIController* nextBall = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void ActiveNextBall();
};

// The menus' coin text and sound switches; the switches behave as the pause panel's.
class UIManager final : public Component {
 public:
  ShopPanel* shopPanel = nullptr;
  ui::Text* coinText = nullptr;
  GameObject* sfxOff = nullptr;
  GameObject* sfxOn = nullptr;
  GameObject* soundOff = nullptr;
  GameObject* SoundOn = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Start() override;

  void UpdateCoin();
  void OnClickSoundOn();
  void OnClickSoundOff();
  void OnClickSfxOn();
  void OnClickSfxOff();
  void DisplayButtonPause();

 private:
  SoundSwitches Switches() const { return {sfxOff, sfxOn, soundOff, SoundOn}; }
};

// Moves between the home screen's objects.
class UIController final : public Component {
 public:
  GameObject* home = nullptr;
  GameObject* inGame = nullptr;
  GameObject* selectChapter = nullptr;
  GameObject* shopPanel = nullptr;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;

  void OnClickPlayBtn();
  void OnClickSelectChapterBtn();
  void OnClickShopBtn();
};

// Page dots of a paged list; no behaviour.
class NavigationBar final : public Component {
 public:
  std::vector<ui::Image*> dotImages;

  void Fields(FieldVisitor& v) override { v("dotImages", dotImages); }
};

// Markers with no behaviour.
class TopButton final : public Component {};
class BackButton final : public Component {};

}  // namespace tellomi
