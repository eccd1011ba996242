#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tellomi::level_tools {

// One bend of the connected rope: the peg it wraps and on which side of the rope's way from the
// house, 'L' or 'R'.
struct Bend {
  std::string peg;
  char side = 'L';
  bool operator==(const Bend&) const = default;
};

// What a headless play of one driver script ended with.
struct RunResult {
  int exitCode = -1;     // RunApp's: 0 the script ran to its end, 1 an expectation failed...
  std::string failure;   // the driver's message when a step failed
  bool reported = false; // the level reported its outcome (won or lost)
  int stars = 0;
  int saved = 0;
  int dead = 0;
  bool connected = false;
  std::vector<Bend> bends;
  double ropeLength = 0;

  bool Won(int wantStars) const { return exitCode == 0 && reported && stars >= wantStars; }
};

// Plays each script headless through the same path as `tellomi --script`, in up to `jobs` child
// processes at once (the game keeps one instance of its singletons per process). Results in the
// order of the scripts.
std::vector<RunResult> PlayScripts(const std::vector<nlohmann::json>& scripts, int jobs);

// The document in a file, or a discarded value when it cannot be read or parsed.
nlohmann::json ReadJsonFile(const std::string& path);

// Every tool run starts quiet, on a store in memory, with fresh singletons and the project's
// layer names; EndToolRun lets the store go again.
void BeginToolRun();
void EndToolRun();

// Worker count for this machine: a share of its processors, at least one.
int DefaultJobs();

}  // namespace tellomi::level_tools
