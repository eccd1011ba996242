/*
 * Computes how the rope bends round circles, when a bend comes undone, and where the drawn rope
 * ends. The functions keep no state: points go in, points or verdicts come out. WrapAround makes a
 * bend from a contact, and its linearPos1 and linearPos2 are what the unwrap tests later compare
 * with the head. FirstSweptContact supplies contacts for fast moves, as a fraction of the move and
 * a point. Angles are in degrees.
 */
#include "rope/rope_geometry.h"

#include <algorithm>
#include <cmath>

namespace tellomi::rope_geometry {

// With centre (0, 0), radius 1, offset 0.1 and last fixed point (-2, 1), a contact at (0, 0.5) is
// pushed out to (0, 1), so linearPos1 is (0, 1.1). Stepping minNodeLength 0.001 along the rope
// puts linearPos2 near (0.001, 1.1).
Bend WrapAround(Vec2 contact, Vec2 centre, float radius, Vec2 lastFixed, float minNodeLength,
                float offsetCenterDistance) {
  Bend bend;
  const Vec2 radial = contact - centre;
  const Vec2 out = radial.Normalized();
  Vec2 onCircle = contact;
  if (radial.SqrLength() < radius * radius) {
    onCircle = centre + out * radius;
    bend.movedOntoCircle = true;
  }
  bend.collisionPosition = onCircle;
  bend.linearPos1 = onCircle + out * offsetCenterDistance;
  const Vec2 m = onCircle + (onCircle - lastFixed).Normalized() * minNodeLength;
  bend.linearPos2 = m + (m - centre).Normalized() * offsetCenterDistance;
  return bend;
}

bool IsSameContact(Vec2 contact, Vec2 lastCollision, Vec2 lastLinearPos2, float minNodeDistance) {
  return contact == lastCollision ||
         (contact - lastLinearPos2).SqrLength() <= minNodeDistance * minNodeDistance;
}

bool IsBehindBend(Vec2 contact, Vec2 linearPos1, Vec2 linearPos2) {
  return Vec2::Angle(contact - linearPos2, linearPos2 - linearPos1) >= 90;
}

bool IsPastTangent(Vec2 head, Vec2 linearPos1, Vec2 linearPos2, Vec2 centre,
                   float offsetUncollisionAngle) {
  // Inward radius against last piece: 90 degrees is the tangent and more points away from the
  // circle. A slack of 5 keeps the bend up to and including 95, so it does not flicker at the
  // tangent.
  return Vec2::Angle(centre - linearPos1, head - linearPos2) > 90 + offsetUncollisionAngle;
}

Unwrap TestUnwrap(Vec2 head, Vec2 linearPos1, Vec2 linearPos2, Vec2 centre,
                  float offsetUncollisionAngle) {
  if (Vec2::Angle(linearPos2 - linearPos1, head - linearPos2) >= 90) return Unwrap::Behind;
  if (IsPastTangent(head, linearPos1, linearPos2, centre, offsetUncollisionAngle))
    return Unwrap::PastTangent;
  return Unwrap::Keep;
}

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = ab.SqrLength();
  // A zero-length segment takes t = 0 and measures to a, which avoids dividing by zero.
  const float t = len2 > 0 ? std::clamp(Vec2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return Vec2::Distance(p, a + ab * t);
}

std::optional<SweptContact> FirstSweptContact(Vec2 pivot, Vec2 from, Vec2 to, Vec2 centre,
                                              float radius) {
  if (SegmentDistance(centre, pivot, from) <= radius) return std::nullopt;
  const Vec2 w = centre - pivot;
  const float dist = w.Length();
  if (dist <= radius) return std::nullopt;
  const Vec2 d = to - from;
  std::optional<SweptContact> best;
  auto offer = [&](float t, Vec2 point) {
    if (t < 0 || t > 1) return;
    if (!best || t < best->t) best = SweptContact{t, point};
  };

  // The free end itself runs into the circle: |from + t d - centre| = radius.
  const Vec2 f = from - centre;
  const float a = d.SqrLength();
  if (a > 0) {
    const float b = 2 * Vec2::Dot(f, d);
    const float c = f.SqrLength() - radius * radius;
    const float disc = b * b - 4 * a * c;
    if (disc >= 0) {
      // The smaller root is where the end enters the circle; the larger one is where it would
      // leave.
      const float t = (-b - std::sqrt(disc)) / (2 * a);
      offer(t, from + d * t);
    }
  }

  // The piece turns onto one of the two tangents from the pivot, reaching past its touching
  // point.
  const float reach = std::sqrt(dist * dist - radius * radius);
  // Turning the unit vector to the centre by the tangent's half angle gives both tangent
  // directions. For a circle of radius 3 centred 5 along x from a pivot at the origin, reach is 4,
  // cosA 0.8, sinA 0.6, and the touching points are (3.2, 2.4) and (3.2, -2.4).
  const Vec2 u = w / dist;
  const float cosA = reach / dist;
  const float sinA = radius / dist;
  for (const float side : {1.0f, -1.0f}) {
    const Vec2 dir{u.x * cosA - side * u.y * sinA, side * u.x * sinA + u.y * cosA};
    const float across = Vec2::Cross(dir, d);
    if (across == 0) continue;
    const float t = -Vec2::Cross(dir, from - pivot) / across;
    if (t < 0 || t > 1) continue;
    // The end must cross the tangent line at or beyond the touching point; nearer, or behind the
    // pivot, the piece misses the circle there.
    if (Vec2::Dot(from + d * t - pivot, dir) < reach) continue;
    offer(t, pivot + dir * reach);
  }
  return best;
}

float PathLength(std::span<const Vec2> points) {
  float sum = 0;
  for (size_t i = 1; i < points.size(); ++i) sum += Vec2::Distance(points[i - 1], points[i]);
  return sum;
}

Vec2 CapReach(Vec2 from, Vec2 next, float room) {
  const Vec2 d = next - from;
  return from + d.Normalized() * std::min(d.Length(), std::max(room, 0.0f));
}

Vec2 DrawnEnd(Vec2 head, Vec2 lastFixed) {
  return head - (head - lastFixed).Normalized() / 6.0f;
}

float PieceAngle(Vec2 d) {
  const float a = Vec2::Angle({1, 0}, d);
  // Vec2::Angle is unsigned, so the sign of y picks the half turn: (0, -1) measures 90 and becomes
  // 270.
  return d.y < 0 ? 360 - a : a;
}

}  // namespace tellomi::rope_geometry
