/*
 * Animates the tutorial hints, turning a ring and sliding a finger from side to side a little each
 * frame, and lets the first level's pop-up hide itself. The movement state lives in the
 * components' own fields, so it carries on from where it stood.
 */
#include "screens/tutorial.h"

#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(TutController);
TELLOMI_REGISTER_COMPONENT(CircleTutAnim);
TELLOMI_REGISTER_COMPONENT(Tutorial);
TELLOMI_REGISTER_COMPONENT(tutlv1Panel);

namespace {

// Adds to the present local angle, so repeated calls build up a continuous turn.
void Turn(GameObject& o, int degrees) {
  Transform& t = o.GetTransform();
  t.SetLocalRotationZ(t.LocalRotationZ() + static_cast<float>(degrees));
}

}  // namespace

void TutController::Fields(FieldVisitor& v) {
  v("circle", circle);
  v("finger", finger);
  v("muiten", muiten);
  v("angle", angle);
  v("offset", offset);
  v("offsetVector", offsetVector);
  v("speed", speed);
  v("moveLeft", moveLeft);
  v("rot", rot);
}

bool TutController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ResetTut") return arg.probe || (ResetTut(), true);
  return Component::Call(method, arg);
}

void TutController::Update() {
  if (rot && circle) Turn(*circle, angle);
  // The ring has already turned by now, so a hint without a finger still spins.
  if (!finger) return;
  Transform& t = finger->GetTransform();
  Vec3 p = t.LocalPosition();
  // With offset 2 the finger moves left until x falls below -1, then right until x passes 1. The
  // turn is decided after the step, so it overshoots by up to one step of 0.03. Only x changes; y
  // and z are kept.
  if (moveLeft) {
    p.x -= speed;
    if (p.x < 1 - offset) moveLeft = false;
  } else {
    p.x += speed;
    if (p.x > offset - 1) moveLeft = true;
  }
  t.SetLocalPosition(p);
  offsetVector = p;
}

// Sets the ring upright and shows the finger again. The finger's position and direction are left
// as they were.
void TutController::ResetTut() {
  if (circle) circle->GetTransform().SetLocalRotationZ(0);
  if (finger) finger->SetActive(true);
}

void CircleTutAnim::Update() {
  // At the default 2 degrees a full turn takes 180 frames, so its duration depends on the frame
  // rate.
  Turn(Object(), angle);
}

void tutlv1Panel::ClosePanel() {
  Object().SetActive(false);
}

}  // namespace tellomi
