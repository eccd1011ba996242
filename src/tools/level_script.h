#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace tellomi::level_tools {

// A way to play a level: where the finger takes the rope's head and when it holds the release.
struct Hold {
  double wait = 0;     // before pressing
  double seconds = 0;  // held
};
struct Trial {
  std::vector<Vec2> waypoints;  // the head's way; the last one is the release point
  std::vector<Hold> holds;
  double dragSeconds = 0;  // the drag's length; 0: a second per waypoint
};

// The level as the tools need it: what its files say, without playing it.
struct LevelFacts {
  std::string asset;   // "levels/normal/007.json"
  std::string mode;    // the folder: normal, challenge, time, limit
  int number = 0;
  int house = 0;       // figures in the house
  int standing = 0;    // figures waiting along the way
  Vec2 start, end;     // StartPosition, EndPosition
  nlohmann::json solution;  // its shipped solution script, null without one
};

// Seconds the release is held to send `figures` figures (one leaves every half second).
double HoldSecondsFor(int figures);

// A driver script that reaches the level the way its solution does (or, without one, from the
// home screen's play button), then plays the trial. With `stars` > 0 it checks what a shipped
// solution checks: the rope connected, the figures saved, the stars.
nlohmann::json TrialScript(const LevelFacts& level, const Trial& trial, int stars = 0,
                           int saved = 0);

// The trial a solution script plays: its drag's points and its holds; empty waypoints when the
// script has no drag from a press on the rope's head.
Trial TrialOf(const nlohmann::json& solution);

// The stars a solution states: the value of its last expectation on "/game/stars"; 0 for none.
int StatedStars(const nlohmann::json& solution);

}  // namespace tellomi::level_tools
