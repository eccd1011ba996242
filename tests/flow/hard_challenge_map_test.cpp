/*
 * Plays hard challenge maps round by round with no real figures: the tests call AddPeople and
 * RemovePeople on a hand-built map and set the counters and flags of stage_ themselves. Those
 * calls are where a round is judged, so the stage must be set before them. A met round moves
 * currentRound on at once, but the stage follows half a second later, which is why the cases run
 * 0.6 s before they look at it. The end of the level comes back through Reports.
 */
#include <memory>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "level/hard_challenge_map.h"

namespace tellomi {
namespace {

class Reports : public IOnLevelFinished {
 public:
  void OnFinished(LevelMap*, int totalStar, bool) override { stars.push_back(totalStar); }
  std::vector<int> stars;
};

class HardMapTest : public FlowTest {
 public:
  // One mid-point per round but the last, laid out as the shipped maps are: zone, waiting
  // sign, board, post, four houses with their fires, the done sign.
  HardChallengeLevelMap* Start(int house, std::vector<int> targets) {
    scene_ = std::make_unique<Scene>();
    GameObject* root = scene_->CreateObject("Map");
    auto* map = root->AddComponent<HardChallengeLevelMap>();
    // Required and maximum are both the last round's target, so with targets {3, 2} two arrivals
    // at the plane are already worth three stars.
    map->totalManInHouse = house;
    map->totalManRequire = targets.back();
    map->totalManMax = targets.back();
    map->targetManCounts = targets;
    GameObject* tmpl = scene_->CreateObject("Template", root);
    scene_->CreateObject("Dynamic", tmpl);
    GameObject* fixed = scene_->CreateObject("Static", tmpl);
    scene_->CreateObject("StartPosition", fixed);
    scene_->CreateObject("EndPosition", fixed);
    GameObject* mids = scene_->CreateObject("MidPoints", tmpl);
    GameObject* starts = scene_->CreateObject("StartPoints", tmpl);
    // The last round ends at the plane and gets no mid-point: targets {3, 2} build one, a single
    // target builds none.
    for (size_t r = 0; r + 1 < targets.size(); ++r) {
      GameObject* mid = scene_->CreateObject("Mid", mids);
      // The order fixes the child indexes used below and in the tests: Waiting is Child(1), Houses
      // is Child(4), Done is Child(5).
      for (const char* name : {"Zone", "Waiting", "Board", "Post", "Houses", "Done"})
        scene_->CreateObject(name, mid);
      // The inner call makes the house first, so the fire is its Child(0). It starts hidden; a
      // fire seen active later was lit by the map.
      for (int k = 0; k < 4; ++k)
        scene_->CreateObject("Fire", scene_->CreateObject("House", mid->Child(4)))
            ->SetActive(false);
      mid->Child(5)->SetActive(false);
      GameObject* start = scene_->CreateObject("Start", starts);
      // Start points step down by 9.6 for each round: y is 4.2, then -5.4, then -15.
      start->GetTransform().SetPosition({0, 4.2f - 9.6f * static_cast<float>(r), 0});
    }
    map->SetUp(LevelData::Make(1, GameMode::Challenge), &reports_);
    Run(0.3);
    return map;
  }
  Reports reports_;
};

TEST_F(HardMapTest, TwoRoundsEndAtTheMidPointThenAtThePlane) {
  HardChallengeLevelMap* map = Start(3, {3, 2});
  EXPECT_EQ(map->GetTotalRound(), 3);
  stage_.undone = 3;
  for (int i = 0; i < 3; ++i) map->AddPeople();
  EXPECT_EQ(map->currentRound, 1);
  EXPECT_TRUE(reports_.stars.empty());
  // The mid-point's house caught fire at the first arrival.
  GameObject* house = map->houseTransforms[0];
  ASSERT_NE(house, nullptr);
  EXPECT_TRUE(house->Child(0)->ActiveSelf());
  EXPECT_EQ(stage_.ropes, 0) << "the change waits half a second";
  Run(0.6);
  EXPECT_EQ(stage_.ropes, 1);
  EXPECT_EQ(stage_.merges, 1);
  EXPECT_EQ(stage_.readies, 1);
  // The three arrivals carry over as the next round's people, and the round's own count restarts
  // at 0. Only totalSavedManTilNow runs on, to 3 + 2 = 5 at the end.
  EXPECT_EQ(map->totalManInLand, 3);
  EXPECT_EQ(map->totalSavedMan, 0);
  EXPECT_TRUE(map->midPoints[0]->Child(5)->ActiveSelf());
  EXPECT_FALSE(map->midPoints[0]->Child(1)->ActiveSelf());

  map->AddPeople();
  map->AddPeople();
  ASSERT_EQ(reports_.stars, std::vector<int>{3});
  EXPECT_EQ(stage_.vehicle, (std::vector<std::string>{"plane_ani", "plane_takeoff_ani"}));
  EXPECT_EQ(map->totalSavedManTilNow, 5);
}

struct HoldCase {
  const char* name;
  bool sentAll;
  bool moving;
};

class RoundHoldTest : public HardMapTest, public ::testing::WithParamInterface<HoldCase> {};

// Either condition alone must hold the round, so each is tried by itself before both together.
const HoldCase kHolds[] = {{"AStartFigureStillWaits", false, false},
                           {"AFigureStillMoves", true, true},
                           {"Both", false, true}};

TEST_P(RoundHoldTest, TheRoundWaitsForEveryoneAndALaterReportEndsIt) {
  HardChallengeLevelMap* map = Start(5, {3, 2});
  stage_.undone = 5;
  stage_.sentAll = GetParam().sentAll;
  stage_.moving = GetParam().moving;
  // Four arrivals already pass the target of 3, so nothing but the stage's flags can be holding
  // the round.
  for (int i = 0; i < 4; ++i) map->AddPeople();
  Run(0.6);
  EXPECT_EQ(map->currentRound, 0);
  EXPECT_EQ(stage_.ropes, 0);
  // The last figure of the round dies: the test runs again, now with nobody left.
  stage_.sentAll = true;
  stage_.moving = false;
  map->RemovePeople();
  EXPECT_EQ(map->currentRound, 1);
  Run(0.6);
  EXPECT_EQ(stage_.ropes, 1);
  EXPECT_EQ(map->totalManInLand, 4) << "every arrival goes on, not just the target";
  EXPECT_TRUE(reports_.stars.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, RoundHoldTest, ::testing::ValuesIn(kHolds),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(HardMapTest, ARoundThatCanNoLongerBeMetLosesAtOnce) {
  HardChallengeLevelMap* map = Start(5, {4, 2});
  stage_.undone = 5;
  // Five figures less one leaves 4, which can still meet the target of 4; the second death leaves
  // 3 and decides the level.
  map->RemovePeople();
  EXPECT_TRUE(reports_.stars.empty());
  map->RemovePeople();
  ASSERT_EQ(reports_.stars, std::vector<int>{0});
  // Nothing reports twice.
  map->AddPeople();
  map->RemovePeople();
  EXPECT_EQ(reports_.stars.size(), 1u);
}

}  // namespace
}  // namespace tellomi
