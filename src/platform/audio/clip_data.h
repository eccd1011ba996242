#pragma once

#include <map>
#include <string>

struct Mix_Chunk;
struct _Mix_Music;

namespace tellomi::audio_detail {

// What an AudioClip refers to. Owned by shared pointers; freed chunks are halted by the mixer.
struct ClipData {
  ClipData() = default;
  ClipData(const ClipData&) = delete;
  ClipData& operator=(const ClipData&) = delete;
  ~ClipData() { Release(); }

  // Frees the decoded sound; the clip keeps its name and length but plays nothing.
  void Release();

  std::string name;
  std::string path;  // empty when no file was found
  double length = 0;
  bool valid = false;
  Mix_Chunk* chunk = nullptr;           // null on a silent backend
  _Mix_Music* music = nullptr;          // long tracks stream from the file instead of a chunk
  std::map<int, Mix_Chunk*> resampled;  // pitch-shifted copies, by playback rate in hundredths
};

}  // namespace tellomi::audio_detail
