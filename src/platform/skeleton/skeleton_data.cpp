/*
 * Samples keyframe timelines and looks up skeleton parts by name. The rotate, vector and colour
 * samplers share one path: Between picks the pair of keys around the time, Curve::Apply shapes the
 * fraction between them, and the sampler blends the two values. Name lookups scan in order, so the
 * first match wins.
 */
#include "platform/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>

namespace tellomi {

Affine2 Affine2::FromPose(float x, float y, float rotationDeg, float scaleX, float scaleY) {
  const float r = rotationDeg * kDeg2Rad;
  const float cs = std::cos(r), sn = std::sin(r);
  // The first two numbers are the image of the x axis, the next two that of the y axis. With
  // rotation 90 and scaleX 2, (1, 0) maps to (0, 2).
  return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

int SlotData::FindAttachment(std::string_view attachmentName) const {
  for (size_t i = 0; i < attachments.size(); ++i) {
    if (attachments[i].name == attachmentName) return int(i);
  }
  return -1;
}

namespace {

float BezierCoord(float t, float p1, float p2) {
  const float u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

template <class Key>
size_t SegmentIndex(const std::vector<Key>& keys, float time) {
  // Last key at or before `time`; the caller has already handled times before the first key.
  auto it = std::upper_bound(keys.begin(), keys.end(), time,
                             [](float t, const Key& k) { return t < k.time; });
  // Keys sharing a time resolve to the last of them. A time before the first key would make the
  // subtraction wrap round.
  return size_t(it - keys.begin()) - 1;
}

template <class Key>
bool Between(const std::vector<Key>& keys, float time, size_t& i, float& f) {
  // On false the value of keys[i] holds and f is left unset. Otherwise f is the curved fraction:
  // keys at 1 and 3 sampled at 1.5 pass 0.25 to the curve.
  if (time <= keys.front().time) {
    i = 0;
    return false;
  }
  i = SegmentIndex(keys, time);
  if (i + 1 >= keys.size()) return false;
  const float span = keys[i + 1].time - keys[i].time;
  f = span > 0 ? keys[i].curve.Apply((time - keys[i].time) / span) : 1.0f;
  return true;
}

}  // namespace

float Curve::Apply(float t) const {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (kind) {
    case CurveKind::Linear:
      return t;
    case CurveKind::Stepped:
      return t >= 1.0f ? 1.0f : 0.0f;
    case CurveKind::Ease:
      return ApplyEase(ease, t);
    case CurveKind::Bezier: {
      // x(s) is monotonic because the loader keeps c1x and c2x inside [0, 1].
      float lo = 0, hi = 1, s = t;
      // Finds the s whose x equals t by halving the bracket; 20 rounds narrow it to about a
      // millionth. The y of that s is the result and is not clamped, so a curve may overshoot.
      for (int iter = 0; iter < 20; ++iter) {
        const float x = BezierCoord(s, c1x, c2x);
        if (std::fabs(x - t) < 1e-6f) break;
        if (x < t)
          lo = s;
        else
          hi = s;
        s = 0.5f * (lo + hi);
      }
      return BezierCoord(s, c1y, c2y);
    }
  }
  return t;
}

float SampleRotate(const std::vector<RotateKey>& keys, float time) {
  size_t i;
  float f;
  if (!Between(keys, time, i, f)) return keys[i].angle;
  // Angles blend as plain numbers, not by the shortest way: 350 to 10 turns back through 340
  // degrees.
  return keys[i].angle + (keys[i + 1].angle - keys[i].angle) * f;
}

Vec2 SampleVec2(const std::vector<Vec2Key>& keys, float time) {
  size_t i;
  float f;
  if (!Between(keys, time, i, f)) return keys[i].value;
  return keys[i].value + (keys[i + 1].value - keys[i].value) * f;
}

Color SampleColor(const std::vector<ColorKey>& keys, float time) {
  size_t i;
  float f;
  if (!Between(keys, time, i, f)) return keys[i].color;
  const Color a = keys[i].color, b = keys[i + 1].color;
  return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
          a.a + (b.a - a.a) * f};
}

int SampleAttachment(const std::vector<AttachmentKey>& keys, float time) {
  // Attachments switch at their key without blending. This check also keeps SegmentIndex from
  // seeing a time before the first key.
  if (time < keys.front().time) return keys.front().attachment;
  return keys[SegmentIndex(keys, time)].attachment;
}

int SkeletonData::FindBone(std::string_view boneName) const {
  for (size_t i = 0; i < bones.size(); ++i) {
    if (bones[i].name == boneName) return int(i);
  }
  return -1;
}

int SkeletonData::FindSlot(std::string_view slotName) const {
  for (size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].name == slotName) return int(i);
  }
  return -1;
}

const SkinData* SkeletonData::FindSkin(std::string_view skinName) const {
  for (const SkinData& s : skins) {
    if (s.name == skinName) return &s;
  }
  return nullptr;
}

const AnimationData* SkeletonData::FindAnimation(std::string_view animationName) const {
  for (const AnimationData& a : animations) {
    if (a.name == animationName) return &a;
  }
  return nullptr;
}

}  // namespace tellomi
