#pragma once

// Number checks shared by every data reader. Only .cpp files include this: it pulls in
// nlohmann/json.

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

namespace tellomi::content {

// No value in a data file is larger than this either way: far beyond any world position, size,
// speed or pixel offset the game uses, and small enough that the physics engine's sums stay finite.
inline constexpr double kNumberBound = 1e6;

// Null when `v` is fit for the game, else why not.
inline const char* BadNumber(double v) {
  if (!std::isfinite(v)) return "expected a finite number";
  if (std::fabs(v) > kNumberBound) return "out of range (at most 1e6 either way)";
  return nullptr;
}

// Null when `j` (an integer) fits in 32 bits, else why not. Sets `out` when it does.
inline const char* BadInt32(const nlohmann::json& j, int& out) {
  constexpr int64_t lo = std::numeric_limits<int32_t>::min();
  constexpr int64_t hi = std::numeric_limits<int32_t>::max();
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > static_cast<uint64_t>(hi)) return "out of range (32-bit integer)";
  } else if (j.get<int64_t>() < lo || j.get<int64_t>() > hi) {
    return "out of range (32-bit integer)";
  }
  out = static_cast<int>(j.get<int64_t>());
  return nullptr;
}

}  // namespace tellomi::content
