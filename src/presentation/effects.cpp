/*
 * Plays the game's visual effects: pooled blasts, one-off bursts, splashes, fireworks and the
 * sparkles of stars and coins. EffectManager clones hidden templates into a pool, and a caller
 * takes a free copy with GetEffect and starts it through one of the Active overloads. A copy is
 * free again when its own IsActive turns false, so that answer drives reuse. EffectController and
 * ParticleController instead hold single objects that they move, show and replay. Particle
 * references may be null almost everywhere, in which case that layer is skipped.
 */
#include "presentation/effects.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/particles.h"
#include "platform/content/scene_io.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "platform/scene/sequence.h"
#include "presentation/sound_manager.h"
#include "presentation/vibration.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ExplodeEffect);
TELLOMI_REGISTER_COMPONENT(ExplodeFX);
TELLOMI_REGISTER_COMPONENT(Explosion);
TELLOMI_REGISTER_COMPONENT(EffectManager);
TELLOMI_REGISTER_COMPONENT(EffectController);
TELLOMI_REGISTER_COMPONENT(DestroyTimer);
TELLOMI_REGISTER_COMPONENT(SparkParticles);
TELLOMI_REGISTER_COMPONENT(ParticleController);

namespace {

// Null entries are skipped, so a list may have unset slots.
void PlayAll(const std::vector<ParticleSystem*>& systems) {
  for (ParticleSystem* p : systems)
    if (p) p->Play();
}

// False for an empty list or one holding only nulls, so an ExplodeEffect without debris hides
// itself at its first Update.
bool AnyAlive(const std::vector<ParticleSystem*>& systems) {
  return std::any_of(systems.begin(), systems.end(),
                     [](ParticleSystem* p) { return p && p->IsAlive(); });
}

// Restarts a system even in mid-burst: it is shown first, then stopped, then played from the
// start.
void Replay(ParticleSystem& ps) {
  ps.Object().SetActive(true);
  ps.Stop(true);
  ps.Play();
}

}  // namespace

// --- EffectAbstract --------------------------------------------------------------------------

bool EffectAbstract::IsActive() { return Object().ActiveSelf(); }

void EffectAbstract::Active(Vec3 pos) {
  GetTransform().SetPosition(pos);
  Object().SetActive(true);
}

// Ignores the mass. The inner call is virtual, so a subclass that overrides Active(pos) gets its
// own version here.
void EffectAbstract::Active(Vec3 pos, float /*mass*/) { Active(pos); }

// Does nothing in the base: a subclass has to override this form for a coloured start to show
// anything.
void EffectAbstract::Active(Vec3 /*pos*/, Color /*color*/, bool /*vibration*/) {}

// Hiding frees an effect for the pool at once where IsActive reads the object's state. ExplodeFX
// and Explosion ask their particle systems instead.
void EffectAbstract::Deactive() { Object().SetActive(false); }

// --- ExplodeEffect ---------------------------------------------------------------------------

void ExplodeEffect::Fields(FieldVisitor& v) {
  v("debrisPs", debrisPs);
  v("explodeSFX", explodeSFX);
}

// Looks at the parents as well as the object's own flag, unlike the base.
bool ExplodeEffect::IsActive() { return Object().ActiveInHierarchy(); }

// The position is local, so it counts from the parent, which for a pooled copy is the
// EffectManager's object. The colour is not used, and an empty explodeSFX means a silent blast.
void ExplodeEffect::Active(Vec3 pos, Color /*color*/, bool vibration) {
  GetTransform().SetLocalPosition(pos);
  Object().SetActive(true);
  PlayAll(debrisPs);
  if (SoundManager* sound = SoundManager::Instance(); sound && !explodeSFX.empty())
    sound->PlaySFX(explodeSFX, 1);
  if (vibration) Vibration::Vibrate(50);
}

void ExplodeEffect::Update() {
  // Its debris gone, the effect turns itself off and goes back to the pool.
  if (!AnyAlive(debrisPs)) Object().SetActive(false);
}

// --- ExplodeFX -------------------------------------------------------------------------------

void ExplodeFX::Fields(FieldVisitor& v) { v("ps", ps); }

void ExplodeFX::Awake() {
  if (!ps) ps = GetComponent<ParticleSystem>();
}

bool ExplodeFX::IsActive() {
  // The look-up from Awake is repeated so that the answer does not depend on Awake having run.
  // Without any system the effect counts as free.
  if (!ps) ps = GetComponent<ParticleSystem>();
  return ps && ps->IsAlive();
}

void ExplodeFX::Active(Vec3 pos) {
  Object().SetActive(true);
  GetTransform().SetPosition(pos);
  // Without a system the object is still moved and shown; only the burst is missing.
  if (!ps) return;
  ps->settings.startColor = Color::Black();
  ps->Play();
}

void ExplodeFX::Active(Vec3 pos, Color color, bool /*vibration*/) {
  Active(pos);
  // Written after Active(pos), which sets the start colour to black; in the other order the
  // caller's colour would be lost.
  if (ps) ps->settings.startColor = color;
}

// --- SparkParticles --------------------------------------------------------------------------

void SparkParticles::Fields(FieldVisitor& v) {
  v("BillboardTarget", BillboardTarget);
  v("_particleSystem", _particleSystem);
}

void SparkParticles::Awake() {
  if (!_particleSystem) _particleSystem = GetComponent<ParticleSystem>();
}

void SparkParticles::Play() {
  if (!_particleSystem) _particleSystem = GetComponent<ParticleSystem>();
  if (!_particleSystem) return;
  // The picture is flat and faces the camera already: only the sparks' own turn matters.
  Object().SetActive(true);
  _particleSystem->Play();
  // The turn waits a frame so that the particles this play emits are there to be turned.
  StartSequence(TurnNextFrame());
}

Sequence SparkParticles::TurnNextFrame() {
  co_await NextFrame{};
  FixRotations();
}

// Turns at most the first kMaxTurned particles and leaves the rest as they are. A velocity of (1,
// 1) gives 45 degrees and (0, -2) gives -90. Clearing the angular velocity keeps the particle from
// spinning away from that angle.
void SparkParticles::FixRotations() {
  if (!_particleSystem) return;
  int n = 0;
  for (Particle& p : _particleSystem->MutableParticles()) {
    if (n++ >= kMaxTurned) break;
    p.rotation = std::atan2(p.velocity.y, p.velocity.x) * kRad2Deg;
    p.angularVelocity = 0;
  }
}

// --- Explosion -------------------------------------------------------------------------------

void Explosion::Fields(FieldVisitor& v) {
  v("Main", Main);
  v("Ring", Ring);
  v("Sparks", Sparks);
  v("Flash", Flash);
  v("Debris", Debris);
}

// Main speaks for the whole explosion, and the first ring stands in when there is no Main. With
// neither, the effect always counts as free.
bool Explosion::IsActive() {
  if (Main) return Main->IsAlive();
  return !Ring.empty() && Ring[0] && Ring[0]->IsAlive();
}

void Explosion::Active(Vec3 pos) {
  EffectAbstract::Active(pos);
  Play();
}

// The largest size grows by 0.03 per unit of force, and the smallest lies 0.1 below it but not
// under 0.1. Force 4 or less gives {0.1, 0.2}, force 10 gives {0.28, 0.38}, and force 14 or more
// gives {0.4, 0.5}.
Vec2 Explosion::RingSize(float force) {
  const float f = std::clamp(force, 4.0f, 14.0f);
  const float a = f * 0.3f / 10 + 0.08f;
  return {std::max(0.1f, a - 0.1f), a};
}

void Explosion::Active(Vec3 pos, float force) {
  EffectAbstract::Active(pos, force);
  const Vec2 size = RingSize(force);
  for (ParticleSystem* r : Ring) {
    if (!r) continue;
    // Each ring draws its own size, so several rings of one blast differ. The sizes are set before
    // the Play() below so that its burst uses them.
    const float s = GameRandom().Range(size.x, size.y);
    r->settings.size = {s, s};
  }
  Play();
}

void Explosion::Play() {
  if (Main) Main->Play();
  PlayAll(Ring);
  if (Sparks) Sparks->Play();
  if (Flash) Flash->Play();
  PlayAll(Debris);
}

// --- EffectManager ---------------------------------------------------------------------------

void EffectManager::Fields(FieldVisitor& v) {
  v("effectPrefabs", effectPrefabs);
  v("fireworks", fireworks);
  v("fireworksTop", fireworksTop);
}

void EffectManager::Awake() {
  // A second manager never reaches Init, so its pool stays empty and its GetEffect returns null.
  if (!ClaimInstance()) {
    LogWarn("EffectManager: a second one was created; the first stays");
    return;
  }
  Init();
}

void EffectManager::OnDestroy() { ReleaseInstance(); }

void EffectManager::Init() {
  effectList_.clear();
  for (size_t i = 0; i < effectPrefabs.size(); ++i) {
    if (!effectPrefabs[i]) continue;
    // The template is hidden and stays out of the pool; only its clones are handed out.
    effectPrefabs[i]->SetActive(false);
    const auto type = static_cast<EffectType>(i);
    // Creates the entry even if no copy can be made, since GetEffect takes a missing entry to mean
    // that the type has no template.
    effectList_[type];
    for (int n = 0; n < kStartCopies; ++n) AddCopy(type);
  }
}

// Adds one hidden clone to the pool, or returns null when the index is out of range, the template
// is unset or cloning fails. A clone without an EffectAbstract is destroyed again so that it does
// not linger in the scene.
EffectAbstract* EffectManager::AddCopy(EffectType type) {
  const auto i = static_cast<size_t>(type);
  if (i >= effectPrefabs.size() || !effectPrefabs[i]) return nullptr;
  GameObject* copy = CloneObject(effectPrefabs[i], &Object(), effectPrefabs[i]->Name());
  if (!copy) return nullptr;
  auto* effect = copy->GetComponent<EffectAbstract>();
  if (!effect) {
    LogError("EffectManager: the template of effect {} has no effect", i);
    GetScene().Destroy(copy);
    return nullptr;
  }
  copy->SetActive(false);
  effectList_[type].push_back(effect);
  return effect;
}

// The copy is not reserved: until the caller starts it with Active, another call can return the
// same one.
EffectAbstract* EffectManager::GetEffect(EffectType type) {
  auto it = effectList_.find(type);
  if (it == effectList_.end()) return nullptr;
  for (EffectAbstract* e : it->second)
    if (!e->IsActive()) return e;
  return AddCopy(type);
}

size_t EffectManager::PoolSize(EffectType type) const {
  auto it = effectList_.find(type);
  return it == effectList_.end() ? 0 : it->second.size();
}

void EffectManager::FireWork() { PlayAll(fireworks); }

void EffectManager::FireWorkTop() { PlayAll(fireworksTop); }

// Touches the fireworks list only; the systems in fireworksTop keep running.
void EffectManager::StopFirework() {
  for (ParticleSystem* p : fireworks)
    if (p) p->Stop(true);
}

// --- EffectController ------------------------------------------------------------------------

void EffectController::Fields(FieldVisitor& v) {
  v("fireWorks", fireWorks);
  v("waterSplash", waterSplash);
  v("TNTEffect", TNTEffect);
  v("explosion", explosion);
  v("miniBall", miniBall);
}

void EffectController::Awake() {
  if (!ClaimInstance()) {
    LogWarn("EffectController: a second one was created; the first stays");
    return;
  }
}

void EffectController::OnDestroy() {
  ReleaseInstance();
}

void EffectController::ExplosionEffect(Vec3 t) {
  if (TNTEffect) TNTEffect->Active(t);
  if (explosion) explosion->Active(t);
}

void EffectController::BallMini(Vec3 pos) {
  if (!miniBall) return;
  miniBall->GetTransform().SetPosition(pos);
  Replay(*miniBall);
}

// Takes x from t, y from pos and keeps the splash's own z. With t = (3, 1, 0), pos = (0, -2, 5)
// and a splash at z = -1, it lands at (3, -2, -1).
void EffectController::WaterSplash(Vec3 t, Vec3 pos) {
  if (!waterSplash) return;
  Transform& tr = waterSplash->GetTransform();
  tr.SetPosition({t.x, pos.y, tr.Position().z});
  waterSplash->Object().SetActive(true);
  waterSplash->Play();
}

void EffectController::StartFireWork() {
  if (SoundManager* sound = SoundManager::Instance()) sound->FireWork();
  // At most the first six entries are used, here and in HideFireWork; the two limits must stay
  // equal or some fireworks would never be hidden.
  for (size_t i = 0; i < fireWorks.size() && i < 6; ++i) {
    if (!fireWorks[i]) continue;
    fireWorks[i]->SetActive(true);
    if (auto* ps = fireWorks[i]->GetComponent<ParticleSystem>()) ps->Play();
  }
}

void EffectController::HideFireWork() {
  for (size_t i = 0; i < fireWorks.size() && i < 6; ++i) {
    if (!fireWorks[i]) continue;
    for (ParticleSystem* ps : fireWorks[i]->GetComponentsInChildren<ParticleSystem>())
      ps->Stop(true);
    fireWorks[i]->SetActive(false);
  }
}

// Plays the systems held by EffectManager, a different set from this class's fireWorks. Without a
// manager nothing happens.
void EffectController::FireWorkEndGame() {
  if (EffectManager* m = EffectManager::Instance()) m->FireWork();
}

void EffectController::ClearFireWorkEndChapter() {
  if (EffectManager* m = EffectManager::Instance()) m->StopFirework();
}

// --- ParticleController ----------------------------------------------------------------------

void ParticleController::Fields(FieldVisitor& v) {
  v("coinParticle", coinParticle);
  v("starParticle", starParticle);
}

void ParticleController::Awake() {
  if (!ClaimInstance()) LogWarn("ParticleController: a second one was created; the first stays");
}

void ParticleController::OnDestroy() { ReleaseInstance(); }

void ParticleController::ActiveStarParticle(const GameObject& star) {
  if (!starParticle) return;
  starParticle->GetTransform().SetPosition(star.GetTransform().Position());
  starParticle->Object().SetActive(true);
  starParticle->Play();
}

void ParticleController::ActiveCoinParticle() {
  if (!coinParticle) return;
  coinParticle->Object().SetActive(true);
  coinParticle->Play();
}

// --- DestroyTimer ----------------------------------------------------------------------------

void DestroyTimer::Start() { started_ = GetScene().GetClock().RealTime(); }

// The comparison is strict: started at 10.0, the object survives an update at 12.0 and goes at the
// first one after that.
void DestroyTimer::Update() {
  if (GetScene().GetClock().RealTime() - started_ > kSeconds) GetScene().Destroy(&Object());
}

}  // namespace tellomi
