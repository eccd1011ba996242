#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/level_runs.h"

namespace tellomi::level_tools {

// What tells two levels of a chapter apart.
struct Fingerprint {
  std::map<std::string, int> kinds;  // object kinds and how many of each
  std::vector<Bend> bends;           // the solution's bends with their sides
  bool startRight = true, endRight = true;
  float houseY = 0, rescueY = 0;
};

// 1 for each object more or fewer of a kind, for each end on another side, for each bend more
// or fewer and for each bend on the other side (in order); 1 for each 2 units between the
// houses' heights and between the rescue points'.
double FingerprintDistance(const Fingerprint& a, const Fingerprint& b);
// Two levels of one chapter must be at least this far apart.
inline constexpr double kMinVariety = 1.5;

// `tellomi --check-levels [FILE...]`: every shipped level, or the named ones. Prints one line
// per broken rule ("FILE: RULE: what is wrong"), then a summary; 0 when all pass, 1 otherwise.
int CheckLevels(const std::vector<std::string>& files, bool verbose);

}  // namespace tellomi::level_tools
