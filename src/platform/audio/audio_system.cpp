/*
 * Loads clips, keeps the game's audio clock and carries the players' voices to SDL_mixer, or runs
 * the same bookkeeping without a device. Clip finds and caches a sound by name; a player then
 * starts it through StartVoice and keeps the returned handle for later volume, pause and halt
 * calls. Each handle has its own id, and channelVoice_ and musicVoice_ remember which id was last
 * put on a channel or on the music stream, so a handle whose place was taken over no longer has
 * any effect. SetTime sets the clock and pumps the registered players.
 */
#include "platform/audio/audio_system.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/audio/audio_player.h"
#include "platform/audio/clip_data.h"
#include "platform/audio/sound_file_length.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"

namespace tellomi {
namespace {

// Channels kept out of the shared pool so a player's own clip never waits for a one-shot.
constexpr int kOwnChannels = 4;
// Tags the channels above the reserved ones, so a search for a free or oldest channel in this
// group cannot return a player's own channel.
constexpr int kSharedGroup = 1;
// SDL_mixer has one device per process; a second system stays silent.
bool g_deviceTaken = false;

// Unset, empty and "0" mean off; other values mean on.
bool EnvFlag(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' && std::string_view(v) != "0";
}

// SDL_mixer's scale ends at 128, so 0.5 becomes 64.
int ToMixVolume(float volume) {
  return std::clamp(static_cast<int>(std::lround(volume * MIX_MAX_VOLUME)), 0, MIX_MAX_VOLUME);
}

bool EndsWith(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

// Linear interpolation over interleaved 16-bit frames; rate 2 plays twice as fast.
Mix_Chunk* Resample(const Mix_Chunk& src, int channels, float rate) {
  const auto* in = reinterpret_cast<const Sint16*>(src.abuf);
  const size_t inFrames = src.alen / (sizeof(Sint16) * static_cast<size_t>(channels));
  // There is nothing to interpolate between; on null the caller plays the original samples.
  if (inFrames < 2) return nullptr;
  // 101 frames at rate 2 give 100 / 2 + 1 = 51 frames, the last one read from position 100; at
  // rate 0.5 they give 201.
  const auto outFrames = static_cast<size_t>(static_cast<double>(inFrames - 1) / rate) + 1;
  const size_t bytes = outFrames * static_cast<size_t>(channels) * sizeof(Sint16);
  // Must come from SDL's allocator, because Mix_QuickLoad_RAW wraps this buffer without copying it
  // and Mix_FreeChunk later frees it.
  auto* out = static_cast<Sint16*>(SDL_malloc(bytes));
  if (out == nullptr) return nullptr;
  for (size_t f = 0; f < outFrames; ++f) {
    const double pos = static_cast<double>(f) * rate;
    const size_t i = std::min(static_cast<size_t>(pos), inFrames - 1);
    // The last input frame has no successor, so it is blended with itself instead of reading past
    // the end.
    const size_t j = std::min(i + 1, inFrames - 1);
    const double t = pos - static_cast<double>(i);
    for (int c = 0; c < channels; ++c) {
      const double a = in[i * channels + c];
      const double b = in[j * channels + c];
      out[f * channels + c] = static_cast<Sint16>(std::lround(a + (b - a) * t));
    }
  }
  Mix_Chunk* chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(out), static_cast<Uint32>(bytes));
  if (chunk == nullptr) {
    SDL_free(out);
    return nullptr;
  }
  chunk->allocated = 1;  // so Mix_FreeChunk frees the samples as well
  return chunk;
}

}  // namespace

AudioSystem::AudioSystem(AudioOptions options) {
  const std::string root = options.assetsRoot.empty() ? DefaultAssetsRoot() : options.assetsRoot;
  audioDir_ = (std::filesystem::path(root) / "audio").string();
  if (options.silent || EnvFlag("TELLOMI_SILENT_AUDIO")) {
    LogInfo("audio: silent as asked");
  } else if (g_deviceTaken) {
    LogInfo("audio: the device is in use by another audio system; this one is silent");
  } else {
    // At least one channel more than the reserved ones, so the shared pool is never asked to be
    // empty.
    deviceOpen_ = OpenDevice(std::max(options.channels, kOwnChannels + 1));
  }
}

// Players may outlive the system: detaching them first keeps their later calls and destructors
// from reaching into it.
AudioSystem::~AudioSystem() {
  for (AudioPlayer* p : players_) p->Detach();
  players_.clear();
  if (deviceOpen_) CloseDevice();
}

bool AudioSystem::OpenDevice(int channels) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    LogWarn("audio: no sound ({}); playing silently", SDL_GetError());
    return false;
  }
  if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
    LogWarn("audio: no Ogg Vorbis decoder ({}); only .wav clips will sound", Mix_GetError());
  }
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    LogWarn("audio: cannot open a sound device ({}); playing silently", Mix_GetError());
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  Uint16 format = 0;
  // The device may open with another rate or channel count than requested, so clip lengths and
  // resampling go by what it reports.
  Mix_QuerySpec(&deviceFrequency_, &format, &deviceChannels_);
  deviceS16_ = format == AUDIO_S16SYS;
  deviceSampleBytes_ = SDL_AUDIO_BITSIZE(format) / 8;
  const int count = Mix_AllocateChannels(channels);
  Mix_ReserveChannels(kOwnChannels);
  Mix_GroupChannels(kOwnChannels, count - 1, kSharedGroup);
  // 0 stands for a channel that holds no voice.
  channelVoice_.assign(static_cast<size_t>(count), 0);
  ownChannelTaken_.assign(kOwnChannels, false);
  g_deviceTaken = true;
  LogInfo("audio: {} Hz, {} output channels, {} mixer channels, driver {}", deviceFrequency_,
          deviceChannels_, count, SDL_GetCurrentAudioDriver());
  return true;
}

void AudioSystem::CloseDevice() {
  // Halts all channels before the samples they read from are released below.
  Mix_HaltChannel(-1);
  // Clips may outlive the device in callers' hands; their samples must not.
  for (auto& [name, clip] : clips_) clip->Release();
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_deviceTaken = false;
  deviceOpen_ = false;
}

std::string AudioSystem::DefaultAssetsRoot() { return FindAssetsRoot(DefaultAssetSearch()); }

// Failures are cached too: a missing or unreadable file warns once and gives the same invalid clip
// on later calls. The key is the name as given, so "jump" and "jump.ogg" are loaded separately
// even if they lead to the same file. Without an extension, .ogg is tried before .wav.
AudioClip AudioSystem::Clip(std::string_view name) {
  if (name.empty()) return AudioClip();
  if (auto it = clips_.find(name); it != clips_.end()) return AudioClip(it->second);

  auto data = std::make_shared<audio_detail::ClipData>();
  data->name = std::string(name);
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (EndsWith(name, ".ogg") || EndsWith(name, ".wav")) {
    candidates.push_back(fs::path(audioDir_) / name);
  } else {
    candidates.push_back(fs::path(audioDir_) / (data->name + ".ogg"));
    candidates.push_back(fs::path(audioDir_) / (data->name + ".wav"));
  }
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) {
      data->path = c.string();
      break;
    }
  }

  // On failure file_size returns the largest possible value, which would pass the size test. The
  // error is therefore checked after the call, and such a file goes on to the branch that decodes
  // it whole.
  std::error_code sizeError;
  if (data->path.empty()) {
    LogWarn("audio: no clip \"{}\" in {}", name, audioDir_);
  } else if (deviceOpen_ && std::filesystem::file_size(data->path, sizeError) >= kStreamBytes &&
             !sizeError) {
    // A music track decoded whole costs megabytes; the mixer streams it instead.
    data->music = Mix_LoadMUS(data->path.c_str());
    if (data->music == nullptr) {
      LogWarn("audio: cannot read clip {}: {}", data->path, Mix_GetError());
    } else {
      data->length = SoundFileLength(data->path).value_or(0);
      data->valid = true;
    }
  } else if (deviceOpen_) {
    data->chunk = Mix_LoadWAV(data->path.c_str());
    if (data->chunk == nullptr) {
      LogWarn("audio: cannot read clip {}: {}", data->path, Mix_GetError());
    } else {
      // Mix_LoadWAV converts to the device format, so the chunk's size is counted in device bytes:
      // at 44100 Hz, 2 channels and 2 bytes a sample, 352800 bytes last 2 seconds.
      const double bytesPerSecond =
          static_cast<double>(deviceFrequency_) * deviceChannels_ * deviceSampleBytes_;
      data->length = data->chunk->alen / bytesPerSecond;
      data->valid = true;
    }
  } else if (auto length = SoundFileLength(data->path)) {
    // Without a device the length is enough, as players time their voices by the clock.
    data->length = *length;
    data->valid = true;
  } else {
    LogWarn("audio: cannot read clip {}", data->path);
  }
  // The map and the returned clip share one ClipData.
  clips_.emplace(data->name, data);
  return AudioClip(std::move(data));
}

// Pump can restart a voice on the device, but must not add or remove players while this loop runs.
void AudioSystem::SetTime(double seconds) {
  time_ = seconds;
  for (AudioPlayer* p : players_) p->Pump();
}

int AudioSystem::PlayCount(std::string_view clip) const {
  auto it = counts_.find(clip);
  return it == counts_.end() ? 0 : it->second;
}

std::vector<std::pair<std::string, int>> AudioSystem::PlayCounts() const {
  return {counts_.begin(), counts_.end()};
}

void AudioSystem::ClearPlayLog() {
  counts_.clear();
  recent_.clear();
}

// Counts grow until cleared, while the list of recent plays drops its oldest entry beyond
// kMaxRecentPlays. Players call this whether or not the device made a sound.
void AudioSystem::Record(const AudioClip& clip, const std::string& player, float volume,
                         float pitch, bool loop) {
  ++counts_[clip.Name()];
  recent_.push_back({clip.Name(), player, volume, pitch, loop, time_});
  if (recent_.size() > kMaxRecentPlays) recent_.pop_front();
}

void AudioSystem::Register(AudioPlayer* p) {
  players_.push_back(p);
}

void AudioSystem::Unregister(AudioPlayer* p) {
  std::erase(players_, p);
}

// Without a device the list is empty, so the result is -1, as it is once all reserved channels are
// taken.
int AudioSystem::AcquireOwnChannel() {
  for (size_t i = 0; i < ownChannelTaken_.size(); ++i) {
    if (!ownChannelTaken_[i]) {
      ownChannelTaken_[i] = true;
      return static_cast<int>(i);
    }
  }
  return -1;  // the player's clip shares the pool
}

void AudioSystem::ReleaseOwnChannel(int channel) {
  if (channel >= 0 && static_cast<size_t>(channel) < ownChannelTaken_.size()) {
    ownChannelTaken_[static_cast<size_t>(channel)] = false;
  }
}

// Returns a handle with a fresh id in all cases. When nothing could be started its channel is -1
// and `music` is unset, and the other voice methods ignore it.
AudioSystem::Voice AudioSystem::StartVoice(const AudioClip& clip, int channel, float volume,
                                           float rate, bool loop, bool paused) {
  Voice v{nextVoice_++, -1};
  if (!deviceOpen_ || !clip.data_) return v;
  audio_detail::ClipData& data = *clip.data_;
  if (data.music != nullptr) {
    // A stream plays at its own pitch; a new one replaces the one playing.
    Mix_VolumeMusic(paused ? 0 : ToMixVolume(volume));
    // Mix_PlayMusic counts passes while Mix_PlayChannel counts repeats, so a single pass is 1 here
    // and 0 further down.
    if (Mix_PlayMusic(data.music, loop ? -1 : 1) < 0) {
      LogDebug("audio: cannot play {}: {}", data.name, Mix_GetError());
      return v;
    }
    if (paused) {
      Mix_PauseMusic();
      Mix_VolumeMusic(ToMixVolume(volume));
    }
    v.music = true;
    musicVoice_ = v.id;
    return v;
  }
  if (data.chunk == nullptr) return v;
  Mix_Chunk* chunk = data.chunk;
  if (std::abs(rate - 1.0f) > 0.005f && deviceS16_) {
    // Rate 1.5 is stored under key 150. A failed resample is stored as null, so it is not tried
    // again and the clip plays at its original speed.
    const int key = static_cast<int>(std::lround(rate * 100));
    auto it = data.resampled.find(key);
    if (it == data.resampled.end()) {
      it = data.resampled.emplace(key, Resample(*data.chunk, deviceChannels_, rate)).first;
    }
    if (it->second != nullptr) chunk = it->second;
  }
  if (channel < 0) {
    // Gives -1 when all shared channels are busy.
    channel = Mix_GroupAvailable(kSharedGroup);
    if (channel < 0) channel = Mix_GroupOldest(kSharedGroup);  // cut the oldest one-shot
    if (channel < 0) return v;
  }
  Mix_HaltChannel(channel);
  // Silent until paused, so a sound started at pitch 0 is not heard for a moment.
  Mix_Volume(channel, paused ? 0 : ToMixVolume(volume));
  if (Mix_PlayChannel(channel, chunk, loop ? -1 : 0) < 0) {
    LogDebug("audio: cannot play {}: {}", data.name, Mix_GetError());
    return v;
  }
  if (paused) {
    Mix_Pause(channel);
    Mix_Volume(channel, ToMixVolume(volume));
  }
  v.channel = channel;
  // From here on, handles of voices that used this channel before no longer match.
  channelVoice_[static_cast<size_t>(channel)] = v.id;
  return v;
}

// If voice 12 had channel 6 and voice 15 took it over, a query for 12 is false although the
// channel is busy. A paused voice still counts as sounding, which is what lets PauseVoice resume
// it.
bool AudioSystem::VoiceSounding(const Voice& v) const {
  if (v.music) return deviceOpen_ && musicVoice_ == v.id && Mix_PlayingMusic() != 0;
  return deviceOpen_ && v.channel >= 0 && channelVoice_[static_cast<size_t>(v.channel)] == v.id &&
         Mix_Playing(v.channel) != 0;
}

void AudioSystem::HaltVoice(const Voice& v) {
  if (v.music) {
    if (deviceOpen_ && musicVoice_ == v.id) {
      Mix_HaltMusic();
      musicVoice_ = 0;
    }
    return;
  }
  if (!deviceOpen_ || v.channel < 0 || channelVoice_[static_cast<size_t>(v.channel)] != v.id) {
    return;
  }
  Mix_HaltChannel(v.channel);
  // Forgets the id, so halting the same handle again does nothing.
  channelVoice_[static_cast<size_t>(v.channel)] = 0;
}

// The id check keeps an old handle from changing the volume of the sound that replaced it.
void AudioSystem::SetVoiceVolume(const Voice& v, float volume) {
  if (!VoiceSounding(v)) return;
  if (v.music) {
    Mix_VolumeMusic(ToMixVolume(volume));
  } else {
    Mix_Volume(v.channel, ToMixVolume(volume));
  }
}

void AudioSystem::PauseVoice(const Voice& v, bool paused) {
  if (!VoiceSounding(v)) return;
  if (v.music) {
    if (paused) {
      Mix_PauseMusic();
    } else {
      Mix_ResumeMusic();
    }
    return;
  }
  if (paused) {
    Mix_Pause(v.channel);
  } else {
    Mix_Resume(v.channel);
  }
}

void AudioSystem::ExpireVoice(const Voice& v, double seconds) {
  if (VoiceSounding(v) && !v.music) {
    // Takes milliseconds, and 0 would remove the time limit instead of ending the sound, so a rest
    // of 0.0003 seconds becomes 1.
    Mix_ExpireChannel(v.channel, std::max(1, static_cast<int>(std::lround(seconds * 1000))));
  }
}

}  // namespace tellomi
