#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/audio/audio_clip.h"

namespace tellomi {

class AudioPlayer;

struct AudioOptions {
  // Never open a device. Also forced by the environment variable TELLOMI_SILENT_AUDIO=1.
  bool silent = false;
  // Folder holding audio/<name>.ogg|.wav; empty means DefaultAssetsRoot().
  std::string assetsRoot;
  // Mixer channels shared by all players' one-shots.
  int channels = 24;
};

// One sound that started, as the play log keeps it.
struct PlayRecord {
  std::string clip;
  std::string player;
  float volume = 1;  // player volume times the one-shot's scale, at the start
  float pitch = 1;
  bool loop = false;
  double time = 0;  // the caller's clock (SetTime) at the start
};

// The sound device, the clip cache and the play log. Without a device (none present, or asked
// to be silent) everything still runs: clips know their lengths and players keep time, so game
// logic and headless runs behave the same. Main thread only. Outlives its players or detaches
// them when it goes.
class AudioSystem {
 public:
  static constexpr size_t kMaxRecentPlays = 256;

  explicit AudioSystem(AudioOptions options = {});
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // True when nothing is audible: no device, or silence asked for.
  bool IsSilent() const { return !deviceOpen_; }
  const std::string& AudioDirectory() const { return audioDir_; }

  // Files at least this long stream from disk while they play (the music) instead of being
  // decoded whole; one streams at a time.
  static constexpr long kStreamBytes = 48 * 1024;

  // Loads "<name>.ogg" or "<name>.wav" once and caches it. A missing or unreadable file logs one
  // warning and gives a clip that plays nothing.
  AudioClip Clip(std::string_view name);

  // The caller's clock, in seconds. Players time their sounds by it, so a one-shot is playing
  // until its length has passed on this clock and a loop until it is stopped.
  void SetTime(double seconds);
  double Time() const { return time_; }

  // Every sound started, counted per clip name, and the most recent ones in order.
  int PlayCount(std::string_view clip) const;
  std::vector<std::pair<std::string, int>> PlayCounts() const;
  const std::deque<PlayRecord>& RecentPlays() const { return recent_; }
  void ClearPlayLog();

  // The assets folder as found now (FindAssetsRoot), so a changed TELLOMI_ASSETS counts.
  static std::string DefaultAssetsRoot();

 private:
  friend class AudioPlayer;

  struct Voice {
    uint64_t id = 0;
    int channel = -1;  // -1: not on the device
    bool music = false;  // on the mixer's one music stream
  };

  // Starts a clip on `channel` (-1: any free one). Gives a voice with no channel when silent or
  // when every channel is busy; the voice is still timed by its player.
  Voice StartVoice(const AudioClip& clip, int channel, float volume, float rate, bool loop,
                   bool paused);
  // These act only while the channel still plays the given voice.
  void HaltVoice(const Voice& v);
  void SetVoiceVolume(const Voice& v, float volume);
  void PauseVoice(const Voice& v, bool paused);
  void ExpireVoice(const Voice& v, double seconds);
  bool VoiceSounding(const Voice& v) const;

  int AcquireOwnChannel();
  void ReleaseOwnChannel(int channel);
  void Register(AudioPlayer* p);
  void Unregister(AudioPlayer* p);
  void Record(const AudioClip& clip, const std::string& player, float volume, float pitch,
              bool loop);

  bool OpenDevice(int channels);
  void CloseDevice();

  std::string audioDir_;
  bool deviceOpen_ = false;
  int deviceFrequency_ = 0;
  int deviceChannels_ = 0;
  bool deviceS16_ = false;
  int deviceSampleBytes_ = 2;
  double time_ = 0;
  uint64_t nextVoice_ = 1;
  std::vector<uint64_t> channelVoice_;  // which voice each channel was last given
  uint64_t musicVoice_ = 0;             // which voice the music stream was last given
  std::vector<bool> ownChannelTaken_;   // channels kept for players' own clips
  std::vector<AudioPlayer*> players_;
  std::map<std::string, std::shared_ptr<audio_detail::ClipData>, std::less<>> clips_;
  std::map<std::string, int, std::less<>> counts_;
  std::deque<PlayRecord> recent_;
};

}  // namespace tellomi
