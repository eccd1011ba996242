#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "platform/input/input.h"

namespace tellomi {

// Writes what the finger did (presses, drags, releases, the back key) as a driver script that
// plays back to the same run: the store and the wall clock as they were at the start, then each
// frame's events at the frame they reached the game. Positions are window pixels, so the
// script plays back at the recording's window size (`--size`); the frame time must be fixed.
class ScriptRecorder {
 public:
  // Starts listening; `store` is the store's contents now (the dump's "store" section).
  void Start(InputSystem& input, const nlohmann::json& store, int width, int height);
  // The script so far.
  nlohmann::json Script() const;
  // False when the file could not be written.
  bool Write(const std::string& path) const;

 private:
  void OnFrame(const std::vector<InputSystem::SeenEvent>& events);
  void Add(long frame, nlohmann::json step);

  nlohmann::json header_;
  nlohmann::json steps_ = nlohmann::json::array();
  long frame_ = 0;   // frames seen so far
  long cursor_ = 0;  // the frame the next step would run in on playback
  bool held_ = false;
};

}  // namespace tellomi
