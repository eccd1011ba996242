/*
 * Frees a clip's mixer chunks and music, nulling each pointer so a second call finds nothing left.
 */
#include "platform/audio/clip_data.h"

#include <SDL_mixer.h>

namespace tellomi::audio_detail {

void ClipData::Release() {
  for (auto& [rate, copy] : resampled) Mix_FreeChunk(copy);
  resampled.clear();
  if (chunk) Mix_FreeChunk(chunk);
  chunk = nullptr;
  if (music) Mix_FreeMusic(music);
  music = nullptr;
}

}  // namespace tellomi::audio_detail
