#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/scene/component.h"

namespace tellomi {

struct ParticleBurst {
  float time = 0;  // seconds into each cycle
  int count = 10;
  void Fields(FieldVisitor& v) {
    v("time", time);
    v("count", count);
  }
};

// Everything a preset file sets. Ranges are [min, max]; a new particle draws inside them.
struct ParticleSettings {
  float duration = 5;  // one emission cycle
  bool loop = true;
  bool playOnAwake = true;
  Vec2 lifetime{1, 1};
  Vec2 speed{1, 2};
  Vec2 size{0.2f, 0.2f};
  Vec2 rotation{0, 0};         // start angle, degrees
  Vec2 angularVelocity{0, 0};  // degrees per second
  Vec2 sizeOverLife{1, 1};     // size factor at birth and at death
  std::string sizeEase = "linear";
  Color startColor;
  Color endColor;
  std::vector<Color> palette;  // when set, each particle is tinted by one colour drawn from it
  Vec2 gravity{0, 0};          // units per second squared
  float drag = 0;              // share of speed lost per second
  float rate = 10;             // particles per second
  std::vector<ParticleBurst> bursts;
  std::string shape = "point";  // "point" (all around), "circle" (outwards), "cone"
  float radius = 0;             // circle radius, or half the width of the cone's base
  float angle = 25;             // cone: half angle around the object's up
  int maxParticles = 100;
  bool worldSpace = true;  // particles stay where they were born when the emitter moves
  bool unscaledTime = false;
  std::vector<std::string> sprites;  // each particle draws one; empty: a plain soft dot
  bool destroyWhenDone = false;      // remove the object once the last particle dies
  int sortingOrder = 0;
  // Above 0 the particles hit solid colliders on `collisionMask` (0: every layer): each hit
  // pushes a moving body along the particle's flight by this force over one physics step, and
  // the particle is spent.
  float colliderForce = 0;
  int collisionMask = 0;

  void Fields(FieldVisitor& v);
};

// Preset files: {"format": "tellomi-particles", "version": 1, ...ParticleSettings fields}.
// Broken data throws ContentError naming the file and the field.
ParticleSettings ParseParticlePreset(std::istream& in, const std::string& fileName);
// Read under the assets root once and kept.
const ParticleSettings& LoadParticlePreset(const std::string& assetPath);

struct Particle {
  Vec2 position;  // world space, whatever the simulation space
  Vec2 velocity;  // in the simulation space
  Vec2 simPosition;
  float rotation = 0;  // degrees
  float angularVelocity = 0;
  float size = 0;  // current, after size over life
  float startSize = 0;
  Color color;  // current
  Color tint;
  float age = 0;
  float lifetime = 1;
  int sprite = -1;  // index into the settings' sprites
};

// A particle emitter. Settings come from the fields, or from a preset file named by `preset`
// with any other fields in the same scene entry applied on top. Runs in Update; randomness comes
// from a generator seeded from GameRandom() at every Play, so seeded runs repeat exactly.
class ParticleSystem : public Component {
 public:
  std::string preset;
  ParticleSettings settings;

  void Fields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  // Loads a preset into the settings now; throws ContentError.
  void ApplyPreset(const std::string& assetPath);

  // Starts a new cycle of emission; particles already alive carry on.
  void Play();
  // Stops emitting; the living particles finish their lives unless cleared.
  void Stop(bool clear = false);
  void Clear() { particles_.clear(); }
  // Emits `count` particles now (bounded by maxParticles).
  void Emit(int count);
  bool IsEmitting() const { return emitting_; }
  bool IsAlive() const { return emitting_ || !particles_.empty(); }
  // Seeds the generator for the next emissions (Play reseeds from GameRandom()).
  void Seed(uint64_t seed) { rng_.Seed(seed); }

  // Advances the simulation; Update calls it with the clock's (scaled or unscaled) frame time.
  void Simulate(float dt);

  const std::vector<Particle>& Particles() const { return particles_; }
  // The live particles, to be changed in place (not added to or removed).
  std::vector<Particle>& MutableParticles() { return particles_; }
  size_t ParticleCount() const { return particles_.size(); }
  // The sprite a particle draws; empty for a plain dot.
  std::string_view SpritePath(const Particle& p) const;

 private:
  void EmitOne();
  void EmitBursts(float from, float to, bool includeTo);
  void Collide();

  std::vector<Particle> particles_;
  Random rng_;
  bool emitting_ = false;
  float cycleTime_ = 0;
  float emitCarry_ = 0;  // fractional particles owed by the rate
  std::string appliedPreset_;
};

}  // namespace tellomi
