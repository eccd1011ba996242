/*
 * Gives the time from a fixed moment or from the system clock plus an offset, and Advance moves
 * whichever is in use.
 */
#include "platform/core/wall_clock.h"

#include <optional>

namespace tellomi {
namespace {
std::optional<WallClock::TimePoint> g_fixed;
std::chrono::seconds g_offset{0};
}  // namespace

WallClock::TimePoint WallClock::Now() {
  if (g_fixed) return *g_fixed;
  return std::chrono::system_clock::now() + g_offset;
}
void WallClock::Set(TimePoint t) { g_fixed = t; }
void WallClock::Advance(std::chrono::seconds s) {
  if (g_fixed) *g_fixed += s;
  else g_offset += s;
}
void WallClock::Reset() {
  g_fixed.reset();
  // Also undoes advances made before Set.
  g_offset = std::chrono::seconds{0};
}
bool WallClock::IsFixed() { return g_fixed.has_value(); }

}  // namespace tellomi
