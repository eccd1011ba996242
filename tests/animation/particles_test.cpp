/*
 * Steps particle systems through small scenes in fixed frames and checks what can be read back:
 * counts, positions, sizes, colours, sprite paths and collisions. Most cases fill in the settings
 * first, then call Play for timed emission or Emit for a number at once, and run frames to let
 * time pass. The later cases read presets from files, from a scene entry and from text in memory,
 * and compare error messages word for word. The usual step of 0.125 s is exact in binary, so burst
 * times land on frame borders without rounding.
 */
#include "platform/animation/particles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "platform/content/content_error.h"
#include "platform/content/scene_io.h"
#include "platform/core/assets.h"
#include "platform/core/random.h"
#include "platform/physics/physics2d.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace tellomi {
namespace {

// Leaves lifetime, speed, colour and sprite more than one possible value, so two runs agree only
// when their random draws repeat.
ParticleSettings Steady() {
  ParticleSettings s;
  s.rate = 40;
  s.lifetime = {0.5f, 1.5f};
  s.speed = {1, 3};
  s.shape = "cone";
  s.angle = 30;
  s.gravity = {0, -2};
  s.palette = {Color::Red(), Color::Green()};
  s.sprites = {"fx/a.png", "fx/b.png"};
  return s;
}

// Holds copies, because the scene and its particles are gone by the time RunSeeded returns.
struct Snapshot {
  std::vector<Vec2> positions;
  std::vector<float> sizes;
  std::vector<std::string> sprites;
};

Snapshot RunSeeded(uint64_t seed, int frames) {
  // The generator outlives each run, so it is seeded before the scene exists; otherwise the second
  // run would go on from where the first one stopped.
  GameRandom().Seed(seed);
  Scene scene;
  auto* ps = scene.CreateObject("Fx")->AddComponent<ParticleSystem>();
  ps->settings = Steady();
  ps->Play();
  // With 45 frames this covers 1.5 s: rate 40 asks for about 60 particles and the shorter-lived
  // ones have died, so removal has to repeat as well.
  for (int i = 0; i < frames; ++i) scene.RunFrame(1.0 / 30);
  Snapshot snap;
  for (const Particle& p : ps->Particles()) {
    snap.positions.push_back(p.position);
    snap.sizes.push_back(p.size);
    snap.sprites.emplace_back(ps->SpritePath(p));
  }
  return snap;
}

TEST(Particles, SeededRunsRepeatExactly) {
  Snapshot a = RunSeeded(42, 45);
  Snapshot b = RunSeeded(42, 45);
  Snapshot c = RunSeeded(43, 45);
  // Two empty snapshots would compare equal, so the runs must have produced something first.
  ASSERT_FALSE(a.positions.empty());
  EXPECT_EQ(a.positions, b.positions);
  EXPECT_EQ(a.sizes, b.sizes);
  EXPECT_EQ(a.sprites, b.sprites);
  // Without this, a system that ignored the seed would pass the checks above.
  EXPECT_NE(a.positions, c.positions);
}

class ParticleSystemTest : public ::testing::Test {
 protected:
  void Frames(int n, double dt = 0.125) {
    for (int i = 0; i < n; ++i) scene.RunFrame(dt);
  }
  Scene scene;
  // Members are built in the order they are declared: the scene has to come before the object, and
  // the object before its component.
  GameObject* fx = scene.CreateObject("Fx");
  ParticleSystem* ps = fx->AddComponent<ParticleSystem>();
};

TEST_F(ParticleSystemTest, CountNeverPassesTheCap) {
  // One frame asks for 1000 * 0.125 = 125 particles against a cap of 20, and a life of 5 s
  // outlasts the 2.5 s run, so no death can hide an overshoot.
  ps->settings.rate = 1000;
  ps->settings.maxParticles = 20;
  ps->settings.lifetime = {5, 5};
  // Goes off when the system is already full, so bursts are held to the cap too.
  ps->settings.bursts = {{0.5f, 50}};
  ps->Play();
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    ASSERT_LE(ps->ParticleCount(), 20u);
  }
  EXPECT_EQ(ps->ParticleCount(), 20u);
  // Emitting by hand gets no exception from the cap either.
  ps->Emit(5);
  EXPECT_EQ(ps->ParticleCount(), 20u);
}

TEST_F(ParticleSystemTest, BurstsGoOffOncePerCycleAndAOneShotEnds) {
  // The clock limits how long one frame may be; the 1 s frame below has to pass through uncut.
  scene.GetClock().SetMaxDeltaTime(5);
  ps->settings.rate = 0;
  ps->settings.loop = false;
  ps->settings.duration = 1;
  ps->settings.lifetime = {2, 2};
  // One burst at the very start, one in the middle and one exactly at the duration, where an
  // off-by-one in the time comparison would show.
  ps->settings.bursts = {{0, 12}, {0.5f, 5}, {1, 3}};
  ps->settings.destroyWhenDone = true;
  ps->Play();
  Frames(1);
  EXPECT_EQ(ps->ParticleCount(), 12u);
  Frames(4);  // 0.625 s
  EXPECT_EQ(ps->ParticleCount(), 17u);
  scene.RunFrame(1.0);  // jumps past the end: the burst at the very end still goes off
  EXPECT_EQ(ps->ParticleCount(), 20u);
  // Emission is over at 1 s, but the system stays alive as long as particles remain.
  EXPECT_FALSE(ps->IsEmitting());
  EXPECT_TRUE(ps->IsAlive());
  // Time is now 2.125 s. The first 12 appeared in the frame ending at 0.125 s and live 2 s from
  // there, which leaves 5 + 3 = 8.
  Frames(4);
  EXPECT_EQ(ps->ParticleCount(), 8u) << "the first 12 lived their 2 s";
  // Reaches 3.5 s. The last 3 appeared in the frame ending at 1.625 s, so they die at 3.625 s, one
  // frame later, and the object must still be there now.
  Frames(11);
  EXPECT_EQ(scene.FindPath("Fx"), fx);
  Frames(1);
  EXPECT_EQ(scene.FindPath("Fx"), nullptr) << "destroyed once the last one died";
}

TEST_F(ParticleSystemTest, LoopingBurstRepeatsEachCycle) {
  ps->settings.rate = 0;
  ps->settings.duration = 1;
  // Outlasts the run, so the count is the sum of the bursts: at 0.25, 1.25 and 2.25 s, 3 particles
  // each.
  ps->settings.lifetime = {10, 10};
  ps->settings.bursts = {{0.25f, 3}};
  ps->Play();
  Frames(20);  // 2.5 s
  EXPECT_EQ(ps->ParticleCount(), 9u);
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayWhenTheEmitterMoves) {
  // Being a child of fx, this emitter moves along when fx is moved.
  ParticleSystem* local = scene.CreateObject("Local", fx)->AddComponent<ParticleSystem>();
  for (ParticleSystem* p : {ps, local}) {
    p->settings.rate = 0;
    // Without speed of their own, a change in position can only come from the emitter.
    p->settings.speed = {0, 0};
    p->settings.lifetime = {10, 10};
    p->Emit(1);
  }
  local->settings.worldSpace = false;
  // The first particle was emitted while the setting still had its default, so it is dropped and a
  // new one is made under the local setting.
  local->Clear();
  local->Emit(1);
  fx->GetTransform().SetPosition({3, 1, 0});
  Frames(1);
  EXPECT_EQ(ps->Particles().at(0).position, Vec2(0, 0));
  // Positions are reported in world terms: a local particle at (0, 0) under an emitter at (3, 1)
  // reads (3, 1).
  EXPECT_EQ(local->Particles().at(0).position, Vec2(3, 1));
}

TEST_F(ParticleSystemTest, ColourAndSizeFollowTheirLife) {
  ps->settings.rate = 0;
  ps->settings.lifetime = {1, 1};
  ps->settings.size = {2, 2};
  ps->settings.sizeOverLife = {1, 0};
  ps->settings.startColor = Color(1, 1, 1, 1);
  ps->settings.endColor = Color(0, 0, 0, 0);
  ps->Emit(1);
  // Two frames are 0.25 s, a quarter of the life: the size is 2 * 0.75 = 1.5 and the alpha has
  // gone from 1 to 0.75.
  Frames(2);
  const Particle& p = ps->Particles().at(0);
  EXPECT_FLOAT_EQ(p.size, 1.5f);
  EXPECT_FLOAT_EQ(p.color.a, 0.75f);
}

TEST_F(ParticleSystemTest, HidingClearsAndShowingReplays) {
  ps->settings.rate = 20;
  ps->settings.lifetime = {10, 10};
  // Play is not called here; switching the object off and on is what starts the emission, and 0.5
  // s at rate 20 gives the 10 expected below.
  fx->SetActive(false);
  fx->SetActive(true);  // playOnAwake
  Frames(4);
  EXPECT_EQ(ps->ParticleCount(), 10u);
  fx->SetActive(false);
  // No frame runs between hiding and this check, so the particles must go at once.
  EXPECT_EQ(ps->ParticleCount(), 0u);
  EXPECT_FALSE(ps->IsAlive());
}

// Particles fly right through a trigger towards a crate and a wall: with a collider force they
// push the crate and die on both; without one they pass through everything.
TEST(ParticleCollisions, HitsPushMovingBodiesAndSpendTheParticle) {
  for (float force : {0.0f, 30.0f}) {
    SCOPED_TRACE("force " + std::to_string(force));
    Scene scene;
    scene.AddDefaultSystems();
    // The crate covers y from 0 to 1 and the wall from -1 to 0, both with x from 1.75 to 2.25, so
    // together they close the way without a gap. With no gravity on the crate, only the particles
    // can set it moving.
    std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [
      {"name": "Zone", "position": [1, 0], "components": [
        {"type": "BoxCollider2D", "isTrigger": true, "size": [0.5, 4]}]},
      {"name": "Crate", "position": [2, 0.5], "components": [
        {"type": "Rigidbody2D", "gravityScale": 0},
        {"type": "BoxCollider2D", "size": [0.5, 1]}]},
      {"name": "Wall", "position": [2, -0.5], "components": [
        {"type": "BoxCollider2D", "size": [0.5, 1]}]}]})");
    LoadSceneFromStream(scene, in, "test.json");
    auto* ps = scene.CreateObject("Fx")->AddComponent<ParticleSystem>();
    ps->settings.shape = "cone";
    ps->settings.angle = 0;
    // An angle of 0 keeps the paths parallel, and a radius of 0.9 keeps them inside the 2 units
    // that crate and wall cover.
    ps->settings.radius = 0.9f;
    ps->settings.rate = 0;
    ps->settings.loop = false;
    ps->settings.bursts = {{0, 20}};
    ps->settings.speed = {10, 10};
    ps->settings.lifetime = {1, 1};
    ps->settings.colliderForce = force;
    ps->GetTransform().SetRotationZ(-90);  // the cone's up points right
    ps->Play();
    // In 20 frames, a third of a second, a free particle travels about 3.3 units. That is beyond
    // the far faces at 2.25 and well within its life of 1 s, so a missing particle was spent by a
    // hit.
    for (int i = 0; i < 20; ++i) scene.RunFrame(1.0 / 60);
    const auto* crate = scene.FindPath("Crate")->GetComponent<Rigidbody2D>();
    size_t past = 0;
    for (const Particle& p : ps->Particles()) past += p.position.x > 2.25f;
    if (force == 0) {
      EXPECT_EQ(past, 20u);
      EXPECT_EQ(crate->velocity().x, 0);
    } else {
      EXPECT_EQ(past, 0u);
      EXPECT_GT(crate->velocity().x, 0.5f);
    }
  }
}

TEST(ParticlePresets, EveryShippedPresetLoads) {
  // The fixed list notices a preset that was removed or renamed; the walk through the folder below
  // picks up new ones without a change here.
  const char* names[] = {"fire", "smoke", "sparks", "confetti", "blood_burst", "firework"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(LoadParticlePreset(std::string("effects/") + name + ".json"));
  }
  for (auto& entry : std::filesystem::directory_iterator(AssetPath("effects")))
    EXPECT_NO_THROW(LoadParticlePreset("effects/" + entry.path().filename().string()))
        << entry.path();
}

TEST(ParticlePresets, SceneEntryOverridesItsPreset) {
  Scene scene;
  std::istringstream in(R"({"format": "tellomi-scene", "version": 1, "objects": [
    {"name": "Fx", "components": [
      {"type": "ParticleSystem", "preset": "effects/sparks.json", "maxParticles": 7}]}]})");
  auto tops = LoadSceneFromStream(scene, in, "scene.json");
  auto* ps = tops.at(0)->GetComponent<ParticleSystem>();
  const ParticleSettings& sparks = LoadParticlePreset("effects/sparks.json");
  EXPECT_EQ(ps->settings.maxParticles, 7);
  EXPECT_EQ(ps->settings.bursts.size(), sparks.bursts.size());
  EXPECT_FLOAT_EQ(ps->settings.speed.y, sparks.speed.y);
  // The system starts without a call to Play, emits what the preset asks for, and is held to the 7
  // from the scene entry.
  scene.RunFrame(0.02);
  EXPECT_EQ(ps->ParticleCount(), 7u);
}

// Each body is put into an otherwise valid preset, so it is the one fault in it. The message
// starts with the file name, then gives the path to the field, with indices for lists, as in
// bursts[0].count.
TEST(ParticlePresets, ErrorsNameFileAndField) {
  struct Case {
    const char* body;
    const char* expected;
  };
  const Case cases[] = {
      {R"("shape": "star")", "fx.json: shape: must be \"point\", \"circle\" or \"cone\""},
      {R"("rate": "lots")", "fx.json: rate: expected a number"},
      {R"("bursts": [{"time": 0, "count": 1.5}])", "fx.json: bursts[0].count: expected an integer"},
      {R"("bursts": [{"time": 0, "cuont": 1}])", "fx.json: bursts[0]: unknown field 'cuont'"},
      {R"("palette": ["#12"])", "fx.json: palette[0]: colour must be #RRGGBB or #RRGGBBAA"},
      {R"("lifetime": [2, 1])", "fx.json: lifetime: must be a range above 0, min first"},
      {R"("sizeEase": "bouncy")", "fx.json: sizeEase: unknown ease 'bouncy'"},
      {R"("gravty": [0, 1])", "fx.json: unknown field 'gravty'"},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string(R"({"format": "tellomi-particles", "version": 1, )") +
                          c.body + "}");
    try {
      ParseParticlePreset(in, "fx.json");
      // Reached only if parsing did not throw; without it, a case that is wrongly accepted would
      // pass unnoticed.
      ADD_FAILURE() << "no error for " << c.body;
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.expected);
    }
  }
  EXPECT_THROW(LoadParticlePreset("effects/none.json"), ContentError);
}

}  // namespace
}  // namespace tellomi
