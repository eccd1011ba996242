/*
 * Keeps the music and effects switch pairs in step with the sound settings. Display reads the
 * players' volumes, while the four switch methods show the new state, save it as 0 or 1 and then
 * have the sound manager update.
 */
#include "screens/framework/sound_switches.h"

#include "platform/audio/audio_player.h"
#include "platform/scene/game_object.h"
#include "presentation/sound_manager.h"
#include "progress/prefs.h"

namespace tellomi {

namespace {

// Exactly one half is shown: isOn true activates on and deactivates off. A missing half is
// skipped.
void ShowPair(GameObject* on, GameObject* off, bool isOn) {
  if (on) on->SetActive(isOn);
  if (off) off->SetActive(!isOn);
}

void Apply() {
  // Without a sound manager the choice is still shown and saved.
  if (SoundManager* sound = SoundManager::Instance()) sound->UpdatePitch();
}

}  // namespace

void SoundSwitches::Display() const {
  SoundManager* sound = SoundManager::Instance();
  if (!sound) return;
  ShowPair(soundOn, soundOff, sound->sound().Volume() != 0);
  ShowPair(sfxOn, sfxOff, sound->sfx().Volume() != 0);
}

void SoundSwitches::MusicOff() const {
  ShowPair(soundOn, soundOff, false);
  Prefs().SaveSound(0);
  Apply();
}

void SoundSwitches::MusicOn() const {
  ShowPair(soundOn, soundOff, true);
  Prefs().SaveSound(1);
  Apply();
}

void SoundSwitches::SfxOff() const {
  ShowPair(sfxOn, sfxOff, false);
  Prefs().SaveSfx(0);
  Apply();
}

void SoundSwitches::SfxOn() const {
  ShowPair(sfxOn, sfxOff, true);
  Prefs().SaveSfx(1);
  Apply();
}

}  // namespace tellomi
