// One stick figure: sliding, arrival, death and being picked up along the way.
#include <cmath>
#include <vector>

#include "figures_fixture.h"
#include "objects/explosives.h"
#include "platform/graphics/skeleton_animation.h"
#include "platform/scene/registry.h"

namespace tellomi::test {
namespace {

constexpr float kTol = 1e-4f;

// Compares world position, each axis on its own, and ignores z.
void ExpectAt(Vec2 expected, const Human& h) {
  const Vec2 p = h.GetTransform().Position2D();
  EXPECT_NEAR(expected.x, p.x, kTol);
  EXPECT_NEAR(expected.y, p.y, kTol);
}

class HumanTest : public StageTest {};

TEST_F(HumanTest, SlideCarriesTheRestOfAStepPastEachPoint) {
  SetUpLevel(1);
  Human& h = Figure(0);
  crowd->speed = 6.5f;  // 0.65 a frame at 0.1 s
  // Targets hang 0.4 below: (0, 0), (1, 0), (1, -5).
  h.Swap({{0, 0.4f}, {1, 0.4f}, {1, -4.6f}});
  // Swap puts the figure on the first rope point itself, not on the target 0.4 below it, so each
  // slide begins with a 0.4 drop.
  ExpectAt({0, 0.4f}, h);
  EXPECT_EQ("rope", h.ani->CurrentAnimation());

  struct Step {
    Vec2 at;
    // Index of the point the figure is sliding towards after the step, compared with currentPos.
    int heading;
  };
  const Step steps[] = {
      {{0.25f, 0}, 1},   // 0.4 down to the first point, 0.25 on towards the second
      {{0.9f, 0}, 1},    //
      {{1, -0.55f}, 2},  // 0.1 to the bend, 0.55 down the last piece
      {{1, -1.2f}, 2},
  };
  for (const Step& s : steps) {
    Frames(1, 0.1);
    ExpectAt(s.at, h);
    EXPECT_EQ(s.heading, h.currentPos);
  }
  // 6.4 units in all: arrival in the tenth frame.
  Frames(5, 0.1);
  // Nine frames cover 9 * 0.65 = 5.85 of the 6.4 units, so the slide is still on. The tenth would
  // make 6.5, and the surplus is cut off at the last point.
  EXPECT_TRUE(h.isMoving);
  EXPECT_FALSE(h.wasReach);
  Frames(1, 0.1);
  EXPECT_FALSE(h.isMoving);
  EXPECT_TRUE(h.wasReach);
  ExpectAt({1, -5}, h);
  EXPECT_EQ(1, map->adds);
}

TEST_F(HumanTest, AShortPieceIsPassedWithoutPausing) {
  SetUpLevel(1);
  Human& h = Figure(0);
  crowd->speed = 6;  // 0.1 a frame at 1/60 s
  h.Swap({{0, 0.4f}, {0, 0.45f}, {0.02f, 0.45f}, {0.03f, 0.45f}, {3, 0.45f}});
  float travelled = 0;
  Vec2 last = h.GetTransform().Position2D();
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    const Vec2 now = h.GetTransform().Position2D();
    const float step = Vec2::Distance(last, now);
    travelled += step;
    last = now;
  }
  // Straight-line distance per frame never exceeds the step, and the path through the bunched
  // points costs no frames: the figure is where 1.0 units of rope take it.
  const Vec2 expected{1.0f - (0.4f + 0.05f + 0.02f + 0.01f) + 0.03f, 0.05f};
  // Ten frames cover 1.0 unit. The drop and the three short pieces use 0.48 of it, leaving 0.52
  // along the last piece from x = 0.03, so the figure is at x = 0.55.
  ExpectAt(expected, h);
  // An upper bound, not an equality: a frame that turns a corner moves less in a straight line
  // than along the rope. The fifth frame goes 0.05 up and 0.05 across, a straight distance of
  // about 0.07.
  EXPECT_LE(travelled, 1.0f + kTol);
}

TEST_F(HumanTest, ArrivalTimeFollowsTheCrowdSpeed) {
  struct Case {
    float speed;
    double seconds;  // for 10 units of rope
  };
  for (const Case& c : {Case{6.5f, 10 / 6.5}, Case{15, 10 / 15.0}}) {
    SCOPED_TRACE(c.speed);
    SetUpLevel(1);
    Human& h = Figure(0);
    crowd->speed = c.speed;
    // Start on the first target so only the 10 units count.
    h.Swap({{0, 0.4f}, {10, 0.4f}});
    h.GetTransform().SetPosition({0, 0, 0});
    const double start = S().GetClock().Time();
    while (!h.wasReach && S().GetClock().Time() - start < 3) Frames(1);
    // Arrival is noticed at the end of a frame, so it may read up to one frame late. At 6.5 the 10
    // units take 92.3 frames and show up in the 93rd.
    EXPECT_NEAR(c.seconds, S().GetClock().Time() - start, 1.01 * kFrame);
    // Half a second lets what follows an arrival play out before the next case sets up the stage
    // again.
    Frames(30);
  }
}

TEST_F(HumanTest, TheRigsHandsHoldTheRope) {
  SetUpLevel(1);
  Human& h = Figure(0);
  h.Swap({{-2, 1}, {2, 1}});
  for (int i = 0; i < 20; ++i) {
    Frames(1);
    const Vec2 body = h.GetTransform().Position2D();
    const Vec2 grip = h.ani->BoneWorldPosition("grip");
    // Past the blend from the house animation into hanging.
    if (i >= 8) {
      // The rope lies at y = 1 and the body hangs 0.4 below it, while the grip bone stays at rope
      // height.
      ASSERT_NEAR(0.6f, body.y, kTol);
      EXPECT_NEAR(1.0f, grip.y, 0.05f) << "frame " << i;
      EXPECT_NEAR(body.x, grip.x, 0.1f) << "frame " << i;
    }
  }
  // Twenty frames at 6.5 units a second cover 2.17 units. The first 0.4 is the drop, so x ends
  // near -0.23.
  ExpectAt({-2 + 20 * 6.5f / 60 - 0.4f, 0.6f}, h);
}

TEST_F(HumanTest, ArrivalReportsToTheRightMapAndSettlesBesideTheVehicle) {
  struct Case {
    const char* name;
    bool challenge;
    bool endRight;
    bool canGo;
    bool toTheRight;
  };
  const Case cases[] = {
      {"normal, facing right", false, true, true, true},
      {"normal, mirrored", false, false, true, false},
      {"normal, not to the vehicle", false, true, false, false},
      {"challenge", true, true, true, true},
  };
  auto* loader = S().CreateObject("Levels")->AddComponent<LevelGenerator>();
  auto* challengeMap = S().CreateObject("ChallengeMap")->AddComponent<CountingMap>();
  // In a challenge level arrivals must be counted on this selected map instead of the stage's own,
  // so the two counters tell which one was used.
  loader->selectedLevelMap = challengeMap;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both maps outlive the cases, so their counters are cleared by hand.
    map->adds = challengeMap->adds = 0;
    SetUpLevel(1, true, c.endRight, c.challenge);
    Human& h = Figure(0);
    h.canGoToAmbulance = c.canGo;
    // Only 0.5 units of rope: 0.4 down to the first target and 0.1 to the second, about five
    // frames at 6.5 units a second.
    h.Swap({{0, 0.4f}, {0, 0.3f}});
    for (int i = 0; i < 30 && !h.wasReach; ++i) Frames(1);
    ASSERT_TRUE(h.wasReach);
    EXPECT_TRUE(h.isWaitingForOther);
    EXPECT_EQ(c.challenge ? 0 : 1, map->adds);
    EXPECT_EQ(c.challenge ? 1 : 0, challengeMap->adds);
    EXPECT_EQ(c.challenge ? "rope" : "jump", h.ani->CurrentAnimation());
    EXPECT_FALSE(crowd->canPlayTingSFX);
    // Taken in the frame of arrival, before the figure settles; the ground level and the wander
    // points below are measured from it.
    const Vec3 arrived = h.GetTransform().LocalPosition();

    h.ReachEndPos();  // a second arrival is ignored
    EXPECT_EQ(1, map->adds + challengeMap->adds);

    Frames(10);  // past 0.15 s
    EXPECT_TRUE(crowd->canPlayTingSFX);
    // wasReach is dropped once the figure settles, while isWaitingForOther stays set. Code that
    // asks whether a figure is saved must therefore look at the latter.
    EXPECT_FALSE(h.wasReach);
    EXPECT_TRUE(h.isWaiting);
    EXPECT_TRUE(h.isWaitingForOther) << "it stays saved";
    EXPECT_FALSE(h.isMoving);
    EXPECT_EQ("scare", h.ani->CurrentAnimation());
    EXPECT_NEAR(arrived.y - Human::kSettleDrop, h.groundLevelPos.y, kTol);
    // Both wander points lie at the settled height and on the side the figure should face; a point
    // level with the arrival position is allowed.
    ASSERT_EQ(2u, h.points.size());
    for (const Vec3& p : h.points) {
      EXPECT_NEAR(arrived.y - Human::kSettleDrop, p.y, kTol);
      if (c.toTheRight) {
        EXPECT_GE(p.x, arrived.x);
      } else {
        EXPECT_LE(p.x, arrived.x);
      }
    }
    // Settled figures cannot die.
    h.KillHuman();
    EXPECT_FALSE(h.isDead);
    EXPECT_EQ(0, map->removes);
  }
}

TEST_F(HumanTest, KillHumanIgnoresFiguresThatMayNotDie) {
  SetUpLevel(3);
  Human& way = Standing("Way", {4, 4});
  Human& saved = Figure(2);
  saved.Swap({{-5, 5}, {-5, 4.9f}});
  for (int i = 0; i < 30 && !saved.wasReach; ++i) Frames(1);
  ASSERT_TRUE(saved.isWaitingForOther);
  // A rope of 9 units keeps this figure sliding when its turn to be killed comes.
  Figure(1).Swap({{0, 0}, {0, -9}});
  Frames(1);

  struct Case {
    const char* name;
    Human* h;
    bool dies;
  };
  const Case cases[] = {
      {"waiting in the house", &Figure(0), true},
      {"sliding", &Figure(1), true},
      {"arrived", &saved, false},
      {"along the way, unpicked", &way, false},
  };
  // Running total over the cases: a second call on the same figure, or a call on one that may not
  // die, must leave it unchanged.
  int removes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kills.clear();
    c.h->KillHuman();
    c.h->KillHuman();  // a hazard calls every frame
    EXPECT_EQ(2u, kills.size()) << "the debug line is written every time";
    EXPECT_EQ(c.dies, c.h->isDead);
    if (c.dies) {
      ++removes;
      EXPECT_FALSE(c.h->isMoving);
      EXPECT_EQ(RigidbodyType2D::Dynamic, c.h->rigi->bodyType);
      EXPECT_EQ(1.0f, c.h->rigi->gravityScale);
    }
    EXPECT_EQ(removes, map->removes);
  }
  // The dead tumble away under gravity.
  const float y = Figure(0).GetTransform().Position().y;
  Frames(30);
  EXPECT_NE(y, Figure(0).GetTransform().Position().y);
}

TEST_F(HumanTest, ReviveResumesFromWhereItDiedTowardsTheSamePoint) {
  SetUpLevel(1);
  Human& h = Figure(0);
  h.Swap({{0, 0.4f}, {0, -5}});
  Frames(6);
  // Noted before the kill, because the body falls for 20 frames and Revive has to bring it back
  // here. Six frames cover 0.65 units: 0.4 to the first target, then 0.25 on, so currentPos is
  // already 1.
  const Vec3 died = h.GetTransform().Position();
  const int heading = h.currentPos;
  h.KillHuman();
  Frames(20);
  h.Revive();
  EXPECT_TRUE(h.isMoving);
  EXPECT_FALSE(h.isDead);
  EXPECT_EQ(heading, h.currentPos);
  EXPECT_NEAR(died.x, h.GetTransform().Position().x, kTol);
  EXPECT_NEAR(died.y, h.GetTransform().Position().y, kTol);
  EXPECT_EQ(0.0f, h.rigi->gravityScale);
  for (int i = 0; i < 120 && !h.wasReach; ++i) Frames(1);
  EXPECT_TRUE(h.wasReach);
  EXPECT_EQ(1, map->adds);
}

// A bomb already set off, so only the saw rule is under test, not its blast.
void AddBomb(GameObject* o) { o->AddComponent<Bomb>()->wasExplore = true; }

TEST_F(HumanTest, ASawKillsOnContactUnlessItIsABomb) {
  for (bool bomb : {false, true}) {
    SCOPED_TRACE(bomb ? "bomb" : "saw");
    map->adds = map->removes = 0;
    SetUpLevel(1);
    GameObject* saw = LoadScene(S(), "templates/saw.json", &map->Object()).at(0);
    // The body slides along y = 0 and meets the saw halfway. The whole run is 6.4 units, about 60
    // frames, so the 90 allowed below are enough to arrive if nothing kills it.
    saw->GetTransform().SetPosition({0, 0.45f, 0});
    if (bomb) AddBomb(saw);
    Human& h = Figure(0);
    h.Swap({{-3, 0.4f}, {3, 0.4f}});
    for (int i = 0; i < 90 && h.isMoving; ++i) Frames(1);
    EXPECT_EQ(!bomb, h.isDead);
    EXPECT_EQ(bomb ? 1 : 0, map->adds);
    EXPECT_EQ(bomb ? 0 : 1, map->removes);
    // Removed, with a frame to let it go, so that the next case meets only the saw it loads
    // itself.
    S().Destroy(saw);
    Frames(1);
  }
}

TEST_F(HumanTest, FiguresAlongTheWayJoinTheCarrierOneAfterAnother) {
  SetUpLevel(1);
  Human* way[] = {&Standing("Way0", {-1, 0}), &Standing("Way1", {0.5f, 0}),
                  &Standing("Way2", {2, 0})};
  Frames(1);
  for (Human* w : way) {
    EXPECT_FALSE(w->canUpdate) << "it stands still until picked up";
    EXPECT_FALSE(w->isStartHuman);
  }
  Human& carrier = Figure(0);
  carrier.Swap({{-3.5f, 0.4f}, {5, 0.4f}});
  // -1 means not seen yet. isMoving turns true at the pick-up, canUpdate only when the wait is
  // over, so the two times bracket each figure's delay.
  double joined[3] = {-1, -1, -1};
  double started[3] = {-1, -1, -1};
  for (int frame = 0; frame < 120; ++frame) {
    Frames(1);
    const double now = S().GetClock().Time();
    for (int i = 0; i < 3; ++i) {
      if (joined[i] < 0 && way[i]->isMoving) joined[i] = now;
      if (started[i] < 0 && joined[i] >= 0 && way[i]->canUpdate) started[i] = now;
    }
  }
  // Each further figure waits 0.08 longer than the one before: 0.16, 0.24, 0.32. Both ends are
  // sampled once a frame, hence the tolerance of one and a half frames.
  const double delay[] = {0.16, 0.24, 0.32};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GE(joined[i], 0);
    EXPECT_NEAR(delay[i], started[i] - joined[i], 1.5 * kFrame);
    EXPECT_TRUE(way[i]->isStartHuman);
    EXPECT_TRUE(way[i]->isWaitingForOther) << "it arrived";
  }
  EXPECT_LT(joined[0], joined[1]);
  EXPECT_LT(joined[1], joined[2]);
  EXPECT_EQ((std::vector<Human*>{way[0], way[1], way[2]}), crowd->wayHumen);
  // Three figures picked up plus the carrier.
  EXPECT_EQ(4, map->adds);
}

TEST_F(HumanTest, AFigureThatIsNotSlidingPicksUpNobody) {
  SetUpLevel(1);
  Human& way = Standing("Way", {0, 0});
  Human& idle = Figure(0);
  idle.canUpdate = false;  // stands where we put it
  // Close enough to touch, so the missing slide is the one thing that prevents a pick-up.
  idle.GetTransform().SetPosition({0.1f, 0, 0});
  Frames(10);
  EXPECT_FALSE(way.isMoving);
  EXPECT_FALSE(way.isStartHuman);
  EXPECT_TRUE(crowd->wayHumen.empty());
  // The same touch by a sliding figure does pick it up.
  idle.canUpdate = true;
  // Ten frames cover about 1.08 units: the 0.4 drop, then on to x = -0.32, which is near enough to
  // touch the figure at 0.
  idle.Swap({{-1, 0.4f}, {3, 0.4f}});
  Frames(10);
  EXPECT_TRUE(way.isStartHuman);
  EXPECT_EQ(1u, crowd->wayHumen.size());
  // The level's working copy goes at the end of the run, and its figures with it.
  S().Destroy(&way.Object());
  Frames(1);
  EXPECT_TRUE(crowd->wayHumen.empty());
  EXPECT_TRUE(crowd->IsHumenMoving()) << "the carrier still slides";
}

TEST_F(HumanTest, WaitingFiguresWanderBetweenTheirPointsAndHop) {
  SetUpLevel(1);
  Human& h = Figure(0);
  // Longer than the 20 seconds simulated below, so no hop disturbs the walk.
  h.jumpDelay = 1000;  // wander only
  const float a = h.points[0].x;
  const float b = h.points[1].x;
  bool nearA = false;
  bool nearB = false;
  for (int i = 0; i < 60 * 20; ++i) {
    Frames(1);
    const float x = h.GetTransform().LocalPosition().x;
    nearA = nearA || std::abs(x - a) <= Human::kReachedIdlePoint;
    nearB = nearB || std::abs(x - b) <= Human::kReachedIdlePoint;
  }
  EXPECT_TRUE(nearA && nearB) << "it walks to and fro";

  // No delay and a zeroed timer make the hop start at once.
  h.jumpDelay = 0;
  h.timer = 0;
  h.angle = 0;
  h.jumpPower = 20;
  float top = 0;
  for (int i = 0; i < 25; ++i) {
    Frames(1);
    top = std::max(top, h.GetTransform().LocalPosition().y);
  }
  // The peak is sampled once a frame, so it can fall slightly short of the full height.
  EXPECT_NEAR(Human::kHopHeight, top, 0.01f);
  // A finished hop starts a new wander.
  EXPECT_LT(h.timer, 0.1f);
  // The zero set above has been replaced by a fresh delay between 0.4 and 3.
  EXPECT_GE(h.jumpDelay, 0.4f);
  EXPECT_LE(h.jumpDelay, 3.0f);
}

}  // namespace
}  // namespace tellomi::test
