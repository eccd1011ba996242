/*
 * Drives the moving parts of a level: hooks that catch bodies, rotators, springs and a door
 * button. The rotators scale their turn by the clock's frame time, except RotateHook, which turns
 * a set amount per frame. Hook, SpringGround and DoorButton act on physics contacts and keep a
 * flag that stops repeats. SpringController and DoorButton signal animators, checking first that
 * the parameter exists.
 */
#include "objects/mechanism.h"

#include <cmath>

#include "objects/object_tags.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Hook);
TELLOMI_REGISTER_COMPONENT(RotateHook);
TELLOMI_REGISTER_COMPONENT(RotateMySelf);
TELLOMI_REGISTER_COMPONENT(RotateLimitAngle);
TELLOMI_REGISTER_COMPONENT(RotateAroundObj);
TELLOMI_REGISTER_COMPONENT(SpringController);
TELLOMI_REGISTER_COMPONENT(SpringCompress);
TELLOMI_REGISTER_COMPONENT(SpringGround);
TELLOMI_REGISTER_COMPONENT(DoorButton);
TELLOMI_REGISTER_COMPONENT(Conveyor);

namespace {
float Dt(Component& c) { return c.GetScene().GetClock().DeltaTime(); }

// A trigger is used up by the transition it starts, while a bool stays true, which suits a state
// that lasts.
void FlagIfKnown(Animator* a, std::string_view name, bool trigger) {
  if (!a || !a->HasParameter(name)) return;
  if (trigger)
    a->SetTrigger(name);
  else
    a->SetBool(name, true);
}
}  // namespace

// --- Hook ------------------------------------------------------------------------------------

void Hook::Fields(FieldVisitor& v) {
  v("hingeJoint2D", hingeJoint2D);
  v("check", check);
}

void Hook::Start() {
  hingeJoint2D = Object().GetComponents<HingeJoint2D>();
}

void Hook::OnTriggerEnter2D(Collider2D* other) {
  if (check || !other) return;
  const GameObject& o = other->Object();
  const bool block = o.CompareTag(tags::kBlock);
  if (!block && !o.CompareTag(tags::kStick)) return;
  Rigidbody2D* body = other->attachedRigidbody();
  if (hingeJoint2D.empty() || !hingeJoint2D[0] || !body) return;  // nothing to hang it on
  // Reached only with a joint and a body, so a block that comes without a body does not lock the
  // hook.
  hingeJoint2D[0]->connectedBody = body;
  // A stick may still be replaced by a later stick or block; a block stays.
  if (block) check = true;
}

// --- RotateHook ------------------------------------------------------------------------------

void RotateHook::Fields(FieldVisitor& v) {
  v("hingeJoint2D", hingeJoint2D);
  v("rotateSpeed", rotateSpeed);
  v("cos", cos);
}

void RotateHook::Update() {
  if (!hingeJoint2D) return;
  // `cos` is a plain factor here: 0.5 with a joint speed of 20 turns the drawing 10 degrees a
  // frame.
  rotateSpeed = cos * hingeJoint2D->jointSpeed();
  Transform& t = GetTransform();
  // Degrees per frame, as the drawing was tuned.
  t.SetLocalRotationZ(std::fmod(t.LocalRotationZ() + rotateSpeed, 360.0f));
}

// --- RotateMySelf ----------------------------------------------------------------------------

void RotateMySelf::Fields(FieldVisitor& v) {
  v("speed", speed);
  v("rotateTrans", rotateTrans);
  v("rotateAngleTmp", rotateAngleTmp);
  v("angleVector", angleVector);
}

void RotateMySelf::Start() {
  trans = &GetTransform();
  rotateAngleTmp = trans->LocalEulerAngles();
  if (rotateTrans) rotateTrans->SetActive(speed != 0);
}

void RotateMySelf::Update() {
  if (speed == 0) return;
  if (!trans) trans = &GetTransform();
  // The angle is summed in rotateAngleTmp and not read back from the transform, so it overwrites
  // turns made elsewhere. With angleVector (0, 0, 1), speed 90 and a 0.02 s frame, z grows by 1.8
  // degrees.
  rotateAngleTmp = rotateAngleTmp + angleVector * (speed * Dt(*this));
  // Kept within a turn so a long level keeps its precision.
  rotateAngleTmp.z = std::fmod(rotateAngleTmp.z, 360.0f);
  trans->SetLocalEulerAngles(rotateAngleTmp);
}

// --- RotateLimitAngle ------------------------------------------------------------------------

void RotateLimitAngle::Fields(FieldVisitor& v) {
  v("angle1", angle1);
  v("angle2", angle2);
  v("speed", speed);
  v("angleTmp", angleTmp);
  v("angleVector", angleVector);
  v("dir", dir);
}

void RotateLimitAngle::Start() {
  trans = &GetTransform();
  angleTmp = angleVector * angle1;
  trans->SetRotationZ(angleTmp.z);
  // The direction must be taken before the swap, which leaves angle1 as the lower limit for
  // Update. With angle1 30, angle2 -30 and angleVector (0, 0, 1), it starts at 30 with dir false
  // and swings down first.
  dir = angle1 < angle2;
  if (!dir) std::swap(angle1, angle2);
}

void RotateLimitAngle::Update() {
  if (!trans) trans = &GetTransform();
  const Vec3 step = angleVector * (speed * Dt(*this));
  if (dir) {
    angleTmp = angleTmp + step;
    // The angle is not clamped: at 29 with a step of 2 and a limit of 30, the piece shows 31 and
    // turns back on the next frame.
    if (angleTmp.z >= angle2) dir = false;
  } else {
    angleTmp = angleTmp - step;
    if (angleTmp.z <= angle1) dir = true;
  }
  trans->SetLocalEulerAngles(angleTmp);
}

// --- RotateAroundObj -------------------------------------------------------------------------

void RotateAroundObj::Fields(FieldVisitor& v) {
  v("speed", speed);
  v("targetPos", targetPos);
}

void RotateAroundObj::Update() {
  if (!targetPos) return;
  if (!trans) trans = &GetTransform();
  const float deg = speed * Dt(*this);
  const float r = deg * kPi / 180.0f;
  // The centre and offset are read anew each frame, so the orbit's radius is the present distance
  // between the two.
  const Vec2 c = targetPos->GetTransform().Position2D();
  const Vec2 d = trans->Position2D() - c;
  const float cs = std::cos(r), sn = std::sin(r);
  // Plane rotation of the offset: (2, 0) turned by 90 degrees becomes (0, 2), counter-clockwise
  // for a positive speed.
  trans->SetPosition2D(c + Vec2{d.x * cs - d.y * sn, d.x * sn + d.y * cs});
  // Turned by the same angle, so the same side keeps facing the centre.
  trans->SetRotationZ(trans->RotationZ() + deg);
}

// --- springs ---------------------------------------------------------------------------------

void SpringController::Fields(FieldVisitor& v) { v("ani", ani); }

void SpringController::Start() {
  if (!ani) {
    if (Transform* p = GetTransform().Parent()) ani = p->Owner()->GetComponent<Animator>();
  }
}

void SpringController::OnCollisionEnter2D(const Collision2D& /*collision*/) {
  if (SoundManager* sound = SoundManager::Instance()) sound->Spring();
  FlagIfKnown(ani, "Active", /*trigger=*/true);
}

void SpringCompress::Fields(FieldVisitor& v) {
  v("spring", spring);
  v("ground", ground);
  v("angle", angle);
  v("distanceScale", distanceScale);
  v("distancePos", distancePos);
  v("currentPos", currentPos);
  v("currentScale", currentScale);
  v("percent", percent);
}

void SpringCompress::Update() {
  if (!ground || !spring || distancePos == 0) return;
  const float y = ground->GetTransform().LocalPosition().y;
  currentPos = y;
  percent = y / distancePos;
  // At distancePos 2, distanceScale 0.8 and y 1 the scale is 0.5 * 0.8 + 0.2 = 0.6; at y 0 it is
  // still 0.2, so the spring does not flatten away.
  currentScale = y / distancePos * distanceScale + 0.2f;
  spring->GetTransform().SetLocalScale({0.3f, currentScale, 1});
}

void SpringGround::OnCollisionEnter2D(const Collision2D& collision) {
  // Boxes neither trip the flag nor log; the first other contact does, and nothing here clears it.
  if (isActive || (collision.gameObject && collision.gameObject->CompareTag(tags::kBox))) return;
  isActive = true;
  LogInfo("Spring");
}

// --- DoorButton ------------------------------------------------------------------------------

void DoorButton::Fields(FieldVisitor& v) {
  v("door", door);
  v("isPress", isPress);
  v("anim", anim);
}

void DoorButton::Start() {
  if (!anim) anim = GetComponent<Animator>();
}

void DoorButton::OnTriggerEnter2D(Collider2D* /*other*/) {
  // Whatever enters first presses it, and the press holds even with no door linked.
  if (isPress) return;
  isPress = true;
  FlagIfKnown(anim, "Active", /*trigger=*/false);
  if (!door) return;
  Animator* doorAnim = door->GetComponent<Animator>();
  // A door with no "Open" parameter to set is switched off whole instead.
  if (doorAnim && doorAnim->HasParameter("Open"))
    doorAnim->SetBool("Open", true);
  else
    door->SetActive(false);
}

}  // namespace tellomi
