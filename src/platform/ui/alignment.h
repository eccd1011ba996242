#pragma once

#include "platform/core/math.h"

namespace tellomi::ui {

// Where content sits in its rect.
enum class TextAnchor {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

// Fractions of the free space left of and above the content: x 0 left .. 1 right, y 0 top ..
// 1 bottom (screen order). Out-of-range values count as UpperLeft.
inline Vec2 AlignFactors(TextAnchor a) {
  int i = static_cast<int>(a);
  if (i < 0 || i > 8) i = 0;
  return {(i % 3) * 0.5f, (i / 3) * 0.5f};
}

}  // namespace tellomi::ui
