/*
 * Casts beams that kill figures and stretches a line to what they hit. Laser casts on every
 * update; LaserDelay runs the same CastBeam only in its on phase, with currentTime counting down
 * whichever phase isDelay and isOn select. LaserLine only scrolls the line's texture.
 */
#include "objects/laser.h"

#include <cstdint>

#include "figures/human.h"
#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Laser);
TELLOMI_REGISTER_COMPONENT(LaserDelay);
TELLOMI_REGISTER_COMPONENT(LaserLine);

bool CastBeam(Transform& from, int mask, LineRenderer* line) {
  const Vec3 origin = from.Position();
  const Vec2 right = from.Right();
  Scene& scene = from.Owner()->GetScene();
  const RaycastHit2D hit = Physics2D::Raycast(scene, origin.xy(), right, Laser::kBeamLength,
                                              static_cast<uint32_t>(mask), /*hitTriggers=*/true);
  // With no hit, a beam from (0, 0) facing right ends at (100, 0).
  Vec3 end{origin.xy() + right * Laser::kBeamLength, origin.z};
  if (hit) {
    // Human is looked for on the hit collider's own object, not on its parents.
    if (Human* human = hit.collider->Object().GetComponent<Human>()) human->KillHuman();
    end = Vec3{hit.point, 0};
  }
  if (line) {
    if (line->PositionCount() < 2) line->SetPositionCount(2);
    line->SetPosition(0, origin);
    line->SetPosition(1, end);
  }
  return static_cast<bool>(hit);
}

// --- Laser -----------------------------------------------------------------------------------

void Laser::Fields(FieldVisitor& v) {
  v("obstanceMask", obstanceMask);
  v("laser", laser);
}

// Both ends start on the emitter, so the line has no length until the first cast.
void Laser::Start() {
  trans = &GetTransform();
  if (laser) {
    const Vec3 p = trans->Position();
    laser->SetPositionCount(2);
    laser->SetPosition(0, p);
    laser->SetPosition(1, p);
  }
}

void Laser::Update() {
  if (!trans) trans = &GetTransform();
  CastBeam(*trans, obstanceMask, laser);
}

// --- LaserDelay ------------------------------------------------------------------------------

void LaserDelay::Fields(FieldVisitor& v) {
  v("obstanceMask", obstanceMask);
  v("laser", laser);
  v("delayTime", delayTime);
  v("offTime", offTime);
  v("onTime", onTime);
  v("currentTime", currentTime);
  v("isDelay", isDelay);
  v("isOn", isOn);
}

// Each enabling starts the delay afresh, whatever timer state was loaded or left over.
void LaserDelay::OnEnable() {
  trans = &GetTransform();
  isDelay = true;
  isOn = false;
  currentTime = delayTime;
  ShowLine(false);
}

// A phase changes on the frame after its time runs out, and the overshoot is not carried over.
// With onTime 2 and frames of 0.5, four frames cast (at 2, 1.5, 1 and 0.5) and the fifth hides the
// line without casting.
void LaserDelay::Update() {
  const float dt = GetScene().GetClock().DeltaTime();
  if (isDelay) {
    if (currentTime > 0)
      currentTime -= dt;
    else
      SwitchOn();
  } else if (isOn) {
    if (currentTime > 0) {
      currentTime -= dt;
      CastBeam(*trans, obstanceMask, laser);
    } else {
      currentTime = offTime;
      isDelay = false;
      isOn = false;
      ShowLine(false);
    }
  } else {
    if (currentTime > 0)
      currentTime -= dt;
    else
      SwitchOn();
  }
}

void LaserDelay::SwitchOn() {
  currentTime = onTime;
  isDelay = false;
  isOn = true;
  // The line keeps the ends of its last cast until the next frame casts.
  ShowLine(true);
}

void LaserDelay::ShowLine(bool shown) {
  if (laser) laser->SetEnabled(shown);
}

// --- LaserLine -------------------------------------------------------------------------------

void LaserLine::Fields(FieldVisitor& v) {
  v("laserMaterial", laserMaterial);
  v("laserSpeed", laserSpeed);
}

void LaserLine::Update() {
  if (!laserMaterial) return;
  laserMaterial->textureOffset += laserSpeed * GetScene().GetClock().DeltaTime();
}

}  // namespace tellomi
