/*
 * Runs the weapons and the pool of shots they share. A weapon counts down its reload, asks
 * BulletManager for an inactive projectile and launches it from the muzzle; the projectile hides
 * itself when it hits something or its time runs out, and that alone returns it to the pool.
 * Active state is the only in-use mark, so whatever launches a shot must also activate it.
 * Cannonballs differ from straight shots in that they are thrown by a force and kill by an overlap
 * test around them.
 */
#include "objects/projectiles.h"

#include <cmath>

#include "figures/human.h"
#include "level/game_services.h"
#include "objects/object_tags.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "presentation/effects.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(Bullet);
TELLOMI_REGISTER_COMPONENT(Arrow);
TELLOMI_REGISTER_COMPONENT(BulletCanon);
TELLOMI_REGISTER_COMPONENT(BulletManager);
TELLOMI_REGISTER_COMPONENT(Gun);
TELLOMI_REGISTER_COMPONENT(Bow);
TELLOMI_REGISTER_COMPONENT(Canon);

namespace {

template <class T>
T* FirstFree(const std::vector<T*>& pool) {
  for (T* p : pool)
    if (p && !p->IsActive()) return p;
  return nullptr;
}

float FrameTime(const Component& c) { return c.GetScene().GetClock().DeltaTime(); }

// Shots pass through one another.
bool IsShot(const Collider2D& c) {
  return c.GetComponent<StraightShot>() || c.GetComponent<BulletCanon>();
}

}  // namespace

// --- StraightShot ----------------------------------------------------------------------------

void StraightShot::Fields(FieldVisitor& v) {
  v("speed", speed);
  v("timer", timer);
}

void StraightShot::Shoot(Vec3 pos, Vec3 angle) {
  if (!trans) trans = &GetTransform();
  trans->SetPosition(pos);
  trans->SetLocalEulerAngles(angle);
  Object().SetActive(true);
  // By default a projectile that was not yet fired holds the full lifetime, at which its first
  // update would hide it, so the flight time must restart here.
  timer = 0;
  // With a body the physics carries it (as a bullet, so it does not tunnel); the flight is the
  // same straight line at the same speed.
  if (auto* body = GetComponent<Rigidbody2D>()) body->SetVelocity(trans->Right() * speed);
}

void StraightShot::Update() {
  if (!trans) trans = &GetTransform();
  const float dt = FrameTime(*this);
  // Moving a shot that has a body here as well would double its speed. Without one, speed 8 and a
  // frame of 0.02 s give a step of 0.16 units.
  if (!GetComponent<Rigidbody2D>())
    trans->SetPosition2D(trans->Position2D() + trans->Right() * (speed * dt));
  if (timer < kShotLifetime) timer += dt;
  else Deactive();
}

void StraightShot::OnTriggerEnter2D(Collider2D* other) {
  // Contacts reported after the shot was hidden are dropped, so one flight ends on one collider.
  if (!other || !IsActive() || IsShot(*other)) return;
  if (other->Object().Layer() == NameToLayer(layers::kHuman)) {
    if (Human* h = other->Object().GetComponent<Human>()) h->KillHuman();
  }
  Deactive();
}

bool StraightShot::IsActive() const { return Object().ActiveInHierarchy(); }

void StraightShot::Deactive() {
  timer = 0;
  Object().SetActive(false);
}

// --- BulletCanon -----------------------------------------------------------------------------

void BulletCanon::Fields(FieldVisitor& v) {
  v("timer", timer);
  v("collisionMask", collisionMask);
  v("exploreRadius", exploreRadius);
  v("delayTimeBomb", delayTimeBomb);
}

// Looked up on demand, because Shoot can be called while the ball is still hidden and has had no
// update.
void BulletCanon::TakeParts() {
  if (!trans) trans = &GetTransform();
  if (!rigi) rigi = GetComponent<Rigidbody2D>();
}

void BulletCanon::Shoot(Vec3 pos, Vec3 angle, Vec2 force, float torque) {
  TakeParts();
  trans->SetPosition(pos);
  trans->SetLocalEulerAngles(angle);
  Object().SetActive(true);
  if (rigi) {
    // The body is reused, and a force adds to the velocity it already has, so what is left of the
    // last flight must be cleared before the throw.
    rigi->SetVelocity({});
    rigi->SetAngularVelocity(0);
    // A force held for one physics step, as the throw.
    rigi->AddForce(force);
    rigi->AddTorque(torque);
  }
  timer = 0;
}

bool BulletCanon::IsActive() const { return Object().ActiveInHierarchy(); }

void BulletCanon::Deactive() {
  timer = 0;
  if (rigi && Object().ActiveInHierarchy()) rigi->SetVelocity({});
  Object().SetActive(false);
}

float BulletCanon::BlastRadius() const {
  // A mirrored ball has a negative x scale, yet the radius must be positive: radius 1 at scale
  // -1.5 gives 1.5.
  return exploreRadius * std::fabs(GetTransform().LocalScale().x);
}

int BulletCanon::Blast() {
  const uint32_t mask = collisionMask != 0 ? static_cast<uint32_t>(collisionMask)
                                           : GetMask({layers::kHuman});
  int found = 0;
  Physics2D::OverlapCircleNonAlloc(GetScene(), GetTransform().Position2D(), BlastRadius(),
                                   inBlast_, mask);
  for (Collider2D* c : inBlast_)
    if (Human* h = c->Object().GetComponent<Human>()) {
      // Figures already dead or still waiting count too, so the result tells who was in range, not
      // who died of this blast.
      ++found;
      h->KillHuman();
    }
  return found;
}

void BulletCanon::ShowBurst() {
  if (EffectManager* pool = EffectManager::Instance())
    if (EffectAbstract* effect = pool->GetEffect(EffectType::Explode))
      effect->Active(GetTransform().Position(), Color::White(), false);
}

void BulletCanon::OnTriggerEnter2D(Collider2D* other) {
  if (!other || !IsActive() || IsShot(*other)) return;
  if (const Human* h = other->Object().GetComponent<Human>(); h && (h->isDead || !h->isMoving))
    return;
  // The blast and the burst both read the ball's position, so they come before it goes back to the
  // pool.
  Blast();
  ShowBurst();
  Deactive();
}

void BulletCanon::Update() {
  TakeParts();
  if (timer < kShotLifetime) {
    timer += FrameTime(*this);
    return;
  }
  // Spent in the air: it bursts where it is, shown only when it caught someone.
  if (Blast() > 0) ShowBurst();
  Deactive();
}

// --- BulletManager ---------------------------------------------------------------------------

void BulletManager::Awake() {
  if (!ClaimInstance()) {
    LogWarn("BulletManager: a second one was created; the first stays");
    return;
  }
  // Looks the manager up at each call instead of capturing `this`, so the callback holds no
  // pointer that could outlive it.
  Services().deactivateAllBullets = [] {
    if (BulletManager* m = BulletManager::Instance()) m->DeactiveAll();
  };
}

void BulletManager::Start() { Fill(); }

void BulletManager::OnDestroy() {
  // A rejected second manager must not clear the callback that the first one installed.
  if (Instance() == this) Services().deactivateAllBullets = nullptr;
  ReleaseInstance();
}

void BulletManager::Fill() {
  // Start and every getter call this, so a weapon that updates before the manager's Start still
  // finds the pool. The flag keeps the children from being listed twice; children added later are
  // not picked up.
  if (filled_) return;
  filled_ = true;
  for (size_t i = 0; i < Object().ChildCount(); ++i) {
    GameObject* child = Object().Child(i);
    if (auto* b = child->GetComponent<Bullet>()) bullets.push_back(b);
    else if (auto* a = child->GetComponent<Arrow>()) arrows.push_back(a);
    else if (auto* c = child->GetComponent<BulletCanon>()) bulletCanons.push_back(c);
  }
}

Bullet* BulletManager::Get() {
  Fill();
  return FirstFree(bullets);
}

Arrow* BulletManager::GetArrow() {
  Fill();
  return FirstFree(arrows);
}

BulletCanon* BulletManager::GetBulletCanon() {
  Fill();
  return FirstFree(bulletCanons);
}

void BulletManager::DeactiveAll() {
  Fill();
  for (Bullet* b : bullets) b->Deactive();
  for (Arrow* a : arrows) a->Deactive();
  for (BulletCanon* c : bulletCanons) c->Deactive();
}

// --- Gun, Bow, Canon -------------------------------------------------------------------------

void Gun::Fields(FieldVisitor& v) {
  v("gunHead", gunHead);
  v("reloadTime", reloadTime);
  v("loadingTime", loadingTime);
}

void Gun::Update() {
  if (loadingTime > 0) {
    loadingTime -= FrameTime(*this);
    return;
  }
  // The reload restarts before the pool is asked, so when no bullet is free the shot is skipped
  // until the next period, not retried every frame.
  loadingTime = reloadTime;
  BulletManager* pool = BulletManager::Instance();
  Bullet* bullet = pool ? pool->Get() : nullptr;
  if (!bullet || !gunHead) return;
  const Transform& head = gunHead->GetTransform();
  bullet->Shoot(head.Position(), {0, 0, head.RotationZ()});
}

void Bow::Fields(FieldVisitor& v) {
  v("gunHead", gunHead);
  v("reloadTime", reloadTime);
  v("loadingTime", loadingTime);
}

bool Bow::Call(std::string_view method, const MessageArg& arg) {
  // The animation event reaches the bow by this name. A probe only learns that the method exists;
  // no arrow is shot.
  if (method == "Shoot") return arg.probe || (Shoot(), true);
  return Component::Call(method, arg);
}

void Bow::Start() { anim = GetComponent<Animator>(); }

void Bow::Update() {
  if (loadingTime > 0) {
    loadingTime -= FrameTime(*this);
    return;
  }
  loadingTime = reloadTime;
  // Without a load animation the bow shoots at once.
  if (anim) anim->SetTrigger("Load");
  else Shoot();
}

void Bow::Shoot() {
  BulletManager* pool = BulletManager::Instance();
  Arrow* arrow = pool ? pool->GetArrow() : nullptr;
  if (arrow && gunHead) {
    const Transform& head = gunHead->GetTransform();
    arrow->Shoot(head.Position(), {0, 0, head.RotationZ()});
  }
  // Set even when no arrow was free, so the animation runs its course either way.
  if (anim) anim->SetTrigger("Shoot");
}

void Canon::Fields(FieldVisitor& v) {
  v("force", force);
  v("torque", torque);
  v("reloadTime", reloadTime);
  v("cooldown", cooldown);
  v("gunHead", gunHead);
}

void Canon::Start() { trans = &GetTransform(); }

void Canon::Update() {
  if (cooldown > 0) {
    cooldown -= FrameTime(*this);
    return;
  }
  cooldown = reloadTime;
  BulletManager* pool = BulletManager::Instance();
  BulletCanon* ball = pool ? pool->GetBulletCanon() : nullptr;
  if (!ball || !gunHead) return;
  if (!trans) trans = &GetTransform();
  const Transform& head = gunHead->GetTransform();
  // The muzzle's axis by its angle alone: the mirror is what flips it.
  const float rz = head.RotationZ() * kDeg2Rad;
  // At angle 0 the direction is (1, 0); a mirrored cannon turns it into (-1, 0), so a force of 100
  // pushes the ball left.
  Vec2 d{std::cos(rz), std::sin(rz)};
  if (trans->LocalScale().x < 0) d = -d;
  ball->Shoot(head.Position(), {0, 0, head.RotationZ()}, d * force,
              GameRandom().Range(-torque, torque));
}

}  // namespace tellomi
