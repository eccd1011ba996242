#include <cmath>
#include <set>
#include <string>

#include "objects_fixture.h"
#include "platform/animation/particles.h"
#include "presentation/effects.h"

namespace tellomi::test {
namespace {

// A pool with one template whose blast lasts well under a second.
constexpr const char* kPool = R"({
  "name": "Effects",
  "components": [{"type": "EffectManager", "effectPrefabs": ["Effects/Blast"]}],
  "children": [{
    "name": "Blast", "active": false,
    "components": [{"type": "ExplodeEffect", "debrisPs": ["Effects/Blast/Fire"]}],
    "children": [{"name": "Fire", "components": [
      {"type": "ParticleSystem", "preset": "effects/explode_fire.json", "playOnAwake": false}]}]
  }]
})";

class EffectsTest : public ObjectsTest {
 public:
  EffectManager& Pool() { return Get<EffectManager>("Effects"); }
  EffectAbstract* Fire(Vec3 at = {}) {
    EffectAbstract* e = Pool().GetEffect(EffectType::Explode);
    if (e) e->Active(at, Color::White(), false);
    return e;
  }
};

TEST_F(EffectsTest, ThePoolHandsOutFreeCopiesAndGrowsOnlyWhenAllAreBusy) {
  Load(kPool);
  Frames(1);
  ASSERT_EQ(Pool().PoolSize(EffectType::Explode), size_t{EffectManager::kStartCopies});
  const size_t components = scene.LiveComponentCount();

  // Five at once use the five copies made at start, each one once.
  std::set<EffectAbstract*> handed;
  for (int i = 0; i < EffectManager::kStartCopies; ++i) {
    EffectAbstract* e = Fire({float(i), 0, 0});
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(handed.insert(e).second) << "a showing effect was handed out again";
    Frames(1);
  }
  EXPECT_EQ(scene.LiveComponentCount(), components) << "an effect was created in play";
  EXPECT_EQ(Pool().PoolSize(EffectType::Explode), size_t{EffectManager::kStartCopies});

  // A sixth while all are busy makes one more copy, which stays in the pool.
  EffectAbstract* sixth = Fire();
  ASSERT_NE(sixth, nullptr);
  EXPECT_FALSE(handed.count(sixth));
  EXPECT_EQ(Pool().PoolSize(EffectType::Explode), size_t{EffectManager::kStartCopies + 1});

  // Once their debris is gone the effects hide themselves and are handed out again.
  Seconds(1.5f);
  for (EffectAbstract* e : handed) EXPECT_FALSE(e->IsActive());
  const size_t grown = scene.LiveComponentCount();
  for (int i = 0; i < EffectManager::kStartCopies + 1; ++i) Fire();
  EXPECT_EQ(scene.LiveComponentCount(), grown);
  EXPECT_EQ(Pool().PoolSize(EffectType::Explode), size_t{EffectManager::kStartCopies + 1});
}

TEST_F(EffectsTest, ATypeWithoutTemplateGivesNothing) {
  Load(R"({"name": "Effects", "components": [{"type": "EffectManager"}]})");
  Frames(1);
  EXPECT_EQ(Pool().GetEffect(EffectType::Explode), nullptr);
}

TEST_F(EffectsTest, ExplosionRingSizesFollowTheClampedForce) {
  struct Case {
    float force;
    Vec2 size;
  };
  for (const Case& c : {Case{0, {0.1f, 0.2f}}, Case{4, {0.1f, 0.2f}}, Case{10, {0.28f, 0.38f}},
                        Case{14, {0.4f, 0.5f}}, Case{20, {0.4f, 0.5f}}}) {
    const Vec2 s = Explosion::RingSize(c.force);
    EXPECT_NEAR(s.x, c.size.x, 1e-5) << c.force;
    EXPECT_NEAR(s.y, c.size.y, 1e-5) << c.force;
  }
}

TEST_F(EffectsTest, DestroyTimerCountsRealTimeThroughAPause) {
  Load(R"({"name": "Debris", "components": [{"type": "DestroyTimer"}]})");
  scene.GetClock().SetTimeScale(0);
  Seconds(1.9f);
  EXPECT_NE(scene.FindPath("Debris"), nullptr);
  Seconds(0.2f);
  EXPECT_EQ(scene.FindPath("Debris"), nullptr);
}

TEST_F(EffectsTest, SparksPointAlongTheirFlightFromTheirFirstFrame) {
  Load(R"({"name": "Sparks", "components": [
     {"type": "ParticleSystem", "preset": "effects/sparks.json", "playOnAwake": false,
      "angularVelocity": [200, 400]},
     {"type": "SparkParticles"}]})");
  Frames(1);
  Get<SparkParticles>("Sparks").Play();
  Frames(2);
  const auto& sparks = Get<ParticleSystem>("Sparks").Particles();
  ASSERT_FALSE(sparks.empty());
  for (size_t i = 0; i < sparks.size() && i < size_t{SparkParticles::kMaxTurned}; ++i) {
    const Particle& p = sparks[i];
    const float along = std::atan2(p.velocity.y, p.velocity.x) * kRad2Deg;
    // Turned a frame ago; gravity has bent the flight by a little since.
    EXPECT_NEAR(WrapAngle(p.rotation - along), 0, 8) << i;
  }
}

// The win screen's six fireworks: shown and playing on the win, hidden and cleared at once.
TEST_F(EffectsTest, TheWinFireworksStartTogetherAndHideCleared) {
  std::string fireworks, links;
  for (int i = 0; i < 7; ++i) {
    const std::string n = "F" + std::to_string(i);
    fireworks += std::string(i ? "," : "") + R"({"name": ")" + n + R"(", "active": false,
      "components": [{"type": "ParticleSystem", "preset": "effects/firework.json",
                      "playOnAwake": false}]})";
    links += std::string(i ? "," : "") + "\"Fx/" + n + "\"";
  }
  Load(R"({"name": "Fx", "components": [{"type": "EffectController", "fireWorks": [)" + links +
       R"(]}], "children": [)" + fireworks + "]}");
  Frames(1);
  EffectController& fx = Get<EffectController>("Fx");
  fx.StartFireWork();
  Frames(2);
  for (int i = 0; i < 7; ++i) {
    const std::string n = "Fx/F" + std::to_string(i);
    EXPECT_EQ(Obj(n).ActiveSelf(), i < 6) << n;
    EXPECT_EQ(Get<ParticleSystem>(n).ParticleCount() > 0, i < 6) << n;
  }
  fx.HideFireWork();
  for (int i = 0; i < 6; ++i) {
    const std::string n = "Fx/F" + std::to_string(i);
    EXPECT_FALSE(Obj(n).ActiveSelf());
    EXPECT_EQ(Get<ParticleSystem>(n).ParticleCount(), 0u) << "faded instead of cleared";
  }
}

TEST_F(EffectsTest, TheStarSparkleGoesToTheStarAndTheCoinsOnePlaysWhereItIs) {
  Load(R"({"name": "Win", "components": [
     {"type": "ParticleController", "starParticle": "Win/Star", "coinParticle": "Win/Coin"}],
   "children": [
     {"name": "Star", "components": [{"type": "ParticleSystem", "preset": "effects/sparks.json",
                                      "playOnAwake": false}]},
     {"name": "Coin", "position": [2, 3], "components": [
        {"type": "ParticleSystem", "preset": "effects/sparks.json", "playOnAwake": false}]},
     {"name": "ThirdStar", "position": [1.5, -2]}]})");
  Frames(1);
  ParticleController& pc = *ParticleController::Instance();
  pc.ActiveStarParticle(Obj("Win/ThirdStar"));
  pc.ActiveCoinParticle();
  Frames(1);
  EXPECT_NEAR(Pos("Win/Star").x, 1.5f, 1e-5);
  EXPECT_NEAR(Pos("Win/Star").y, -2, 1e-5);
  EXPECT_GT(Get<ParticleSystem>("Win/Star").ParticleCount(), 0u);
  EXPECT_NEAR(Pos("Win/Coin").x, 2, 1e-5);
  EXPECT_GT(Get<ParticleSystem>("Win/Coin").ParticleCount(), 0u);
}

}  // namespace
}  // namespace tellomi::test
