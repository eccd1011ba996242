/*
 * Reads a clip's shared data, treating a null pointer as a silent, nameless clip.
 */
#include "platform/audio/audio_clip.h"

#include "platform/audio/clip_data.h"

namespace tellomi {

const std::string& AudioClip::Name() const {
  // Static, because the caller gets a reference.
  static const std::string kNone;
  return data_ ? data_->name : kNone;
}

double AudioClip::Length() const {
  return IsValid() ? data_->length : 0.0;
}

bool AudioClip::IsValid() const {
  return data_ && data_->valid;
}

}  // namespace tellomi
