#pragma once

#include <optional>
#include <string>

namespace tellomi {

// Length in seconds of a WAV (PCM) or Ogg Vorbis file, read from its headers without decoding.
// Lets a backend without a sound device still time its clips. Nothing for other files.
std::optional<double> SoundFileLength(const std::string& path);

}  // namespace tellomi
