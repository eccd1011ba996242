#pragma once

#include <vector>

#include "platform/core/math.h"

namespace tellomi {

// A path through points, walked by arc length so that motion along it has an even speed.
// Straight segments by default; with catmullRom the path is a uniform Catmull-Rom spline that
// still passes through every point (open ends are extended by mirroring their neighbour).
class PathCurve {
 public:
  PathCurve(std::vector<Vec3> points, bool closed = false, bool catmullRom = false);

  float Length() const { return cumulative_.empty() ? 0.0f : cumulative_.back(); }
  // Open paths clamp the fraction to [0, 1]; closed paths wrap it, so 1.25 is 0.25.
  Vec3 PointAt(float fraction01) const;
  // Distance from the first point along the path, clamped or wrapped like PointAt.
  Vec3 PointAtDistance(float distance) const;

  const std::vector<Vec3>& Points() const { return points_; }
  bool Closed() const { return closed_; }

 private:
  int SegmentCount() const;
  // Segment s at local parameter u in [0, 1].
  Vec3 Evaluate(int segment, float u) const;

  std::vector<Vec3> points_;
  bool closed_;
  bool catmullRom_;
  // Arc length at each sample; samples are evenly spaced in the spline parameter.
  std::vector<float> cumulative_;
  int samplesPerSegment_;
};

// Quadratic Bezier from a to b pulled towards control; t is clamped to [0, 1].
Vec2 Bezier(Vec2 a, Vec2 control, Vec2 b, float t);

}  // namespace tellomi
