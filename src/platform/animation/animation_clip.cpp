#include "platform/animation/animation_clip.h"

#include <algorithm>
#include <cmath>

namespace tellomi {
namespace {

// The key whose segment holds `time`: the last key at or before it (0 before the first).
size_t SegmentAt(const std::vector<ClipKey>& keys, float time) {
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const ClipKey& k) { return t < k.time; });
  return it == keys.begin() ? 0 : size_t(it - keys.begin()) - 1;
}

// Fraction from key i towards key i + 1, shaped by key i's interpolation; -1 means "hold key i".
float Blend(const std::vector<ClipKey>& keys, size_t i, float time) {
  if (i + 1 >= keys.size() || time <= keys[i].time) return -1;
  const ClipKey& a = keys[i];
  const ClipKey& b = keys[i + 1];
  if (a.interp == KeyInterp::Constant) return -1;
  float span = b.time - a.time;
  float u = span > 0 ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 1.0f;
  return a.interp == KeyInterp::Eased ? ApplyEase(a.ease, u) : u;
}

}  // namespace

float ClipCurve::SampleNumber(float time) const {
  size_t i = SegmentAt(keys, time);
  float f = Blend(keys, i, time);
  if (f < 0) return keys[i].number;
  // Not Lerp: eased fractions may overshoot on purpose.
  return keys[i].number + (keys[i + 1].number - keys[i].number) * f;
}

Color ClipCurve::SampleColour(float time) const {
  size_t i = SegmentAt(keys, time);
  float f = Blend(keys, i, time);
  if (f < 0) return keys[i].colour;
  const Color& a = keys[i].colour;
  const Color& b = keys[i + 1].colour;
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

const std::string& ClipCurve::SampleText(float time) const {
  return keys[SegmentAt(keys, time)].text;
}

float AnimationClip::ClipTime(float playTime) const {
  if (!(length > 0)) return 0;
  if (playTime <= 0) return 0;
  if (!loop) return std::min(playTime, length);
  return std::fmod(playTime, length);
}

}  // namespace tellomi
