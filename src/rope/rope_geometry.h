#pragma once

#include <optional>
#include <span>

#include "platform/core/math.h"

namespace tellomi::rope_geometry {

// The two rope points of a bend around a circle, and where the rope touches it.
struct Bend {
  Vec2 linearPos1;         // nearer the anchor
  Vec2 linearPos2;         // nearer the head; linearPos2 - linearPos1 is the forward direction
  Vec2 collisionPosition;  // on or outside the circle
  bool movedOntoCircle = false;  // the contact lay inside the circle
};

// Builds the bend for a contact at `contact` with a circle (`centre`, `radius`) while the last
// fixed point of the rope is `lastFixed`. Both points sit `offsetCenterDistance` outside the
// circle, `minNodeLength` apart along the rope.
Bend WrapAround(Vec2 contact, Vec2 centre, float radius, Vec2 lastFixed, float minNodeLength,
                float offsetCenterDistance);

// A new contact at `contact` repeats the last bend (same obstacle assumed by the caller).
bool IsSameContact(Vec2 contact, Vec2 lastCollision, Vec2 lastLinearPos2, float minNodeDistance);
// A contact 90 degrees or more against the last bend's forward direction.
bool IsBehindBend(Vec2 contact, Vec2 linearPos1, Vec2 linearPos2);

enum class Unwrap {
  Keep,
  PastTangent,  // the last piece turned more than the slack beyond the tangent, off the circle
  Behind,       // the head went back behind the bend
};

// The drag's test of the last bend against the head at `head`: Behind wins when both apply.
Unwrap TestUnwrap(Vec2 head, Vec2 linearPos1, Vec2 linearPos2, Vec2 centre,
                  float offsetUncollisionAngle);
// The release's test: only the tangent rule.
bool IsPastTangent(Vec2 head, Vec2 linearPos1, Vec2 linearPos2, Vec2 centre,
                   float offsetUncollisionAngle);

// Where a rope piece pivoting on `pivot` first touches a circle while its free end moves
// straight from `from` to `to`: the fraction of that move, and the touching point (the tangent
// point seen from the pivot, or the end itself when it runs into the circle first).
struct SweptContact {
  float t = 0;
  Vec2 point;
};
// Nothing when the piece already touches the circle at the start (that contact is reported by
// the physics), when the pivot lies inside it, or when the move never reaches it.
std::optional<SweptContact> FirstSweptContact(Vec2 pivot, Vec2 from, Vec2 to, Vec2 centre,
                                              float radius);
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b);

// Sum of the pieces; 0 for fewer than two points.
float PathLength(std::span<const Vec2> points);

// `next` pulled back towards `from` so that it lies at most `room` away (room below 0 counts as
// 0: the head stays on the last fixed point).
Vec2 CapReach(Vec2 from, Vec2 next, float room);

// Where the drawn rope ends: 1/6 unit short of the head, back towards the last fixed point.
Vec2 DrawnEnd(Vec2 head, Vec2 lastFixed);

// Angle of `d` from +x, counter-clockwise, in [0, 360).
float PieceAngle(Vec2 d);

}  // namespace tellomi::rope_geometry
