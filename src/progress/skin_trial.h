#pragma once

#include <vector>

#include "platform/core/random.h"
#include "progress/pref_values.h"

namespace tellomi::skin_trial {

// A trial lends a skin for this long of wall-clock time.
inline constexpr int kTrialSeconds = 10 * 60;
// Trials lend one of the skins 1 to 7.
inline constexpr int kFirstLent = 1;
inline constexpr int kLastLent = 7;
// The first trial of an install always lends this one.
inline constexpr int kFirstTrialSkin = 6;

// The skins 1 to 7 not owned, in increasing order.
std::vector<int> Candidates();
bool Running();

// What one Normal level's set-up did to the trial.
struct LevelStart {
  int started = 0;  // the skin lent at this start, 0 for none
  int ended = 0;    // the lent skin whose trial ran out, 0 for none
  int wear = -1;    // the skin the figures change to, -1 for no change
};

// The level-start trial, then the trial check.
LevelStart AtNormalLevel(int level, Moment now, Random& random);

// A trial granted by the win panel's offer for a watched advertisement.
void StartOffered(int skin, Moment now);

}  // namespace tellomi::skin_trial
