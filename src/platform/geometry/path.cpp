#include "platform/geometry/path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tellomi {
namespace {

// Enough that the sampled length of a strongly bent spline segment is within 1e-4 of the true
// one.
constexpr int kSplineSamples = 32;
// Finer steps inside one sample when a distance is looked up.
constexpr int kSliceSteps = 8;

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float u) {
  const float u2 = u * u, u3 = u2 * u;
  return (p1 * 2.0f + (p2 - p0) * u + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * u2 +
          (p1 * 3.0f - p0 - p2 * 3.0f + p3) * u3) *
         0.5f;
}

}  // namespace

PathCurve::PathCurve(std::vector<Vec3> points, bool closed, bool catmullRom)
    : points_(std::move(points)),
      closed_(closed && points_.size() > 1),
      catmullRom_(catmullRom && points_.size() > 1),
      samplesPerSegment_(catmullRom_ ? kSplineSamples : 1) {
  const int segments = SegmentCount();
  if (segments == 0) return;
  cumulative_.reserve(size_t(segments * samplesPerSegment_) + 1);
  cumulative_.push_back(0.0f);
  double total = 0;
  Vec3 prev = points_[0];
  for (int s = 0; s < segments; ++s) {
    for (int k = 1; k <= samplesPerSegment_; ++k) {
      Vec3 p = Evaluate(s, float(k) / float(samplesPerSegment_));
      total += (p - prev).Length();
      cumulative_.push_back(float(total));
      prev = p;
    }
  }
}

int PathCurve::SegmentCount() const {
  const int n = int(points_.size());
  if (n < 2) return 0;
  return closed_ ? n : n - 1;
}

Vec3 PathCurve::Evaluate(int segment, float u) const {
  const int n = int(points_.size());
  auto at = [&](int i) { return points_[size_t((i % n + n) % n)]; };
  const Vec3 p1 = at(segment), p2 = at(segment + 1);
  if (!catmullRom_) return p1 + (p2 - p1) * u;
  Vec3 p0, p3;
  if (closed_) {
    p0 = at(segment - 1);
    p3 = at(segment + 2);
  } else {
    p0 = segment > 0 ? at(segment - 1) : p1 * 2.0f - p2;
    p3 = segment + 2 < n ? at(segment + 2) : p2 * 2.0f - p1;
  }
  return CatmullRom(p0, p1, p2, p3, u);
}

Vec3 PathCurve::PointAt(float fraction01) const {
  return PointAtDistance(fraction01 * Length());
}

Vec3 PathCurve::PointAtDistance(float distance) const {
  if (points_.empty()) return {};
  const float length = Length();
  if (!(length > 0)) return points_[0];
  if (closed_) {
    distance = std::fmod(distance, length);
    if (distance < 0) distance += length;
  } else {
    distance = std::clamp(distance, 0.0f, length);
  }
  // First sample at or past the distance; the spline parameter is interpolated between samples.
  auto it = std::lower_bound(cumulative_.begin() + 1, cumulative_.end(), distance);
  if (it == cumulative_.end()) --it;
  const int sample = int(it - cumulative_.begin());
  const float before = cumulative_[size_t(sample - 1)], after = *it;
  const float within =
      std::clamp(after > before ? (distance - before) / (after - before) : 0.0f, 0.0f, 1.0f);
  const int segment = (sample - 1) / samplesPerSegment_;
  const float slice = 1.0f / float(samplesPerSegment_);
  const float u0 = float((sample - 1) % samplesPerSegment_) * slice;
  if (!catmullRom_) return Evaluate(segment, u0 + within * slice);

  // Near a sharp bend the spline's speed changes a lot within one sample, so the distance is
  // found again on finer steps inside it; otherwise motion there would surge and drag.
  std::array<Vec3, kSliceSteps + 1> at;
  std::array<float, kSliceSteps + 1> walked{};
  at[0] = Evaluate(segment, u0);
  for (size_t k = 1; k < at.size(); ++k) {
    at[k] = Evaluate(segment, u0 + slice * float(k) / kSliceSteps);
    walked[k] = walked[k - 1] + (at[k] - at[k - 1]).Length();
  }
  const float target = within * walked.back();
  int k = 1;
  while (k < kSliceSteps && walked[size_t(k)] < target) ++k;
  const float stepLength = walked[size_t(k)] - walked[size_t(k - 1)];
  const float inStep = stepLength > 0 ? (target - walked[size_t(k - 1)]) / stepLength : 0.0f;
  return Evaluate(segment,
                  u0 + slice * (float(k - 1) + std::clamp(inStep, 0.0f, 1.0f)) / kSliceSteps);
}

Vec2 Bezier(Vec2 a, Vec2 control, Vec2 b, float t) {
  t = Clamp01(t);
  const float u = 1 - t;
  return a * (u * u) + control * (2 * u * t) + b * (t * t);
}

}  // namespace tellomi
