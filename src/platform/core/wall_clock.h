#pragma once

#include <chrono>
#include <cstdint>

namespace tellomi {

// "Now" for stored moments and real-time rules. Tests and the driver move it.
class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  static TimePoint Now();
  // Fixes the clock at a moment; Advance moves it from there.
  static void Set(TimePoint t);
  static void Advance(std::chrono::seconds s);
  // Back to the system clock.
  static void Reset();
  static bool IsFixed();
};

}  // namespace tellomi
