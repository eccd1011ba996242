/*
 * Drives a punching glove through a repeating cycle of rest, punch, hold and draw back. Start
 * measures the way from `p1` to `p2`, and Update then runs one phase per frame, moving the glove
 * with PlaceHand and fitting the arm to it with UpdateArm. Both work from `handAt_`, the glove's
 * intended local position.
 */
#include "objects/boxing.h"

#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Boxing);

namespace {

// Positions are compared in local space, so the two points, the arm and the glove need to share
// one parent space.
Vec2 Local(GameObject* o) { return o->GetTransform().LocalPosition().xy(); }

void SetLocal(GameObject* o, Vec2 p) {
  Transform& t = o->GetTransform();
  t.SetLocalPosition({p, t.LocalPosition().z});
}

}  // namespace

// A glove with a body is moved by the physics step, so it hits with its speed; set directly it
// would only shove what it overlaps.
void Boxing::PlaceHand(Vec2 local) {
  // Kept apart from the Transform, which a kinematic body changes only in the physics step;
  // reading it back could give an older place.
  handAt_ = local;
  Rigidbody2D* rb = hand->GetComponent<Rigidbody2D>();
  const Transform* parent = hand->GetTransform().Parent();
  if (rb && rb->bodyType == RigidbodyType2D::Kinematic)
    rb->MovePosition(parent ? parent->TransformPoint(local) : local);
  else
    SetLocal(hand, local);
}

void Boxing::Fields(FieldVisitor& v) {
  v("p1", p1);
  v("p2", p2);
  v("line", line);
  v("hand", hand);
  v("accelerationPunch", accelerationPunch);
  v("accelerationHandDraw", accelerationHandDraw);
  v("delayPunchTime", delayPunchTime);
  v("delayHandDrawTime", delayHandDrawTime);
}

void Boxing::Start() {
  velocity = 0;
  process = kResting;
  if (!p1 || !p2 || !hand) return;
  SetLocal(hand, Local(p1));
  handAt_ = Local(p1);
  const Vec2 d = Local(p2) - Local(p1);
  // For points (0, 0) and (3, 4) this gives the direction (0.6, 0.8) and a distance of 5.
  direct12 = d.Normalized();
  distanceP = d.Length();
  if (line) {
    SetLocal(line, Local(p1));
    line->GetTransform().SetLocalScale({0, 1, 1});
  }
}

void Boxing::Update() {
  if (!p1 || !p2 || !hand) return;
  const float dt = GetScene().GetClock().DeltaTime();
  switch (process) {
    case kResting:
      punchTimeCooldown += dt;
      if (punchTimeCooldown >= delayPunchTime) {
        punchTimeCooldown = 0;
        process = kPunching;
      }
      break;
    case kPunching:
      velocity += accelerationPunch * dt;
      PlaceHand(handAt_ + direct12 * (velocity * dt));
      // Distance is measured from the starting end, so a long frame that overshoots is caught too,
      // and the glove is put exactly on `p2`.
      if ((handAt_ - Local(p1)).Length() >= distanceP) {
        process = kHolding;
        velocity = 0;
        PlaceHand(Local(p2));
      }
      UpdateArm();
      break;
    case kHolding:
      handDrawTimeCooldown += dt;
      if (handDrawTimeCooldown >= delayHandDrawTime) {
        handDrawTimeCooldown = 0;
        process = kDrawingBack;
      }
      break;
    case kDrawingBack:
      // The velocity goes below 0 here, so the same `direct12` carries the glove back towards
      // `p1`.
      velocity -= accelerationHandDraw * dt;
      PlaceHand(handAt_ + direct12 * (velocity * dt));
      if ((handAt_ - Local(p2)).Length() >= distanceP) {
        process = kResting;
        velocity = 0;
        PlaceHand(Local(p1));
      }
      UpdateArm();
      break;
    default:
      process = kResting;
  }
}

void Boxing::UpdateArm() {
  if (!line) return;
  const Vec2 a = Local(p1);
  const Vec2 h = handAt_;
  // The arm sits midway and its x scale is the gap, which fits a drawing one unit long and
  // centred. Its rotation is not set here, so it must already point along the punch.
  SetLocal(line, (a + h) * 0.5f);
  line->GetTransform().SetLocalScale({(h - a).Length(), 1, 1});
}

}  // namespace tellomi
