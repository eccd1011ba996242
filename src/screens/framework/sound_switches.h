#pragma once

namespace tellomi {

class GameObject;

// The music and effects switch pairs shared by the pause panel and the menus' UIManager.
// "Sound" is the music, "Sfx" the sound effects; each pair shows its on button while the
// player's volume is not 0.
struct SoundSwitches {
  GameObject* sfxOff = nullptr;
  GameObject* sfxOn = nullptr;
  GameObject* soundOff = nullptr;
  GameObject* soundOn = nullptr;

  // Both pairs from the players' volumes.
  void Display() const;
  // The music is on and the player turns it off.
  void MusicOff() const;
  void MusicOn() const;
  void SfxOff() const;
  void SfxOn() const;
};

}  // namespace tellomi
