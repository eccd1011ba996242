#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

class AudioPlayer;

// The one audio service: a music player and an effects player, one named operation per sound.
// Clips are named in the scene (file names under assets/audio without the extension); a sound
// whose clip is not named or not found is reported once and otherwise skipped. The stored
// switches are the players' volumes.
class SoundManager final : public Component, public SingleInstance<SoundManager> {
 public:
  // How the sound device is opened for the service's players; set before the scene loads.
  static AudioOptions& DeviceOptions();

  // Clip names.
  std::string button, ballCollision, ballVBall, objVGlass;
  std::vector<std::string> breakGlass;
  std::string starAppear, coin, objVObj, spring, objVBallon, teleport, water;
  std::vector<std::string> stickAngry;
  std::vector<std::string> bg;
  std::string ads, ballExplose, snoring;
  // The switches as read at start.
  float sfxPitch = 1;
  float soundPitch = 1;
  std::string dance, fireWork, chew, chew2, chew3, falling;
  // Laugh, caught thief, hurt, whistle.
  std::vector<std::string> stickAudio;
  std::string boom, alarm, girlLaugh, endChapter, slap, fireWorkFly, fireWorkAcive;
  // Glass knock and glass break: the earliest game time of the next one, and the gap.
  float timer1 = 0;
  float timeDelay1 = 0.1f;
  float timer = 0;
  float timeDelay = 0.1f;
  int whistleRan = 0;
  int temp = -1;
  int b = 0;
  std::string cupDrop, cupdrop2, waterDrop, water_filling;
  int a = 0;
  std::string gameOver, tiengmuoi, ditrenco;
  std::vector<std::string> antao;
  std::string nemdep;

  SoundManager();
  ~SoundManager() override;

  void Fields(FieldVisitor& v) override;
  bool Call(std::string_view method, const MessageArg& arg) override;
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  AudioPlayer& sound() { return *sound_; }
  AudioPlayer& sfx() { return *sfx_; }
  AudioSystem& Audio() { return *audio_; }

  // Control.
  void UpdatePitch();
  void BG();
  void Ads();
  void PauseSound();
  void ContinueSound();
  void ContinueGameSound();
  void Stop();
  void StopSFX();
  void PlaySFX(const AudioClip& clip, float vol);
  void PlaySFX(std::string_view clipName, float vol);
  void RandomStick(int min, int max);
  // Half volume during play, unless muted.
  void SetMusicForPlay();

  // Named sounds.
  void ButtonSfx();
  void Coin();
  void Boom();
  void BallCollisionSfx();
  void BallVBall();
  void Balloon();
  void BallExplose();
  void ObjVObj();
  void ObjVGlass();
  void BreakGlass();
  void Spring();
  void Teleport();
  void WaterDrop();
  void WaterDropHome();
  void WaterFilling();
  void CupDrop();
  void CupDrop2();
  void StarAppear();
  void EndChapter();
  void Alarm();
  void FireWork();
  void FireWorkActive();
  void FireWorkFly();
  void Slap();
  void GirlLaugh();
  void CatchedThief();
  void Laugh();
  void StickHurt();
  void Whistle();
  void Stick();
  void Chew();
  void Snoring();
  void Falling();
  void TiengMuoi();
  void DiTrenCo();
  void AnTao();
  void NemDep();
  void GameOver();
  void Dance();

  // The clip for a scene name; an invalid clip (reported once per operation) when it is not
  // named or not found.
  AudioClip ClipFor(std::string_view operation, const std::string& name);

 private:
  // The table's rule: the effects volume becomes `level` unless muted, then a one-shot.
  void Named(std::string_view operation, const std::string& name, float level);
  // An element of a clip list; an empty name when the list is too short.
  static const std::string& Element(const std::vector<std::string>& list, size_t index);
  double GameTime() const;

  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<AudioPlayer> sound_;
  std::unique_ptr<AudioPlayer> sfx_;
  std::set<std::string, std::less<>> reported_;
  // Updates left before the first track starts: the first frame goes out without waiting for
  // its decoder.
  int musicIn_ = -1;
};

}  // namespace tellomi
