#include "objects/explosives.h"

#include <cmath>

#include "figures/human.h"
#include "objects/object_tags.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/effects.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Bomb);

// --- Bomb ------------------------------------------------------------------------------------

void Bomb::Fields(FieldVisitor& v) {
  v("collisionMask", collisionMask);
  v("exploreRadius", exploreRadius);
  v("wasExplore", wasExplore);
  v("delayTimeBomb", delayTimeBomb);
}

float Bomb::BlastRadius() const {
  return exploreRadius * std::fabs(const_cast<Bomb*>(this)->GetTransform().LocalScale().x);
}

void Bomb::OnTriggerEnter2D(Collider2D* other) {
  if (!other || wasExplore) return;
  const Human* human = other->Object().GetComponent<Human>();
  // Only a figure on its way sets it off; one waiting or already dead does not.
  if (!human || human->isDead || !human->isMoving) return;
  wasExplore = true;
  Invoke("Blast", delayTimeBomb, [this] { Blast(); });
}

void Bomb::Blast() {
  if (!Object().ActiveInHierarchy()) return;
  const uint32_t mask = collisionMask != 0 ? static_cast<uint32_t>(collisionMask)
                                           : GetMask({layers::kHuman});
  const Vec3 at = GetTransform().Position();
  for (Collider2D* c : Physics2D::OverlapCircleAll(GetScene(), at.xy(), BlastRadius(), mask))
    if (Human* h = c->Object().GetComponent<Human>()) h->KillHuman();
  if (EffectManager* pool = EffectManager::Instance())
    if (EffectAbstract* effect = pool->GetEffect(EffectType::Explode))
      effect->Active(at, Color::White(), true);
  GetScene().Destroy(&Object());
}

}  // namespace tellomi
