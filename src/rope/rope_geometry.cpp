#include "rope/rope_geometry.h"

#include <algorithm>

namespace tellomi::rope_geometry {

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
  return Vec2::Angle(centre - linearPos1, head - linearPos2) > 90 + offsetUncollisionAngle;
}

Unwrap TestUnwrap(Vec2 head, Vec2 linearPos1, Vec2 linearPos2, Vec2 centre,
                  float offsetUncollisionAngle) {
  if (Vec2::Angle(linearPos2 - linearPos1, head - linearPos2) >= 90) return Unwrap::Behind;
  if (IsPastTangent(head, linearPos1, linearPos2, centre, offsetUncollisionAngle))
    return Unwrap::PastTangent;
  return Unwrap::Keep;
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
  return d.y < 0 ? 360 - a : a;
}

}  // namespace tellomi::rope_geometry
