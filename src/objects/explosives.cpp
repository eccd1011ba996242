/*
 * Runs two kinds of explosive. A bomb waits for a moving figure and, after a delay, kills the
 * figures in its circle, clears the links other objects hold to it and destroys itself. A TNT
 * crate is lit by a moving body or told to blow from outside, and then sets off nearby crates
 * after a delay, so a blast travels as a chain. `isExploded` marks a crate as lit, `blown_` as
 * gone off, and the second keeps crates from setting each other off again.
 */
#include "objects/explosives.h"

#include <cmath>
#include <unordered_set>

#include "figures/human.h"
#include "objects/object_tags.h"
#include "platform/animation/animator.h"
#include "platform/animation/particles.h"
#include "platform/core/log.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Bomb);
TELLOMI_REGISTER_COMPONENT(TNT);

// --- Bomb ------------------------------------------------------------------------------------

namespace {

// Level data may link to a bomb (a button's door, a platform's load). Once the bomb is gone
// those links must read as no object, or the next press or step reaches freed memory.
class LinkCutter final : public FieldVisitor {
 public:
  // Collects the addresses of the bomb, its children and their components while they still exist,
  // for comparing with each link found later.
  explicit LinkCutter(GameObject& gone) { Collect(gone); }
  void Visit(std::string_view, bool&) override {}
  void Visit(std::string_view, int&) override {}
  void Visit(std::string_view, float&) override {}
  void Visit(std::string_view, std::string&) override {}
  void Visit(std::string_view, Vec2&) override {}
  void Visit(std::string_view, Vec3&) override {}
  void Visit(std::string_view, Color&) override {}
  // Pointers are only compared, never followed: other links may be stale already.
  void VisitObject(std::string_view, const ObjectLinkSlot& slot) override {
    if (objects_.count(slot.get())) slot.set(nullptr);
  }
  void VisitComponent(std::string_view, const ComponentLinkSlot& slot) override {
    if (components_.count(slot.get())) slot.set(nullptr);
  }
  void VisitList(std::string_view, ListAdapter& list) override {
    // Each element comes back through this same visitor, so links inside lists are cut as well.
    for (size_t i = 0; i < list.Size(); ++i) list.VisitElement(i, *this);
  }
  void VisitStruct(std::string_view, const std::function<void()>& body) override { body(); }

  void CutIn(GameObject& o) {
    // The bomb's own branch is skipped, since it goes away with the bomb.
    if (objects_.count(&o)) return;
    for (const auto& c : o.Components()) c->Fields(*this);
    for (GameObject* child : o.Children()) CutIn(*child);
  }

 private:
  void Collect(GameObject& o) {
    objects_.insert(&o);
    for (const auto& c : o.Components()) components_.insert(c.get());
    for (GameObject* child : o.Children()) Collect(*child);
  }
  std::unordered_set<const GameObject*> objects_;
  std::unordered_set<const Component*> components_;
};

}  // namespace

void Bomb::Fields(FieldVisitor& v) {
  v("collisionMask", collisionMask);
  v("exploreRadius", exploreRadius);
  v("wasExplore", wasExplore);
  v("delayTimeBomb", delayTimeBomb);
}

float Bomb::BlastRadius() const {
  // The scale's sign is dropped so that a mirrored bomb keeps its reach: radius 2 at x scale -1.5
  // gives 3.
  return exploreRadius * std::fabs(const_cast<Bomb*>(this)->GetTransform().LocalScale().x);
}

void Bomb::OnTriggerEnter2D(Collider2D* other) {
  if (!other || wasExplore) return;
  const Human* human = other->Object().GetComponent<Human>();
  // Only a figure on its way sets it off; one waiting or already dead does not.
  if (!human || human->isDead || !human->isMoving) return;
  // Set when the delay starts, not at the blast, so a second figure cannot schedule another one.
  wasExplore = true;
  Invoke("Blast", delayTimeBomb, [this] { Blast(); });
}

void Bomb::Blast() {
  // A bomb hidden during the delay does not go off.
  if (!Object().ActiveInHierarchy()) return;
  // A mask of 0 would match no layer, so here it stands for the human layer.
  const uint32_t mask = collisionMask != 0 ? static_cast<uint32_t>(collisionMask)
                                           : GetMask({layers::kHuman});
  const Vec3 at = GetTransform().Position();
  for (Collider2D* c : Physics2D::OverlapCircleAll(GetScene(), at.xy(), BlastRadius(), mask))
    if (Human* h = c->Object().GetComponent<Human>()) h->KillHuman();
  if (EffectManager* pool = EffectManager::Instance())
    if (EffectAbstract* effect = pool->GetEffect(EffectType::Explode))
      effect->Active(at, Color::White(), true);
  // The links are cut while the bomb still exists, and Destroy comes last because nothing here may
  // use the object after it.
  LinkCutter cutter(Object());
  for (GameObject* top : GetScene().RootObjects()) cutter.CutIn(*top);
  GetScene().Destroy(&Object());
}

// --- TNT -------------------------------------------------------------------------------------

void TNT::Fields(FieldVisitor& v) {
  v("isExploded", isExploded);
  v("durable", durable);
  v("radius", radius);
  v("maxForce", maxForce);
}

bool TNT::Call(std::string_view method, const MessageArg& arg) {
  // A probe gets true without running the method, so a caller can ask whether the name is known.
  if (method == "Active") return arg.probe || (Active(), true);
  if (method == "Blow") return arg.probe || (Blow(), true);
  return Component::Call(method, arg);
}

void TNT::TakeParts() {
  // `_transform` doubles as the mark that the lookup is done. Start, the trigger and Blow all call
  // this, so whichever comes first finds the parts.
  if (_transform) return;
  _transform = &GetTransform();
  bc = GetComponent<BoxCollider2D>();
  collider = GetComponent<CircleCollider2D>();
  pointEffector = GetComponent<PointEffector2D>();
  ps = GetComponent<ParticleSystem>();
  anim = GetComponent<Animator>();
  if (Object().ChildCount() > 0) tntSPrite = Object().Child(0);
  if (Object().ChildCount() > 1) handGrip = Object().Child(1);
}

void TNT::Start() {
  TakeParts();
  if (collider) collider->radius = radius;
  if (pointEffector) {
    pointEffector->forceMagnitude = 0;
    pointEffector->SetEnabled(false);
  }
}

void TNT::OnTriggerEnter2D(Collider2D* other) {
  if (!other || isExploded || blown_) return;
  // Scenery that merely stands in the trigger, the crate's own box among it, lights nothing:
  // only something that moves does.
  if (&other->Object() == &Object() || !other->attachedRigidbody()) return;
  // Lit, but not yet blown: with an animator the crate waits until Blow is reached another way,
  // for example through Call.
  isExploded = true;
  TakeParts();
  if (GameObject* fuse = Object().Find("Fuse")) fuse->SetActive(true);
  // Without a fuse animation the crate blows at once.
  if (anim) anim->SetBool("Active", true);
  else Blow();
}

void TNT::Active() { Blow(); }

void TNT::DelayBlow(float time) { Invoke("Blow", time, [this] { Blow(); }); }

void TNT::Deactive() {
  if (bc) bc->SetEnabled(false);
}

void TNT::Blow() {
  if (blown_) return;
  // Set before anything else happens, so repeated calls, such as delayed ones from several
  // neighbours, return at once.
  blown_ = true;
  TakeParts();
  if (collider) collider->SetEnabled(false);
  if (SoundManager* sound = SoundManager::Instance()) sound->Boom();
  LogDebug("Effect!!!");
  // A failing effect is logged and passed over, so the crate is still hidden and the chain still
  // goes on.
  try {
    if (EffectController* effects = EffectController::Instance())
      effects->ExplosionEffect(GetTransform().Position());
  } catch (const std::exception& e) {
    LogWarn("TNT: the explosion effect failed: {}", e.what());
  }
  if (tntSPrite) tntSPrite->SetActive(false);
  if (handGrip) handGrip->SetActive(false);
  if (GameObject* fuse = Object().Find("Fuse")) fuse->SetActive(false);
  if (collider) {
    // The search runs in world space, so the offset is transformed and the radius takes the larger
    // absolute scale: radius 2 with scale (-1, 1.5) gives 3.
    const Vec2 at = GetTransform().TransformPoint(collider->offset);
    const float r = radius * std::max(std::fabs(GetTransform().LossyScale().x),
                                      std::fabs(GetTransform().LossyScale().y));
    int found = 0;
    for (Collider2D* c : Physics2D::OverlapCircleAll(GetScene(), at, r, ~0u)) {
      // The cap counts the colliders of other TNT objects, whether or not those have blown
      // already.
      if (found >= kMaxNeighbours) break;
      if (&c->Object() == &Object() || !c->Object().CompareTag(tags::kTnt)) continue;
      ++found;
      if (TNT* next = c->Object().GetComponent<TNT>(); next && !next->blown_)
        next->DelayBlow(kChainDelay);
    }
  }
  // Only the box is switched off; the object stays active because the particle system sits on it.
  Deactive();
  if (ps) {
    ps->settings.colliderForce = maxForce;
    ps->Object().SetActive(true);
    ps->Play();
  }
}

}  // namespace tellomi
