#pragma once

#include "platform/geometry/easing.h"

namespace tellomi {

enum class LoopType { Restart, Yoyo };

struct TweenTiming {
  float duration = 1;
  int loops = 1;  // plays in total; -1 repeats forever, 0 counts as 1
  LoopType type = LoopType::Restart;
  Ease ease = Ease::Linear;
};

struct TweenSample {
  float t01 = 0;  // eased progress from start (0) to end (1) value
  bool finished = false;
  int loopIndex = 0;
};

// Where a tween stands `elapsed` seconds after it started. A Yoyo loop with an odd index plays the
// forward loop backwards in time, so the ease mirrors too. A finite tween finishes at exactly
// duration * loops, on the value its last loop ends on (0 after an even number of Yoyo loops).
TweenSample SampleTween(const TweenTiming& timing, float elapsed);

}  // namespace tellomi
