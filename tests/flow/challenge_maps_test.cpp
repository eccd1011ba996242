/*
 * Checks the timed and length-limited level maps on their own, built by hand in an otherwise empty
 * scene instead of loaded from the game's main one. A case sets the head counts, starts the map
 * with a recorder as its listener, then steers the fake stage and runs frames until the clock or
 * the counts decide. The recorder keeps the stars of each report in order, so a second report
 * shows up as an extra entry.
 */
#include <memory>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "level/challenge_maps.h"
#include "presentation/vibration.h"

namespace tellomi {
namespace {

class Reports : public IOnLevelFinished {
 public:
  void OnFinished(LevelMap*, int totalStar, bool) override { stars.push_back(totalStar); }
  std::vector<int> stars;
};

class ChallengeMapTest : public FlowTest {
 public:
  // A bare map of type T: template with moving parts and the two positions.
  template <class T>
  T* MakeMap(int house, int require) {
    // Replaces any earlier scene, so a map pointer from a previous call is dead after this one.
    // The caller sets the mode's own limit before SetUp, since only the counts and the object tree
    // are filled in here.
    scene_ = std::make_unique<Scene>();
    GameObject* root = scene_->CreateObject("Map");
    auto* map = root->AddComponent<T>();
    map->totalManInHouse = house;
    map->totalManRequire = require;
    map->totalManMax = house;
    GameObject* tmpl = scene_->CreateObject("Template", root);
    scene_->CreateObject("Dynamic", tmpl);
    GameObject* fixed = scene_->CreateObject("Static", tmpl);
    scene_->CreateObject("StartPosition", fixed);
    scene_->CreateObject("EndPosition", fixed);
    return map;
  }
  // Set up and past the start freeze and the start countdown (no HUD: it ends at once).
  TimeLevelMap* StartTimed(int house, int require, int seconds) {
    TimeLevelMap* map = MakeMap<TimeLevelMap>(house, require);
    map->targetTime = seconds;
    map->SetUp(LevelData::Make(1, GameMode::Time), &reports_);
    EXPECT_FALSE(stage_.ropeActive);
    Run(0.3);
    return map;
  }
  // Outlives the map that reports to it: TearDown destroys the scene before the fixture's members
  // go.
  Reports reports_;
};

struct TimeOutCase {
  // Becomes the test's name suffix, so GoogleTest needs it unique and made of letters, digits or
  // underscores.
  const char* name;
  int house, require, savedBefore, sliding;
  int vibrations;
};

class TimeOutTest : public ChallengeMapTest, public ::testing::WithParamInterface<TimeOutCase> {};

const TimeOutCase kTimeOuts[] = {
    {"TwoOnTheRopeDieUncountedWithOneVibration", 5, 4, 1, 2, 1},
    {"NobodyOnTheRopeNothingVibrates", 4, 2, 0, 0, 0},
};

TEST_P(TimeOutTest, KillsExactlyTheSlidingAndCountsNone) {
  const TimeOutCase& c = GetParam();
  TimeLevelMap* map = StartTimed(c.house, c.require, 5);
  ASSERT_TRUE(stage_.ropeActive);
  ASSERT_FALSE(map->isChecking);
  stage_.undone = c.house;
  for (int i = 0; i < c.savedBefore; ++i) map->AddPeople();
  stage_.slidingFigures = c.sliding;
  stage_.moving = c.sliding > 0;
  Vibration::ResetCount();
  // Stops just short of zero; the next 0.2 s crosses it. Reading the map's own timer leaves out
  // whatever the start-up frames have already used.
  Run(map->timer - 0.1);
  EXPECT_TRUE(reports_.stars.empty()) << "the clock ran out early";
  Run(0.2);
  ASSERT_EQ(reports_.stars, std::vector<int>{0});
  EXPECT_EQ(static_cast<int>(map->killedHuman.size()), c.sliding);
  EXPECT_EQ(Vibration::Count(), c.vibrations);
  // The killed figures report their deaths while the clock stands still.
  for (int i = 0; i < c.sliding; ++i) map->RemovePeople();
  EXPECT_EQ(map->totalDeadMan, 0);
  EXPECT_EQ(map->totalSavedMan, c.savedBefore);
  EXPECT_TRUE(map->CanContinue());
  EXPECT_EQ(reports_.stars.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, TimeOutTest, ::testing::ValuesIn(kTimeOuts),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChallengeMapTest, OneContinueRevivesAndRestartsTheClockTheSecondTimeOutEndsIt) {
  TimeLevelMap* map = StartTimed(4, 4, 3);
  stage_.slidingFigures = 2;
  stage_.moving = true;
  Run(3.1);
  ASSERT_EQ(reports_.stars.size(), 1u);
  ASSERT_TRUE(map->CanContinue());

  map->Revive();
  EXPECT_EQ(stage_.revived, 2);
  EXPECT_TRUE(map->killedHuman.empty());
  EXPECT_FALSE(map->CanContinue());
  EXPECT_FLOAT_EQ(map->timer, 3);
  // After the revival the clock is back at 3 s: 2.9 s must pass quietly, and 0.2 s more brings the
  // second report.
  Run(2.9);
  EXPECT_EQ(reports_.stars.size(), 1u) << "the new countdown is a full one";
  Run(0.2);
  ASSERT_EQ(reports_.stars, (std::vector<int>{0, 0}));
  EXPECT_FALSE(map->CanContinue()) << "one continue per run";
}

TEST_F(ChallengeMapTest, TimedRunReportsOnceByTheCountsAndStopsItsClock) {
  TimeLevelMap* map = StartTimed(3, 2, 4);
  stage_.undone = 3;
  map->AddPeople();
  map->AddPeople();
  ASSERT_EQ(reports_.stars, std::vector<int>{3});
  // Figures still sliding out after a win are not killed by the clock.
  stage_.slidingFigures = 1;
  // Longer than the whole 4 s target, so a clock still running would have reported again and
  // emptied the sliding count.
  Run(5);
  EXPECT_EQ(reports_.stars.size(), 1u);
  EXPECT_EQ(stage_.slidingFigures, 1);

  // A loss by deaths: too few left for the requirement.
  reports_.stars.clear();
  // Builds a new scene and map, but the recorder is shared, hence the clear above.
  map = StartTimed(3, 2, 4);
  map->RemovePeople();
  EXPECT_TRUE(reports_.stars.empty());
  // With 3 in the house and 2 required, the first death leaves 2, still enough; this one leaves 1
  // and loses the level.
  map->RemovePeople();
  EXPECT_EQ(reports_.stars, std::vector<int>{0});
  EXPECT_FALSE(map->CanContinue()) << "the continue is for a time-out";
}

TEST_F(ChallengeMapTest, LimitMapCapsTheRopeAtItsMaxLength) {
  auto* map = MakeMap<LimitLevelMap>(3, 2);
  map->maxLength = 12.5f;
  map->SetUp(LevelData::Make(1, GameMode::Limit), &reports_);
  EXPECT_TRUE(stage_.ropeLimited);
  EXPECT_FLOAT_EQ(stage_.ropeCap, 12.5f);
}

}  // namespace
}  // namespace tellomi
