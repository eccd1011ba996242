// The crowd: its copy of the rope, its departures and the counts the maps ask for.
#include <cmath>
#include <vector>

#include "figures_fixture.h"
#include "platform/graphics/skeleton_animation.h"

namespace tellomi::test {
namespace {

TEST(RopeCopy, PruningPassKeepsTheEndsAndTestsEachMiddlePointOnce) {
  struct Case {
    const char* name;
    std::vector<Vec2> in;
    std::vector<Vec2> out;
  };
  const Case cases[] = {
      {"short pair loses its middle", {{0, 0}, {0.05f, 0}, {0.1f, 0}}, {{0, 0}, {0.1f, 0}}},
      {"0.2 exactly stays", {{0, 0}, {0.1f, 0}, {0.1f, 0.1f}}, {{0, 0}, {0.1f, 0}, {0.1f, 0.1f}}},
      {"long pair stays", {{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 0}, {1, 1}}},
      {"both middles qualify, only the first goes",
       {{0, 0}, {0.05f, 0}, {0.1f, 0}, {0.15f, 0}},
       {{0, 0}, {0.1f, 0}, {0.15f, 0}}},
      {"two points", {{0, 0}, {0.01f, 0}}, {{0, 0}, {0.01f, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vec2> p = c.in;
    PruneRopePoints(p, HumanController::kPruneLength);
    // Exact comparison works because points are kept or erased, never recomputed.
    EXPECT_EQ(c.out, p);
  }
}

class CrowdTest : public StageTest {
 public:
  // A rope from the anchor down to the rescue point, about 8 units long.
  void ConnectDown() { Connect({rope->positions.at(0), {0, 0}, {2, -4}}); }
  // Letting go clears only the flag; the level object stays active.
  void Hold(bool held) {
    level->Object().SetActive(true);
    level->isClicked = held;
  }
  // A figure on the rope must also fall under one of the two counts, since the rule is checked in
  // every frame of a run.
  void ExpectSumRule() {
    EXPECT_EQ(crowd->totalMan, crowd->GetTotalManInHouse() + crowd->GetTotalManWasReach());
  }
};

TEST_F(CrowdTest, ConnectionTakesAPrunedCopyAndLeavesTheRopeAlone) {
  SetUpLevel(3);
  const Vec2 a = rope->positions.at(0);
  // The second point has 0.05 + 0.05 beside it and is dropped. The third stays, because its next
  // segment is long.
  Connect({a, a + Vec2{0.05f, 0}, a + Vec2{0.1f, 0}, {2, -4}});
  EXPECT_TRUE(crowd->wasConnected);
  EXPECT_EQ((std::vector<Vec2>{a, a + Vec2{0.1f, 0}, {2, -4}}), crowd->positions);
  EXPECT_EQ(4u, rope->positions.size());
}

TEST_F(CrowdTest, SetUpPlacesTheFiguresInPlayAndHidesTheRest) {
  SetUpLevel(5, /*startRight=*/false);
  EXPECT_EQ(5, crowd->totalMan);
  for (size_t i = 0; i < crowd->humen.size(); ++i) {
    SCOPED_TRACE(i);
    const Human& h = Figure(i);
    EXPECT_EQ(i < 5, h.active);
    EXPECT_EQ(i < 5, h.Object().ActiveInHierarchy());
    // The position and waiting checks hold only for figures in play.
    if (i >= 5) continue;
    EXPECT_TRUE(h.isWaiting);
    const float x = h.GetTransform().LocalPosition().x;
    // A house opening left keeps its figures on the right.
    EXPECT_GE(x, -0.9f);
    EXPECT_LE(x, 1.5f);
  }
  EXPECT_TRUE(crowd->DoHaveHuman());
  EXPECT_FALSE(crowd->DidRescueAll());
  EXPECT_EQ(5, crowd->GetTotalManInHouse());
}

TEST_F(CrowdTest, DeparturesEveryReloadTimeSkipTheDeadForFree) {
  SetUpLevel(4);
  Figure(1).KillHuman();
  bool firstMove = false;
  int firstMoves = 0;
  crowd->RegisterFirstMoveEvent([&] {
    firstMove = true;
    ++firstMoves;
  });
  ConnectDown();
  Hold(true);
  // -1 means not yet gone. The loop stores the first time a figure is seen moving or already
  // arrived. Its 90 frames, 1.5 s, outlast the last departure at about 1.0 s.
  std::vector<double> left(4, -1);
  const double start = S().GetClock().Time();
  for (int frame = 0; frame < 90; ++frame) {
    Frames(1);
    for (size_t i = 0; i < 4; ++i)
      if (left[i] < 0 && (Figure(i).isMoving || Figure(i).wasReach))
        left[i] = S().GetClock().Time() - start;
  }
  EXPECT_TRUE(firstMove);
  EXPECT_EQ(1, firstMoves);
  EXPECT_LE(left[0], kFrame + 1e-6);
  EXPECT_LT(left[1], 0) << "a dead figure never leaves";
  // Figure 2 goes one interval after figure 0, not two: the dead figure 1 uses up no turn.
  EXPECT_NEAR(left[0] + 0.5, left[2], kFrame + 1e-6);
  // Two intervals can each run over by a frame, hence the doubled tolerance.
  EXPECT_NEAR(left[0] + 1.0, left[3], 2 * kFrame + 1e-6);
  EXPECT_EQ(3, Vibration::Count());
  EXPECT_FALSE(crowd->DoHaveHuman());
}

TEST_F(CrowdTest, ReleasingTheControlStopsDeparturesAndHoldingAgainGoesAtOnce) {
  SetUpLevel(3);
  ConnectDown();
  Hold(true);
  Frames(1);
  ASSERT_TRUE(Figure(0).isMoving);
  Hold(false);
  // A full second is two departure intervals, so figure 1 would have left if releasing did not
  // stop it.
  Frames(60);
  EXPECT_FALSE(Figure(1).isMoving);
  EXPECT_EQ(1, crowd->currentHuman);
  Hold(true);
  // One frame is enough: the interval ran out during the release, and holding again starts no new
  // wait.
  Frames(1);
  EXPECT_TRUE(Figure(1).isMoving);
}

TEST_F(CrowdTest, NothingLeavesBeforeTheRopeConnectsOrAfterItDisconnects) {
  SetUpLevel(2);
  Hold(true);
  Frames(10);
  EXPECT_FALSE(Figure(0).isMoving);
  ConnectDown();
  Frames(1);
  EXPECT_TRUE(Figure(0).isMoving);
  stage->OnRopeDisconnected();
  Frames(60);
  EXPECT_FALSE(Figure(1).isMoving);
  // The figure may have arrived within that second, so any of the three states shows it was not
  // stopped.
  EXPECT_TRUE(Figure(0).isMoving || Figure(0).wasReach || Figure(0).isWaitingForOther)
      << "a figure already on the rope goes on";
}

TEST_F(CrowdTest, CountsAddUpThroughAWholeRun) {
  SetUpLevel(5);
  Figure(3).KillHuman();
  ConnectDown();
  Hold(true);
  bool sawMoving = false;
  // Six seconds leave time for all four live figures to depart and arrive.
  for (int frame = 0; frame < 60 * 6; ++frame) {
    Frames(1);
    ExpectSumRule();
    if (crowd->IsHumenMoving()) {
      sawMoving = true;
      EXPECT_GE(crowd->GetTotalMovingMan(), 1);
    }
  }
  EXPECT_TRUE(sawMoving);
  EXPECT_FALSE(crowd->IsHumenMoving());
  EXPECT_EQ(0, crowd->GetTotalMovingMan());
  EXPECT_EQ(5, crowd->GetTotalManWasReach()) << "dead figures count as done";
  EXPECT_EQ(0, crowd->GetTotalManInHouse());
  // The four live figures are added to the map and the dead one is removed, which together make
  // the five that count as done.
  EXPECT_EQ(4, map->adds);
  EXPECT_EQ(1, map->removes);
  EXPECT_TRUE(crowd->DidRescueAll());
  EXPECT_EQ(5, stage->HouseFiguresDone());
}

TEST_F(CrowdTest, PickedUpFigureCountsAsMovingAndDiesWithTheMovingOnes) {
  SetUpLevel(2);
  Human& way = Standing("Way", {5, 5});
  Frames(1);
  // With nobody on the rope the call returns an empty list and leaves the map's count alone.
  EXPECT_TRUE(crowd->KillAllMovingHuman().empty());
  EXPECT_EQ(0, map->removes);

  ConnectDown();
  crowd->wayHumen.push_back(&way);
  way.OnStart();
  way.Show();
  // Swap hands over the crowd's copy of the rope, which is filled by the connection, so
  // ConnectDown has to come first.
  way.Swap(crowd->positions);
  EXPECT_TRUE(crowd->IsHumenMoving()) << "no house figure slides, the picked-up one does";
  EXPECT_EQ(1, crowd->GetTotalMovingMan());

  Hold(true);
  Frames(1);
  ASSERT_TRUE(Figure(0).isMoving);
  const std::vector<Human*> killed = crowd->KillAllMovingHuman();
  // House figures come before picked-up ones in the result. Figure 1 still waits in the house and
  // is spared.
  EXPECT_EQ((std::vector<Human*>{&Figure(0), &way}), killed);
  EXPECT_TRUE(Figure(0).isDead);
  EXPECT_TRUE(way.isDead);
  EXPECT_FALSE(Figure(1).isDead);
  EXPECT_EQ(2, map->removes);
  ExpectSumRule();
}

TEST_F(CrowdTest, MergeAndGetReadyTurnTheSettledFiguresIntoTheNextWaitingCrowd) {
  SetUpLevel(2);
  Human& way = Standing("Way", {5, 5});
  Frames(1);
  way.OnStart();
  way.Show();
  crowd->wayHumen.push_back(&way);
  // Puts the figures by hand into the settled state that a finished slide would otherwise have to
  // produce.
  for (Human* h : {&Figure(0), &Figure(1), &way}) {
    h->isWaitingForOther = true;
    h->isWaiting = false;
  }
  // Merge must run first: it appends the picked-up figure behind the two in play, so
  // GetAllHumanReady then counts three.
  crowd->Merge();
  EXPECT_TRUE(crowd->wayHumen.empty());
  EXPECT_EQ(&way, crowd->humen.at(2));
  crowd->GetAllHumanReady();
  EXPECT_EQ(3, crowd->totalMan);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Figure(i).isWaiting);
    EXPECT_FALSE(Figure(i).isWaitingForOther);
    EXPECT_FALSE(Figure(i).wasReach);
  }
  EXPECT_EQ(3, crowd->GetTotalManInHouse());
}

TEST_F(CrowdTest, SkinVariantsFollowTheFigureIndex) {
  SetUpLevel(8);
  crowd->ChangeSkin(3);
  // The variant is the index modulo 7 plus 1, so the eighth figure wraps round to "3_1".
  const char* expected[] = {"3_1", "3_2", "3_3", "3_4", "3_5", "3_6", "3_7", "3_1"};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(expected[i], Figure(i).ani->initialSkinName);
    EXPECT_EQ(3, Figure(i).skinID);
  }
  EXPECT_EQ(3, crowd->skinID);
}

TEST_F(CrowdTest, SlideSoundIsThrottled) {
  SetUpLevel(2);
  crowd->PlaySlideSFX();
  EXPECT_FALSE(crowd->canPlaySlideSFX);
  // Still blocked after 6 frames and free again after 13, about 0.22 s, so the pause ends
  // somewhere between the two.
  Frames(6);  // 0.1 s
  EXPECT_FALSE(crowd->canPlaySlideSFX);
  Frames(7);
  EXPECT_TRUE(crowd->canPlaySlideSFX);
}

}  // namespace
}  // namespace tellomi::test
