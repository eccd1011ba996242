/*
 * Opens the pause screen and leaves it again, either into the level or to home. Active() moves the
 * navigator to the pause screen, fills the panel, shows it and hides the HUD. The exits set the
 * time scale back to 1, which nothing here sets to 0, and Deactive() ends the app's pausing state
 * and resumes the sound. The switch handlers only forward to a SoundSwitches built for each call.
 */
#include "screens/pause_panel.h"

#include <exception>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_controller.h"
#include "level/level_map.h"
#include "platform/animation/animator.h"
#include "platform/audio/audio_player.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/ui/text.h"
#include "presentation/sound_manager.h"
#include "progress/prefs.h"
#include "screens/game_ui.h"
#include "screens/screen_services.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(PausePanel);

void PausePanel::Fields(FieldVisitor& v) {
  v("levelText", levelText);
  v("sfxOff", sfxOff);
  v("sfxOn", sfxOn);
  v("soundOff", soundOff);
  v("SoundOn", SoundOn);
  v("last", last);
}

// With arg.probe true the `||` stops before the method runs, so a probe only learns that the name
// is handled. Otherwise the comma expression runs the method and still yields true. Other names go
// on to Panel.
bool PausePanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickContinueButton") return arg.probe || (OnClickContinueButton(), true);
  if (method == "ReturnGame") return arg.probe || (ReturnGame(), true);
  if (method == "MoveToHome") return arg.probe || (MoveToHome(), true);
  if (method == "Hide") return arg.probe || (Hide(), true);
  if (method == "OnClickSoundOn") return arg.probe || (OnClickSoundOn(), true);
  if (method == "OnClickSoundOff") return arg.probe || (OnClickSoundOff(), true);
  if (method == "OnClickSfxOn") return arg.probe || (OnClickSfxOn(), true);
  if (method == "OnClickSfxOff") return arg.probe || (OnClickSfxOff(), true);
  if (method == "DisplayButtonPause") return arg.probe || (DisplayButtonPause(), true);
  return Panel::Call(method, arg);
}

void PausePanel::Awake() {
  if (!ClaimInstance()) LogWarn("PausePanel: a second one was created; the first stays");
}

void PausePanel::Start() {
  anim = Object().GetComponent<Animator>();
}

void PausePanel::OnDestroy() {
  ReleaseInstance();
}

void PausePanel::Active() {
  Controller* app = Controller::Instance();
  Navigator::Show(screen::pause);
  // A failure while filling is logged and goes no further. The navigator is already on the pause
  // screen, so the panel must still appear.
  try {
    Init();
  } catch (const std::exception& e) {
    LogError("PausePanel: {}", e.what());
  }
  Object().SetActive(true);
  if (app && app->gameUI) app->gameUI->Hide();
}

void PausePanel::Init() {
  SetUp();
}

void PausePanel::SetUp() {
  DisplayButtonPause();
  const GameController* level = GameController::Instance();
  if (levelText && level) levelText->text = "LEVEL " + std::to_string(level->currentLevel);
  // The promotion gets the Normal mode's saved progress, which can differ from the level number
  // shown above when an earlier level is replayed.
  screen_services::ShowPromotion("pause", Prefs().GetCurrentLevel(GameMode::Normal));
}

void PausePanel::DisplayButtonPause() {
  Switches().Display();
}

// The handler names tell which switch was pressed, not the result: pressing the "on" switch turns
// the music off. "Sound" means music here and "Sfx" means effects.
void PausePanel::OnClickSoundOn() {
  Switches().MusicOff();
}

void PausePanel::OnClickSoundOff() {
  Switches().MusicOn();
}

void PausePanel::OnClickSfxOn() {
  Switches().SfxOff();
}

void PausePanel::OnClickSfxOff() {
  Switches().SfxOn();
}

void PausePanel::OnClickContinueButton() {
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->SetMusicForPlay();
    sound->ButtonSfx();
  }
  if (!anim) anim = Object().GetComponent<Animator>();
  // Setting the flag only starts the closing. Time, HUD and navigator stay as they are until
  // ReturnGame() is reached by name through Call().
  if (anim && anim->HasParameter(kCloseToGame)) {
    anim->SetBool(kCloseToGame, true);
  } else {
    // Without its closing animation the panel closes at once.
    ReturnGame();
  }
}

void PausePanel::ReturnGame() {
  GetScene().GetClock().SetTimeScale(1);
  Controller* app = Controller::Instance();
  // Back in the level by the continue button too, so the back key acts on the game again.
  Navigator::Show(screen::game);
  if (app && app->gameUI) app->gameUI->Show();
  Deactive();
}

void PausePanel::Deactive() {
  if (Controller* app = Controller::Instance()) app->isPausing = false;
  if (SoundManager* sound = SoundManager::Instance()) sound->ContinueSound();
  Object().SetActive(false);
}

// Stops and resets the level before home is prepared. Each controller is optional, but the clock
// and Deactive() always run, so the pause ends even when one is missing.
void PausePanel::MoveToHome() {
  if (GameController* level = GameController::Instance()) {
    level->StopCorou();
    level->ResetGame();
    if (level->levelMap) level->levelMap->HideLevel();
  }
  if (Controller* app = Controller::Instance()) app->PrepareHome(false);
  GetScene().GetClock().SetTimeScale(1);
  Deactive();
}

void PausePanel::Hide() {
  GetScene().GetClock().SetTimeScale(1);
  Deactive();
}

// Restarts the clock only; the panel's visibility and isPausing are left to Deactive(), which
// Hide() also calls.
void PausePanel::Close() {
  LogInfo("Close");
  GetScene().GetClock().SetTimeScale(1);
}

}  // namespace tellomi
