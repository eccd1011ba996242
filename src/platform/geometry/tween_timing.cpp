#include "platform/geometry/tween_timing.h"

#include <algorithm>
#include <cmath>

namespace tellomi {
namespace {

// Loop boundaries reached by summing float frame times land a hair short; count those as reached.
constexpr double kBoundarySlack = 1e-6;

float Shape(const TweenTiming& timing, int loop, float local01) {
  const bool backwards = timing.type == LoopType::Yoyo && loop % 2 == 1;
  return ApplyEase(timing.ease, backwards ? 1 - local01 : local01);
}

}  // namespace

TweenSample SampleTween(const TweenTiming& timing, float elapsed) {
  const bool forever = timing.loops < 0;
  const int loops = std::max(timing.loops, 1);
  if (!(elapsed > 0)) elapsed = 0;

  if (!(timing.duration > 0)) {
    // Zero-length tweens jump straight to the end of their last (or first, if endless) loop.
    const int last = forever ? 0 : loops - 1;
    return {Shape(timing, last, 1), !forever, last};
  }

  const double progress = double(elapsed) / double(timing.duration);
  if (!forever && progress >= loops) return {Shape(timing, loops - 1, 1), true, loops - 1};

  double whole = std::floor(progress + kBoundarySlack);
  if (!forever) whole = std::min(whole, double(loops - 1));
  const float local = float(std::clamp(progress - whole, 0.0, 1.0));
  // An endless tween's count stops growing long before an int would overflow; parity is kept
  // so Yoyo still alternates.
  const int loop = int(std::min(whole, double(1 << 30) + std::fmod(whole, 2.0)));
  return {Shape(timing, loop, local), false, loop};
}

}  // namespace tellomi
