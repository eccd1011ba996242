#pragma once

#include <memory>
#include <string>

namespace tellomi {

namespace audio_detail {
struct ClipData;
}

// A loaded sound, shared by every player that uses it. Copies are cheap and refer to the same
// data. A default clip, or one whose file was missing, plays nothing.
class AudioClip {
 public:
  AudioClip() = default;

  // The name it was loaded by; empty for a default clip.
  const std::string& Name() const;
  // Seconds at normal pitch; 0 when the clip has no sound.
  double Length() const;
  // True when a file was found and read. Silent backends read only its length.
  bool IsValid() const;
  explicit operator bool() const { return IsValid(); }

  friend bool operator==(const AudioClip& a, const AudioClip& b) { return a.data_ == b.data_; }

 private:
  friend class AudioSystem;
  friend class AudioPlayer;
  explicit AudioClip(std::shared_ptr<audio_detail::ClipData> data) : data_(std::move(data)) {}

  std::shared_ptr<audio_detail::ClipData> data_;
};

}  // namespace tellomi
