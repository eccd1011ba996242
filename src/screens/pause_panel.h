#pragma once

#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"
#include "screens/framework/panel.h"
#include "screens/framework/sound_switches.h"

namespace tellomi {

class Animator;
namespace ui {
class Text;
}

// The pause panel: time stands still behind it; continue, home, and the music and effects
// switches. Its closing animation ("CloseToGame") ends in ReturnGame().
class PausePanel final : public Panel, public SingleInstance<PausePanel> {
 public:
  static constexpr std::string_view kCloseToGame = "CloseToGame";

  ui::Text* levelText = nullptr;
  // Taken when the panel starts.
  Animator* anim = nullptr;
  GameObject* sfxOff = nullptr;
  GameObject* sfxOn = nullptr;
  GameObject* soundOff = nullptr;
  GameObject* SoundOn = nullptr;
  // Not read.
  int last = -1;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Active() override;
  void Init() override;
  void SetUp() override;
  void Deactive() override;
  void Close() override;

  void OnClickContinueButton();
  // Back to the level: time runs, the HUD shows, the panel closes.
  void ReturnGame();
  void MoveToHome();
  void Hide();
  void OnClickSoundOn();
  void OnClickSoundOff();
  void OnClickSfxOn();
  void OnClickSfxOff();
  void DisplayButtonPause();
  void SetEffect(int /*id*/) {}

 private:
  SoundSwitches Switches() const { return {sfxOff, sfxOn, soundOff, SoundOn}; }
};

}  // namespace tellomi
