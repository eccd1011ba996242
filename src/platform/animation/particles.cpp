/*
 * Runs a particle effect: loads its settings from JSON presets, emits particles by rate and by
 * timed bursts, and ages, moves, colours and collides them each frame. Presets are read through
 * the same Fields() declaration that the component uses, checked, and kept in a shared cache
 * guarded by a mutex. Play seeds the generator and restarts the cycle; Update passes the frame
 * time to Simulate, which handles live particles first and emits new ones last. Emission state is
 * the cycle time plus a fractional count of particles owed, so both must be reset together.
 */
#include "platform/animation/particles.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "platform/animation/json_read.h"
#include "platform/core/assets.h"
#include "platform/core/log.h"
#include "platform/geometry/easing.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ParticleSystem);

using anim_detail::json;
using anim_detail::Where;

namespace {

// The newest preset version accepted; CheckHeader refuses a file with a higher one.
constexpr int kPresetVersion = 1;

// Fills plain records from JSON through their Fields() declaration; unknown keys are errors.
class JsonFieldReader final : public FieldVisitor {
 public:
  // obj: the record whose keys name the fields; null for a list element, read as `element`.
  JsonFieldReader(const json* obj, Where where, const json* element = nullptr)
      : obj_(obj), element_(element), where_(std::move(where)) {}

  // Call it after the fields have been visited, since it compares the record's keys with the names
  // asked for. The extra names are keys the file may hold although no field reads them.
  void CheckAllSeen(std::initializer_list<std::string_view> extra = {}) const {
    if (!obj_) return;
    for (auto it = obj_->begin(); it != obj_->end(); ++it) {
      bool ok = seen_.count(it.key()) > 0;
      for (auto e : extra) ok = ok || it.key() == e;
      if (!ok) where_.Fail(fmt::format("unknown field '{}'", it.key()));
    }
  }

  void Visit(std::string_view name, bool& v) override {
    // A key that is absent leaves the field as it was, so defaults set before the visit survive;
    // the other overloads work the same way.
    if (auto* j = Lookup(name)) v = anim_detail::ReadBool(*j, At(name));
  }
  void Visit(std::string_view name, int& v) override {
    if (auto* j = Lookup(name)) v = anim_detail::ReadInt(*j, At(name));
  }
  void Visit(std::string_view name, float& v) override {
    if (auto* j = Lookup(name)) v = anim_detail::ReadNumber(*j, At(name));
  }
  void Visit(std::string_view name, std::string& v) override {
    if (auto* j = Lookup(name)) v = anim_detail::ReadText(*j, At(name));
  }
  void Visit(std::string_view name, Vec2& v) override {
    if (auto* j = Lookup(name)) {
      // A single number is a range with one value.
      if (j->is_number()) {
        float n = anim_detail::ReadNumber(*j, At(name));
        v = {n, n};
      } else {
        v = anim_detail::ReadVec(*j, At(name)).xy();
      }
    }
  }
  void Visit(std::string_view name, Vec3& v) override {
    if (auto* j = Lookup(name)) v = anim_detail::ReadVec(*j, At(name));
  }
  void Visit(std::string_view name, Color& v) override {
    if (auto* j = Lookup(name)) v = anim_detail::ReadColour(*j, At(name));
  }
  void VisitObject(std::string_view name, const ObjectLinkSlot&) override {
    if (Lookup(name)) At(name).Fail("links have no place here");
  }
  void VisitComponent(std::string_view name, const ComponentLinkSlot&) override {
    if (Lookup(name)) At(name).Fail("links have no place here");
  }
  void VisitList(std::string_view name, ListAdapter& list) override {
    const json* j = Lookup(name);
    if (!j) return;
    if (!j->is_array()) At(name).Fail("expected a list");
    // The list takes the file's length, so the file replaces the earlier entries instead of adding
    // to them.
    list.Resize(j->size());
    for (size_t i = 0; i < j->size(); ++i) {
      // Each element gets its own reader with no record of its own; its value is reached through
      // the empty name, and errors carry the index.
      JsonFieldReader element(nullptr, At(name).Index(i), &(*j)[i]);
      list.VisitElement(i, element);
    }
  }
  void VisitStruct(std::string_view name, const std::function<void()>& body) override {
    const json* j = Lookup(name);
    if (!j) return;
    Where w = At(name);
    anim_detail::ExpectObject(*j, w);
    // The body visits through this visitor, so swap in the nested record around it.
    const json* savedObj = obj_;
    const json* savedElement = element_;
    Where savedWhere = where_;
    // Names seen so far belong to the outer record. They are set aside so that CheckAllSeen below
    // judges the nested keys alone, then put back for the outer check.
    auto savedSeen = std::move(seen_);
    obj_ = j;
    element_ = nullptr;
    where_ = w;
    seen_.clear();
    body();
    CheckAllSeen();
    obj_ = savedObj;
    element_ = savedElement;
    where_ = savedWhere;
    seen_ = std::move(savedSeen);
  }

 private:
  const json* Lookup(std::string_view name) {
    if (name.empty()) return element_;
    if (!obj_) return nullptr;
    // The name is noted even when the key is absent: the set holds what the declaration knows, not
    // what the file contains.
    seen_.insert(std::string(name));
    auto it = obj_->find(name);
    return it == obj_->end() ? nullptr : &*it;
  }
  Where At(std::string_view name) const { return name.empty() ? where_ : where_.At(name); }

  const json* obj_;
  const json* element_;
  Where where_;
  std::unordered_set<std::string> seen_;
};

// Runs on presets only. Values set through ParticleSystem::Fields do not pass here, so the clamps
// in Emit, EmitOne and Simulate are still needed.
void CheckSettings(const ParticleSettings& s, const Where& w) {
  if (s.shape != "point" && s.shape != "circle" && s.shape != "cone")
    w.At("shape").Fail("must be \"point\", \"circle\" or \"cone\"");
  bool known = false;
  ParseEase(s.sizeEase, &known);
  if (!known) w.At("sizeEase").Fail(fmt::format("unknown ease '{}'", s.sizeEase));
  if (s.maxParticles < 0) w.At("maxParticles").Fail("must not be negative");
  if (s.duration < 0) w.At("duration").Fail("must not be negative");
  if (s.rate < 0) w.At("rate").Fail("must not be negative");
  // Equal ends are allowed, so a single number such as 2 passes as the range (2, 2); (2, 1) and
  // (0, 1) are refused.
  if (s.lifetime.x <= 0 || s.lifetime.y < s.lifetime.x)
    w.At("lifetime").Fail("must be a range above 0, min first");
  for (size_t i = 0; i < s.bursts.size(); ++i)
    if (s.bursts[i].count < 0) w.At("bursts").Index(i).At("count").Fail("must not be negative");
}

std::recursive_mutex& PresetMutex() {
  static std::recursive_mutex m;
  return m;
}

Vec2 Rotated(Vec2 v, float degrees) {
  return Vec2::Rotate(v, degrees);
}

float RangeOf(Random& rng, Vec2 range) {
  return rng.Range(range.x, range.y);
}

Color Multiply(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

void ParticleSettings::Fields(FieldVisitor& v) {
  v("duration", duration);
  v("loop", loop);
  v("playOnAwake", playOnAwake);
  v("lifetime", lifetime);
  v("speed", speed);
  v("size", size);
  v("rotation", rotation);
  v("angularVelocity", angularVelocity);
  v("sizeOverLife", sizeOverLife);
  v("sizeEase", sizeEase);
  v("startColor", startColor);
  v("endColor", endColor);
  v("palette", palette);
  v("gravity", gravity);
  v("drag", drag);
  v("rate", rate);
  v("bursts", bursts);
  v("shape", shape);
  v("radius", radius);
  v("angle", angle);
  v("maxParticles", maxParticles);
  v("worldSpace", worldSpace);
  v("unscaledTime", unscaledTime);
  v("sprites", sprites);
  v("destroyWhenDone", destroyWhenDone);
  v("sortingOrder", sortingOrder);
  v("colliderForce", colliderForce);
  v("collisionMask", collisionMask);
}

ParticleSettings ParseParticlePreset(std::istream& in, const std::string& fileName) {
  json doc = anim_detail::ParseJson(in, fileName);
  Where w{&fileName, ""};
  anim_detail::CheckHeader(doc, w, {"tellomi-particles"}, kPresetVersion);
  ParticleSettings s;
  JsonFieldReader reader(&doc, w);
  s.Fields(reader);
  // These keys have no field in the settings, so without this list every preset would fail on its
  // own header.
  reader.CheckAllSeen({"format", "version", "name"});
  CheckSettings(s, w);
  return s;
}

// The reference stays valid as the cache grows, because a std::map does not move its entries and
// nothing here erases them.
const ParticleSettings& LoadParticlePreset(const std::string& assetPath) {
  std::lock_guard lock(PresetMutex());
  static std::map<std::string, ParticleSettings> cache;
  auto it = cache.find(assetPath);
  if (it != cache.end()) return it->second;
  std::string text;
  if (!ReadTextFile(AssetPath(assetPath), text))
    throw ContentError(fmt::format("{}: cannot open file", assetPath));
  std::istringstream in(text);
  // The right side is evaluated first, so a preset that fails to parse throws before an entry is
  // made, and a later call reads the file again.
  return cache[assetPath] = ParseParticlePreset(in, assetPath);
}

// ----- ParticleSystem -----

void ParticleSystem::Fields(FieldVisitor& v) {
  v("preset", preset);
  // A newly named preset lands first, so the entry's other fields can override it.
  if (preset != appliedPreset_) {
    // Clearing the name forgets the preset but leaves the settings it brought in.
    if (preset.empty())
      appliedPreset_.clear();
    else
      ApplyPreset(preset);
  }
  settings.Fields(v);
}

void ParticleSystem::ApplyPreset(const std::string& assetPath) {
  // Set before the load, which may throw: the next Fields visit then sees the name as already
  // applied and does not try again.
  appliedPreset_ = assetPath;  // a broken file is reported once
  // Replaces all settings at once, including any changed by hand since the last preset.
  settings = LoadParticlePreset(assetPath);
  preset = assetPath;
}

void ParticleSystem::OnEnable() {
  if (settings.playOnAwake) {
    // Play leaves existing particles alone, so a clean start needs Clear first.
    Clear();
    Play();
  }
}

void ParticleSystem::OnDisable() {
  // A hidden effect does not linger to be seen again when its object is shown.
  Stop(true);
}

void ParticleSystem::Update() {
  const Clock& clock = GetScene().GetClock();
  Simulate(settings.unscaledTime ? clock.UnscaledDeltaTime() : clock.DeltaTime());
}

void ParticleSystem::Play() {
  // Two 32-bit draws make one 64-bit seed. The first has its own statement because the order of
  // two calls within one expression is not fixed, and the seed would depend on it.
  uint64_t hi = GameRandom().NextU32();
  rng_.Seed((hi << 32) | GameRandom().NextU32());
  emitting_ = true;
  cycleTime_ = 0;
  emitCarry_ = 0;
}

void ParticleSystem::Stop(bool clear) {
  // Without clear, emission ends but particles already alive go on until their lifetime is over.
  emitting_ = false;
  if (clear) Clear();
}

void ParticleSystem::Emit(int count) {
  // Room goes negative if maxParticles was lowered below the live count; count then does too, and
  // the loop emits nothing.
  const int room = std::max(settings.maxParticles, 0) - int(particles_.size());
  count = std::min(count, room);
  for (int i = 0; i < count; ++i) EmitOne();
}

std::string_view ParticleSystem::SpritePath(const Particle& p) const {
  // The index was drawn at emission and the sprite list may have shrunk since, so it is checked
  // again. Particles without a sprite give an empty view.
  if (p.sprite < 0 || size_t(p.sprite) >= settings.sprites.size()) return {};
  return settings.sprites[size_t(p.sprite)];
}

void ParticleSystem::EmitOne() {
  const ParticleSettings& s = settings;
  if (particles_.size() >= size_t(std::max(s.maxParticles, 0))) return;
  Particle p;
  Vec2 offset;
  Vec2 dir;
  if (s.shape == "circle") {
    offset = rng_.InsideUnitCircle() * s.radius;
    dir = offset.Normalized();
    // A point at the very centre, as every point is with radius 0, has no outward direction, so a
    // random one is drawn.
    if (dir.SqrLength() == 0) dir = Rotated({1, 0}, rng_.Range(0.0f, 360.0f));
  } else if (s.shape == "cone") {
    // Starts on a line of width 2 * radius along the local x axis and heads along local up, turned
    // by at most the angle to either side.
    offset = {rng_.Range(-s.radius, s.radius), 0};
    dir = Rotated({0, 1}, rng_.Range(-s.angle, s.angle));
  } else {
    dir = Rotated({1, 0}, rng_.Range(0.0f, 360.0f));
  }
  float speed = RangeOf(rng_, s.speed);
  Transform& tr = GetTransform();
  if (s.worldSpace) {
    p.simPosition = tr.TransformPoint(offset);
    // Normalising after the transform keeps the object's scale out of the speed. In local space
    // the scale does affect the visible motion, because Simulate maps positions through the world
    // matrix.
    p.velocity = tr.TransformVector(dir).Normalized() * speed;
  } else {
    p.simPosition = offset;
    p.velocity = dir * speed;
  }
  p.position = s.worldSpace ? p.simPosition : tr.TransformPoint(p.simPosition);
  // Simulate divides age by lifetime, so it must stay above 0 even for settings that skipped the
  // preset check.
  p.lifetime = std::max(RangeOf(rng_, s.lifetime), 1e-3f);
  p.startSize = RangeOf(rng_, s.size);
  p.rotation = RangeOf(rng_, s.rotation);
  p.angularVelocity = RangeOf(rng_, s.angularVelocity);
  p.tint =
      s.palette.empty() ? Color::White() : s.palette[size_t(rng_.Range(0, int(s.palette.size())))];
  if (!s.sprites.empty()) p.sprite = rng_.Range(0, int(s.sprites.size()));
  // Size and colour are set to their values at age 0, because a particle emitted this frame is not
  // stepped until the next Simulate.
  p.size = p.startSize * s.sizeOverLife.x;
  p.color = Multiply(p.tint, s.startColor);
  particles_.push_back(p);
}

void ParticleSystem::Collide() {
  PhysicsSystem* physics = PhysicsSystem::Of(GetScene());
  if (!physics) return;
  const uint32_t mask =
      settings.collisionMask != 0 ? static_cast<uint32_t>(settings.collisionMask) : ~0u;
  // The push is a force held for one physics step, given at once as its impulse.
  const float impulse = settings.colliderForce * GetScene().GetClock().FixedDeltaTime();
  std::erase_if(particles_, [&](const Particle& p) {
    for (Collider2D* c : physics->OverlapPointAll(p.position, mask)) {
      // Triggers neither stop nor remove a particle. The first solid collider at its position
      // removes it, and only a dynamic body is pushed.
      if (c->isTrigger) continue;
      Rigidbody2D* body = c->attachedRigidbody();
      if (body && body->bodyType == RigidbodyType2D::Dynamic) {
        // Local velocities are turned into world space first, as the push is applied there.
        const Vec2 v = settings.worldSpace ? p.velocity : GetTransform().TransformVector(p.velocity);
        const Vec2 dir = v.Normalized();
        body->AddForceAtPosition(dir * impulse, p.position, ForceMode2D::Impulse);
      }
      return true;
    }
    return false;
  });
}

// The window is half-open, [from, to), so a burst on the border between two frames goes off in the
// later one and not twice. includeTo closes the end when no later frame will follow.
void ParticleSystem::EmitBursts(float from, float to, bool includeTo) {
  for (const ParticleBurst& b : settings.bursts)
    if (b.time >= from && (b.time < to || (includeTo && b.time <= to))) Emit(b.count);
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) dt = 0;
  const ParticleSettings& s = settings;
  const bool wasAlive = IsAlive();
  const Ease sizeEase = ParseEase(s.sizeEase);
  // Dividing keeps the factor between 0 and 1 for any step, so strong drag cannot reverse a
  // particle: drag 2 over 0.5 s gives 1 / (1 + 1) = 0.5.
  const float damping = s.drag > 0 ? 1.0f / (1.0f + s.drag * dt) : 1.0f;
  const Affine2D* world = s.worldSpace ? nullptr : &GetTransform().WorldMatrix();

  // Age first: particles emitted below start their lives at the emitter this frame.
  std::erase_if(particles_, [dt](Particle& p) {
    p.age += dt;
    return p.age >= p.lifetime;
  });
  for (Particle& p : particles_) {
    p.velocity += s.gravity * dt;
    p.velocity *= damping;
    p.simPosition += p.velocity * dt;
    p.rotation += p.angularVelocity * dt;
    float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    p.size = p.startSize *
             (s.sizeOverLife.x + (s.sizeOverLife.y - s.sizeOverLife.x) * ApplyEase(sizeEase, t));
    p.color = Multiply(p.tint, Color::Lerp(s.startColor, s.endColor, t));
    // Local particles are mapped through the matrix each frame, so they follow the object as it
    // moves; world-space ones stay where they were emitted.
    p.position = world ? world->Apply(p.simPosition) : p.simPosition;
  }
  // Runs after the move, to test this frame's positions, and before emission, so new particles are
  // not tested at the emitter. Without a positive force, particles pass through colliders.
  if (s.colliderForce > 0 && dt > 0) Collide();

  if (emitting_) {
    const float cycle = std::max(s.duration, 0.0f);
    float from = cycleTime_;
    float to = cycleTime_ + dt;
    // With a duration of 0 this branch is taken on the first step: bursts at time 0 go off and
    // emission ends.
    if (!s.loop && to >= cycle) {
      // The last stretch of a one-shot: bursts at its very end still go off.
      emitCarry_ += s.rate * std::max(cycle - from, 0.0f);
      EmitBursts(from, cycle, true);
      emitting_ = false;
    } else if (cycle > 0 && to >= cycle) {
      emitCarry_ += s.rate * dt;
      EmitBursts(from, cycle, false);
      // A frame longer than a whole cycle plays only the cycle it ends in.
      to = std::fmod(to - cycle, cycle);
      EmitBursts(0, to, false);
    } else {
      emitCarry_ += s.rate * dt;
      EmitBursts(from, to, false);
    }
    cycleTime_ = to;
    // Whole particles are emitted and the fraction is carried: a rate of 25 over 0.1 s owes 2.5,
    // giving 2 now and 3 after the next such step.
    int n = int(std::floor(emitCarry_));
    emitCarry_ -= float(n);
    // Once the cap is reached the owed particles are dropped, not saved up.
    Emit(n);
  }

  // Comparing with the state at the start limits this to the step in which the effect runs out, so
  // an effect that has not yet played is not destroyed.
  if (wasAlive && !IsAlive() && s.destroyWhenDone) GetScene().Destroy(&Object());
}

}  // namespace tellomi
