#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"

namespace tellomi {

// A sound source: its own clip played with Play() (music, a looping dance tune), plus any
// number of overlapping one-shots. Timing follows the system's clock (AudioSystem::SetTime).
class AudioPlayer {
 public:
  static constexpr float kMaxPitch = 3.0f;

  AudioPlayer(AudioSystem& system, std::string name);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  const std::string& Name() const { return name_; }

  // 0..1, clamped. Applies at once to everything this player is sounding.
  float Volume() const { return volume_; }
  void SetVolume(float volume);

  // 0..kMaxPitch, clamped. 0 halts every sound of the player where it is; any other value
  // resumes them. A new pitch changes the speed of sounds started after it, not running ones.
  float Pitch() const { return pitch_; }
  void SetPitch(float pitch);

  // A different clip stops the one playing.
  const AudioClip& Clip() const { return clip_; }
  void SetClip(AudioClip clip);

  // Takes effect on the running clip too: turning it off lets the current pass finish.
  bool Loop() const { return loop_; }
  void SetLoop(bool loop);

  // Starts the player's clip from the beginning; nothing without a valid clip.
  void Play();
  // Stops the clip and every one-shot.
  void Stop();
  // Plays `clip` once over whatever sounds, at the player's volume times `volumeScale` (0..1).
  void PlayOneShot(const AudioClip& clip, float volumeScale = 1.0f);

  // True while the clip or any one-shot still sounds by the system's clock.
  bool IsPlaying();
  // Seconds into the player's clip (within the current pass when looping); 0 when stopped.
  double Time();

 private:
  friend class AudioSystem;

  struct Voice {
    AudioSystem::Voice device;
    AudioClip clip;
    float scale = 1;
    float rate = 1;
    double start = 0;  // player's running time at the start
    bool loop = false;
    bool own = false;  // the player's clip rather than a one-shot
    bool deviceLoops = false;
  };

  void Sync();
  void Pump();
  void Detach();
  double Elapsed(const Voice& v) const { return (running_ - v.start) * v.rate; }
  bool Finished(const Voice& v) const;
  Voice* OwnVoice();
  void StopOwn();
  float PlaybackRate() const;

  AudioSystem* system_;
  std::string name_;
  float volume_ = 1;
  float pitch_ = 1;
  AudioClip clip_;
  bool loop_ = false;
  int ownChannel_ = -1;
  double running_ = 0;  // system time that passed while not halted by pitch 0
  double lastSync_ = 0;
  std::vector<Voice> voices_;
};

}  // namespace tellomi
