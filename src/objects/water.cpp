/*
 * Splashes when a body enters the water with enough energy, and scrolls the waterfall's texture.
 * The two components share no state.
 */
#include "objects/water.h"

#include "platform/graphics/renderers.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(WaterZone);
TELLOMI_REGISTER_COMPONENT(Waterfall);

// --- WaterZone -------------------------------------------------------------------------------

void WaterZone::Fields(FieldVisitor& v) { v("pos", pos); }

// Kinetic energy, half the mass times the speed squared: mass 2 at velocity (3, 4) gives 25. A
// collider with no body on itself or a parent gives 0.
float WaterZone::GetForce(const GameObject& x) {
  const Rigidbody2D* rb = x.GetComponentInParent<Rigidbody2D>();
  if (!rb) return 0;
  const Vec2 v = rb->velocity();
  return 0.5f * rb->mass * (v.x * v.x + v.y * v.y);
}

void WaterZone::OnTriggerEnter2D(Collider2D* other) {
  if (!other || GetForce(other->Object()) <= kSplashEnergy) return;
  if (SoundManager* sound = SoundManager::Instance()) sound->WaterDrop();
  const Transform& surface = pos ? pos->GetTransform() : GetTransform();
  if (EffectController* effects = EffectController::Instance())
    effects->WaterSplash(other->GetTransform().Position(), surface.Position());
}

// --- Waterfall -------------------------------------------------------------------------------

void Waterfall::Fields(FieldVisitor& v) {
  v("renderer", renderer);
  v("scrollVector", scrollVector);
  v("timer", timer);
  v("scrollSpeed", scrollSpeed);
}

void Waterfall::Start() {
  // A renderer that is already set is kept; otherwise the second child's is used, if there is one.
  if (!renderer && Object().ChildCount() > 1)
    renderer = Object().Child(1)->GetComponent<LineRenderer>();
  started_ = GetScene().GetClock().Time();
}

void Waterfall::Update() {
  // Computed from the time since Start, not added up frame by frame, so rounding errors do not
  // build up.
  scrollVector.y = static_cast<float>(GetScene().GetClock().Time() - started_) * scrollSpeed;
  if (renderer) renderer->textureOffset.x = scrollVector.y;
}

}  // namespace tellomi
