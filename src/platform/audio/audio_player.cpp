/*
 * Keeps a list of voices and works out from the system's clock, not from the device, how far each
 * has come and when it ends. Sync moves the player's running time on and drops finished voices;
 * methods that depend on position call it first. Device work goes through AudioSystem, using the
 * handle stored in each voice. At most one voice is the player's own clip, the others are
 * one-shots, and after Detach the player stays usable but silent.
 */
#include "platform/audio/audio_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tellomi {
namespace {

// Enough for any burst the game makes; beyond it the oldest one-shot gives way.
constexpr size_t kMaxOneShots = 32;
// Resampled copies are cached per rate, so the slowest rate bounds their size.
constexpr float kMinRate = 0.25f;

float Clamp(float v, float lo, float hi) {
  if (!(v >= lo)) return lo;  // NaN too
  return std::min(v, hi);
}

}  // namespace

// Starting lastSync_ at the current time keeps the time before construction out of running_.
AudioPlayer::AudioPlayer(AudioSystem& system, std::string name)
    : system_(&system), name_(std::move(name)), lastSync_(system.Time()) {
  ownChannel_ = system.AcquireOwnChannel();
  system.Register(this);
}

// Stops before giving the channel back, so the next player to acquire it does not find this one's
// clip still on it.
AudioPlayer::~AudioPlayer() {
  if (system_ == nullptr) return;
  Stop();
  system_->ReleaseOwnChannel(ownChannel_);
  system_->Unregister(this);
}

void AudioPlayer::Detach() {
  voices_.clear();
  system_ = nullptr;
}

// Must run before pitch_ changes, since the elapsed stretch is judged by the pitch that held
// during it: going from 10 to 12 adds 2 at pitch 1 and nothing at pitch 0. A clock set back adds
// nothing either.
void AudioPlayer::Sync() {
  if (system_ == nullptr) return;
  const double now = system_->Time();
  if (now > lastSync_ && pitch_ > 0) running_ += now - lastSync_;
  lastSync_ = now;
  std::erase_if(voices_, [this](const Voice& v) { return Finished(v); });
}

// Elapsed counts clip seconds, so a 3-second clip at rate 1.5 is finished after 2 seconds of
// running time.
bool AudioPlayer::Finished(const Voice& v) const {
  return !v.loop && Elapsed(v) >= v.clip.Length();
}

void AudioPlayer::Pump() {
  Sync();
  // A clip told to loop after it started on the device as a single pass: start it over once
  // that pass is done.
  Voice* own = OwnVoice();
  if (own != nullptr && own->loop && !own->deviceLoops && own->device.channel >= 0 && pitch_ > 0 &&
      !system_->VoiceSounding(own->device)) {
    own->device = system_->StartVoice(own->clip, ownChannel_, volume_, own->rate, true, false);
    own->deviceLoops = true;
  }
}

AudioPlayer::Voice* AudioPlayer::OwnVoice() {
  auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.own; });
  return it == voices_.end() ? nullptr : &*it;
}

// Rounded to hundredths to match the keys of the resampled copies: 1.234 becomes 1.23. A halted
// player starts its voices at normal rate.
float AudioPlayer::PlaybackRate() const {
  if (pitch_ <= 0) return 1.0f;
  return std::round(Clamp(pitch_, kMinRate, kMaxPitch) * 100.0f) / 100.0f;
}

void AudioPlayer::SetVolume(float volume) {
  volume_ = Clamp(volume, 0.0f, 1.0f);
  if (system_ == nullptr) return;
  for (const Voice& v : voices_) system_->SetVoiceVolume(v.device, volume_ * v.scale);
}

void AudioPlayer::SetPitch(float pitch) {
  Sync();
  const bool wasHalted = pitch_ <= 0;
  pitch_ = Clamp(pitch, 0.0f, kMaxPitch);
  const bool halted = pitch_ <= 0;
  // Only crossing zero reaches the device; going from 1 to 2 leaves running voices alone.
  if (system_ == nullptr || wasHalted == halted) return;
  for (const Voice& v : voices_) system_->PauseVoice(v.device, halted);
}

void AudioPlayer::SetClip(AudioClip clip) {
  if (clip == clip_) return;
  StopOwn();
  clip_ = std::move(clip);
}

void AudioPlayer::SetLoop(bool loop) {
  Sync();
  if (loop_ == loop) return;
  loop_ = loop;
  Voice* own = OwnVoice();
  if (own == nullptr) return;
  if (loop) {
    own->loop = true;
    // Started this very moment: restarting it looped is not heard.
    if (!own->deviceLoops && own->device.channel >= 0 && Elapsed(*own) <= 0) {
      own->device =
          system_->StartVoice(own->clip, ownChannel_, volume_, own->rate, true, pitch_ <= 0);
      own->deviceLoops = true;
    }
    return;
  }
  // Let the current pass finish.
  const double length = own->clip.Length();
  // With a 4-second clip at rate 2 and 10 clip seconds elapsed, `pos` is 2. The start moves to 1
  // second ago, as if this pass were the first, and a looping device voice expires after the
  // remaining (4 - 2) / 2 = 1 second.
  const double pos = length > 0 ? std::fmod(Elapsed(*own), length) : 0.0;
  own->start = running_ - pos / own->rate;
  own->loop = false;
  if (own->deviceLoops) system_->ExpireVoice(own->device, (length - pos) / own->rate);
}

void AudioPlayer::Play() {
  if (system_ == nullptr) return;
  Sync();
  StopOwn();
  if (!clip_.IsValid()) return;
  Voice v;
  v.clip = clip_;
  v.rate = PlaybackRate();
  v.start = running_;
  v.loop = loop_;
  v.own = true;
  v.deviceLoops = loop_;
  v.device = system_->StartVoice(clip_, ownChannel_, volume_, v.rate, loop_, pitch_ <= 0);
  voices_.push_back(std::move(v));
  system_->Record(clip_, name_, volume_, pitch_, loop_);
}

void AudioPlayer::PlayOneShot(const AudioClip& clip, float volumeScale) {
  if (system_ == nullptr || !clip.IsValid()) return;
  Sync();
  const size_t oneShots = static_cast<size_t>(
      std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.own; }));
  // Voices are appended as they start, so the first one that is not `own` is the oldest one-shot.
  if (oneShots >= kMaxOneShots) {
    auto oldest =
        std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.own; });
    system_->HaltVoice(oldest->device);
    voices_.erase(oldest);
  }
  Voice v;
  v.clip = clip;
  v.scale = Clamp(volumeScale, 0.0f, 1.0f);
  v.rate = PlaybackRate();
  v.start = running_;
  // Channel -1 asks for one from the shared pool. The scale stays in the voice so SetVolume can
  // apply it again.
  v.device = system_->StartVoice(clip, -1, volume_ * v.scale, v.rate, false, pitch_ <= 0);
  voices_.push_back(std::move(v));
  system_->Record(clip, name_, volume_ * voices_.back().scale, pitch_, false);
}

void AudioPlayer::StopOwn() {
  auto it = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.own; });
  if (it == voices_.end()) return;
  if (system_ != nullptr) system_->HaltVoice(it->device);
  voices_.erase(it);
}

void AudioPlayer::Stop() {
  if (system_ != nullptr) {
    for (const Voice& v : voices_) system_->HaltVoice(v.device);
  }
  voices_.clear();
}

// Voices halted by pitch 0 still count as playing, because their elapsed time stands still.
bool AudioPlayer::IsPlaying() {
  Sync();
  return !voices_.empty();
}

double AudioPlayer::Time() {
  Sync();
  const Voice* own = OwnVoice();
  if (own == nullptr) return 0.0;
  const double length = own->clip.Length();
  const double elapsed = Elapsed(*own);
  if (own->loop && length > 0) return std::fmod(elapsed, length);
  return std::min(elapsed, length);
}

}  // namespace tellomi
