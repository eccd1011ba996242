#include "platform/core/clock.h"

#include <algorithm>

namespace tellomi {

void Clock::BeginFrame(double realDt) {
  realDt = std::max(0.0, realDt);
  realTime_ += realDt;
  double capped = std::min(realDt, static_cast<double>(maxDeltaTime_));
  unscaledDeltaTime_ = static_cast<float>(capped);
  unscaledTime_ += capped;
  deltaTime_ = static_cast<float>(capped * timeScale_);
  time_ += deltaTime_;
  ++frameCount_;
}

bool Clock::NextFixedStep() {
  // A small tolerance keeps 1/60 frames from drifting a step late through rounding.
  if (timeScale_ <= 0) return false;
  if (fixedTime_ + fixedDeltaTime_ <= time_ + 1e-7) {
    fixedTime_ += fixedDeltaTime_;
    return true;
  }
  return false;
}

}  // namespace tellomi
