// Beams: the cast that stops at the first thing hit, and the timed beam's cycle.
#include <vector>

#include "figures_fixture.h"
#include "objects/laser.h"
#include "objects/object_tags.h"
#include "platform/graphics/renderers.h"

namespace tellomi::test {
namespace {

class BeamTest : public StageTest {
 public:
  void SetUp() override {
    StageTest::SetUp();
    SetUpLevel(2);
    for (size_t i = 0; i < 2; ++i) {
      Figure(i).canUpdate = false;  // stand where the test puts them
      Figure(i).GetTransform().SetPosition({2.0f + 1.0f * static_cast<float>(i), 0, 0});
    }
  }

  GameObject* Beam(const char* file, Vec2 at) {
    GameObject* o = LoadScene(S(), file, &map->Object()).at(0);
    o->GetTransform().SetPosition({at, 0});
    return o;
  }

  GameObject* Block(Vec2 at) {
    GameObject* o = S().CreateObject("Block", &map->Object());
    o->SetTag(std::string(tags::kBlock));
    o->SetLayer(NameToLayer(layers::kLevelObject));
    o->GetTransform().SetPosition({at, 0});
    o->AddComponent<BoxCollider2D>()->size = {0.5f, 2};
    return o;
  }

  static Vec3 End(const GameObject* beam) {
    return beam->Find("Beam")->GetComponent<LineRenderer>()->GetPosition(1);
  }

  // A figure that is saved cannot die: it shows every cast that reaches it.
  void MakeSaved(Human& h) { h.isWaitingForOther = true; }
};

TEST_F(BeamTest, ABlockShieldsTheFigureUntilItGoes) {
  GameObject* laser = Beam("templates/laser.json", {-3, 0.45f});
  GameObject* block = Block({0, 0.45f});
  Frames(1);
  EXPECT_FALSE(Figure(0).isDead);
  EXPECT_TRUE(kills.empty());
  EXPECT_NEAR(-0.25f, End(laser).x, 1e-3f);
  EXPECT_NEAR(0.45f, End(laser).y, 1e-3f);
  EXPECT_EQ(Vec3(-3, 0.45f, 0), laser->Find("Beam")->GetComponent<LineRenderer>()->GetPosition(0));

  block->SetActive(false);
  Frames(1);
  EXPECT_TRUE(Figure(0).isDead);
  EXPECT_FALSE(Figure(1).isDead) << "the first figure shields the one behind";
  EXPECT_EQ(1, map->removes);
  EXPECT_NEAR(1.7f, End(laser).x, 1e-3f);
}

TEST_F(BeamTest, AMissIsDrawnAHundredUnitsAlongTheRightAxis) {
  GameObject* laser = Beam("templates/laser.json", {-3, 0.45f});
  laser->GetTransform().SetRotationZ(90);
  Frames(1);
  EXPECT_NEAR(-3, End(laser).x, 1e-3f);
  EXPECT_NEAR(100.45f, End(laser).y, 1e-3f);
  EXPECT_TRUE(kills.empty());
}

TEST_F(BeamTest, TheBeamCallsKillEveryFrameAndTheFigureDiesOnce) {
  MakeSaved(Figure(0));
  MakeSaved(Figure(1));  // takes the beam once the first is thrown clear
  Beam("templates/laser.json", {-3, 0.45f});
  Frames(5);
  EXPECT_EQ(5u, kills.size());
  EXPECT_FALSE(Figure(0).isDead);

  Figure(0).isWaitingForOther = false;
  Frames(3);
  EXPECT_TRUE(Figure(0).isDead);
  EXPECT_EQ(1, map->removes);
}

TEST_F(BeamTest, TheBeamTextureFlows) {
  GameObject* laser = Beam("templates/laser.json", {-3, 0.45f});
  Frames(1, 0.125);
  const Vec2 offset = laser->Find("Beam")->GetComponent<LineRenderer>()->textureOffset;
  EXPECT_NEAR(-0.25f, offset.x, 1e-5f);
  EXPECT_EQ(0.0f, offset.y);
}

struct Phase {
  bool shown;
  bool casts;
};

TEST_F(BeamTest, TimedBeamCyclesFrameByFrame) {
  MakeSaved(Figure(0));
  GameObject* beam = Beam("templates/laser_delay.json", {-3, 0.45f});
  auto* timed = beam->GetComponent<LaserDelay>();
  timed->delayTime = 0.25f;
  timed->onTime = 0.5f;
  timed->offTime = 0.25f;
  beam->SetActive(false);  // enabled again with these times
  beam->SetActive(true);
  const auto* line = beam->Find("Beam")->GetComponent<LineRenderer>();
  EXPECT_FALSE(line->Enabled());

  // Frames of 0.125 s: hidden for the delay, a frame to switch on, four casting frames, a frame
  // to switch off, the off phase, on again.
  const Phase phases[] = {
      {false, false}, {false, false}, {true, false},  {true, true},   {true, true},  {true, true},
      {true, true},   {false, false}, {false, false}, {false, false}, {true, false}, {true, true},
  };
  auto run = [&](const Phase* begin, const Phase* end) {
    for (const Phase* p = begin; p != end; ++p) {
      SCOPED_TRACE(testing::Message() << "frame " << (p - begin + 1));
      kills.clear();
      Frames(1, 0.125);
      EXPECT_EQ(p->shown, line->Enabled());
      EXPECT_EQ(p->casts ? 1u : 0u, kills.size());
    }
  };
  run(std::begin(phases), std::end(phases));

  // Re-enabling starts over with the hidden delay.
  beam->SetActive(false);
  beam->SetActive(true);
  EXPECT_TRUE(timed->isDelay);
  run(std::begin(phases), std::begin(phases) + 4);
}

TEST_F(BeamTest, TimedBeamWithoutDelayShowsFirstAndKillsSecond) {
  GameObject* beam = Beam("templates/laser_delay.json", {-3, 0.45f});
  const auto* line = beam->Find("Beam")->GetComponent<LineRenderer>();
  Frames(1);
  EXPECT_TRUE(line->Enabled());
  EXPECT_FALSE(Figure(0).isDead);
  Frames(1);
  EXPECT_TRUE(Figure(0).isDead);
}

TEST_F(BeamTest, AFigureCrossingDuringTheOffPhaseSurvives) {
  GameObject* beam = Beam("templates/laser_delay.json", {-3, 0.45f});
  Human& h = Figure(0);
  h.GetTransform().SetPosition({0, 5, 0});  // out of the beam's way at first
  Frames(1);
  // Default cycle: on for 2 s, then off; cross during the off phase.
  Frames(2 * 60 + 10);
  EXPECT_FALSE(beam->Find("Beam")->GetComponent<LineRenderer>()->Enabled());
  h.canUpdate = true;
  h.Swap({{0, 6}, {0, -3}});
  for (int i = 0; i < 90 && h.isMoving; ++i) Frames(1);
  EXPECT_FALSE(h.isDead);
  EXPECT_TRUE(h.wasReach || h.isWaitingForOther);
}

}  // namespace
}  // namespace tellomi::test
