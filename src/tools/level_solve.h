#pragma once

#include <string>

namespace tellomi::level_tools {

// `tellomi --solve FILE [--write]`: searches routes round the level's pegs and release timings
// in the real simulation, reports the best with its robustness and the level's difficulty, and
// with `write` stores it as the level's solution. 0 when a route wins with the stars wanted.
int SolveLevel(const std::string& file, bool write, bool verbose);

}  // namespace tellomi::level_tools
