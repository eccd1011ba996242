/*
 * Checks how a level map counts rescues and deaths into stars, and how it makes, restores and
 * drops the working copy of its template. The star cases build a bare map, put the crowd's state
 * into stage_ and then report one event at a time, since the map reads that state while it handles
 * the event. The FlowTest cases drive the loaded app from the home screen instead, and step frames
 * after each action because destroyed objects go at the end of a frame.
 */
#include <functional>
#include <string>
#include <vector>

#include "flow_fixture.h"
#include "level/gameplay_controller.h"
#include "rope/rope_controller.h"

namespace tellomi {
namespace {

// One rescue (R) or death (D) and how the crowd stands after it.
struct Event {
  // The test loop treats whatever is not 'R' as a death.
  char kind;
  // A running total of house figures finished with, not a step. It stays put when a standing
  // figure is rescued or dies, as in the run 4, 4, 4 of the second table row.
  int houseDone;
  bool moving = false;
};

struct CountCase {
  const char* name;
  // House figures and standing ones are given apart because the map counts the standing ones
  // itself during SetUp.
  int house, standing, require, max;
  std::vector<Event> events;
  int finishAt;  // 1-based index of the event that reports; 0: none
  int stars;
};

// Keeps each report instead of the last one, so a level that ends twice shows up as a second
// entry. The skipped flag stays set once a report has raised it.
class Recorder : public IOnLevelFinished {
 public:
  void OnFinished(LevelMap*, int totalStar, bool isSkipped) override {
    reports.push_back(totalStar);
    skipped = skipped || isSkipped;
  }
  std::vector<int> reports;
  bool skipped = false;
};

class LevelCountTest : public FlowTest, public ::testing::WithParamInterface<CountCase> {
 public:
  // A bare map: template with moving parts, the two positions and `standing` figures.
  LevelMap* MakeMap(int house, int standing, int require, int max) {
    scene_ = std::make_unique<Scene>();
    GameObject* root = scene_->CreateObject("Map");
    auto* map = root->AddComponent<LevelMap>();
    // Only the house figures go in here. SetUp adds those found under Static/Humen, so adding them
    // here too would count them twice.
    map->totalManInHouse = house;
    map->totalManRequire = require;
    map->totalManMax = max;
    GameObject* tmpl = scene_->CreateObject("Template", root);
    scene_->CreateObject("Dynamic", tmpl);
    GameObject* fixed = scene_->CreateObject("Static", tmpl);
    scene_->CreateObject("StartPosition", fixed);
    scene_->CreateObject("EndPosition", fixed);
    GameObject* humen = scene_->CreateObject("Humen", fixed);
    for (int i = 0; i < standing; ++i) scene_->CreateObject("Human", humen);
    return map;
  }
};

// A level is decided when everyone is accounted for or too few are left. Exactly the requirement
// gives one star, more gives two, the maximum three: with 4 required and 6 at most, 4 rescued is
// one star and 6 is three. Where requirement and maximum are both 5, order decides: a death after
// the fifth rescue gives one star, a rescue as the last event gives three. Standing figures left
// behind once the house is empty lose the level even with the requirement met, but not while
// someone moves.
const CountCase kCounts[] = {
    {"FourRescuedThenThreeDeadIsOneStarAtTheLastDeath",
     5,
     2,
     4,
     6,
     {{'R', 1}, {'R', 2}, {'R', 3}, {'R', 4}, {'D', 5}, {'D', 5}, {'D', 5}},
     7,
     1},
    {"SixRescuedThenTheLastHouseFigureDiesIsThreeStars",
     5,
     2,
     4,
     6,
     {{'R', 1}, {'R', 2}, {'R', 3}, {'R', 4}, {'R', 4}, {'R', 4}, {'D', 5}},
     7,
     3},
    {"TooFewLeftEndsAtOnceWithNoStar", 5, 0, 3, 5, {{'D', 1}, {'D', 2}, {'D', 3}}, 3, 0},
    {"RequirementEqualToMaxRescuedBeforeADeathIsOneStar",
     6,
     0,
     5,
     5,
     {{'R', 1}, {'R', 2}, {'R', 3}, {'R', 4}, {'R', 5}, {'D', 6}},
     6,
     1},
    {"RequirementEqualToMaxRescuedLastIsThreeStars",
     6,
     0,
     5,
     5,
     {{'D', 1}, {'R', 2}, {'R', 3}, {'R', 4}, {'R', 5}, {'R', 6}},
     6,
     3},
    {"StandingFiguresLeftBehindLoseTheLevel", 3, 2, 2, 5, {{'R', 1}, {'R', 2}, {'R', 3}}, 3, 0},
    {"StandingFiguresLeftBehindWaitWhileSomeoneMoves",
     3,
     2,
     2,
     5,
     {{'R', 1}, {'R', 2}, {'R', 3, true}},
     0,
     0},
    {"MoreThanRequiredBelowMaxIsTwoStars",
     4,
     0,
     2,
     4,
     {{'R', 1}, {'R', 2}, {'R', 3}, {'D', 4}},
     4,
     2},
    {"RescuesShortOfTheRequirementReportNothingUntilDecided",
     3,
     0,
     3,
     3,
     {{'R', 1}, {'R', 2}},
     0,
     0},
};

TEST_P(LevelCountTest, StarRule) {
  const CountCase& c = GetParam();
  LevelMap* map = MakeMap(c.house, c.standing, c.require, c.max);
  Recorder recorder;
  map->SetUp(LevelData::Make(1, GameMode::Normal), &recorder);
  // With 5 in the house and 2 standing, totalManInHouse grows to 7 while totalMan stays at the 5
  // house figures.
  ASSERT_EQ(map->totalManInHouse, c.house + c.standing);
  ASSERT_EQ(map->totalMan, c.house);
  int reportedAt = 0;
  for (size_t i = 0; i < c.events.size(); ++i) {
    // Set before the call below, because the map judges the level inside it.
    stage_.houseDone = c.events[i].houseDone;
    stage_.moving = c.events[i].moving;
    if (c.events[i].kind == 'R')
      map->AddPeople();
    else
      map->RemovePeople();
    // Only the first report's event is noted, 1-based to match finishAt; a later one is caught by
    // the size check after the loop.
    if (!reportedAt && !recorder.reports.empty()) reportedAt = static_cast<int>(i) + 1;
  }
  EXPECT_EQ(reportedAt, c.finishAt);
  if (c.finishAt) {
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0], c.stars);
  }
  EXPECT_FALSE(recorder.skipped);
}

// Standing figures left behind while someone still moved: the level loses once all is still,
// instead of never reporting.
TEST_F(LevelCountTest, FiguresLeftBehindLoseOnceEveryoneHasStopped) {
  LevelMap* map = MakeMap(3, 2, 2, 5);
  Recorder recorder;
  map->SetUp(LevelData::Make(1, GameMode::Normal), &recorder);
  for (int done = 1; done <= 3; ++done) {
    stage_.houseDone = done;
    // Only the last of the three rescues happens with someone still moving, so the house is empty
    // but the level cannot be judged yet.
    stage_.moving = done == 3;
    map->AddPeople();
  }
  map->Update();
  EXPECT_TRUE(recorder.reports.empty()) << "still moving: not decided yet";
  stage_.moving = false;
  map->Update();
  // The second update has nothing left to decide and must not report again.
  map->Update();
  ASSERT_EQ(recorder.reports.size(), 1u);
  EXPECT_EQ(recorder.reports[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelCountTest, ::testing::ValuesIn(kCounts),
                         [](const auto& p) { return std::string(p.param.name); });

// Gives Normal level `level`'s template a moving crate and one more standing figure, so the
// cases know what the working copy holds whatever the map's own content is. Returns the number
// of figures the map should count: the designer's house figures and every standing one.
int AddCrateAndFigure(FlowTest& t, int level) {
  // Levels count from 1 and children from 0, so level 3 is Child(2). Call this after Load and
  // before the level is played: the working copy is taken from the template at the start, and
  // later additions would miss it.
  GameObject* map = t.S().FindPath("/Levels/Normal")->Child(static_cast<size_t>(level - 1));
  GameObject* tmpl = map->Child(0);
  t.S().CreateObject("Crate", tmpl->Find("Dynamic"));
  GameObject* fixed = tmpl->Find("Static");
  GameObject* humen = fixed->Find("Humen");
  if (!humen) humen = t.S().CreateObject("Humen", fixed);
  t.S().CreateObject("Human", humen);
  // Read before the level starts, while totalManInHouse still holds the house figures alone;
  // afterwards the standing ones would be counted twice.
  return map->GetComponent<LevelMap>()->totalManInHouse + static_cast<int>(humen->ChildCount());
}

TEST_F(FlowTest, EachRunWorksOnAFreshCopyOfTheTemplate) {
  Load();
  const int figures = AddCrateAndFigure(*this, 3);
  PlayFromHome(3);
  GameObject* mapObject = &Map().Object();
  GameObject* first = Map().content;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "map0");
  EXPECT_TRUE(first->ActiveInHierarchy());
  EXPECT_FALSE(Map().tempMap->ActiveSelf()) << "the template stays hidden";
  EXPECT_EQ(Map().dynamicContent, first->Child(0));
  GameObject* crate = first->Find("Dynamic/Crate");
  ASSERT_NE(crate, nullptr);
  // Breaks the crate in the copy only; the template must keep its own for the retry to copy.
  S().Destroy(crate);
  Frames(1);
  EXPECT_EQ(Map().content->Find("Dynamic/Crate"), nullptr);

  App().Retry();
  Frames(1);
  GameObject* second = Map().content;
  EXPECT_EQ(second->Name(), "map1");
  EXPECT_NE(second->Find("Dynamic/Crate"), nullptr) << "broken in the last run, whole again";
  EXPECT_EQ(mapObject->Find("map0"), nullptr) << "the last copy is gone";
  EXPECT_NE(Map().tempMap->Find("Dynamic/Crate"), nullptr);
  // Two runs have now gone through the count. Had the second added the standing figures again, the
  // total would be above the one worked out before the first.
  EXPECT_EQ(Map().totalManInHouse, figures) << "standing figures are counted once, not per run";
}

TEST_F(FlowTest, StartingALevelFreezesGameTimeForAFifthOfARealSecond) {
  Load();
  PlayFromHome(1);
  EXPECT_EQ(S().GetClock().TimeScale(), 0);
  // 0.15 s is short of the 0.2 s freeze, and the further 0.1 s takes it to 0.25 s. The wait has to
  // run on real time, since game time stands still at scale 0.
  Run(0.15);
  EXPECT_EQ(S().GetClock().TimeScale(), 0);
  Run(0.1);
  EXPECT_EQ(S().GetClock().TimeScale(), 1);
}

TEST_F(FlowTest, HideLevelDropsTheCopyAndTheStage) {
  Load();
  PlayFromHome(1);
  ASSERT_TRUE(stage_.shown);
  Map().HideLevel();
  // The copy is only marked for destruction by HideLevel; the frame lets it go before the checks.
  Frames(1);
  EXPECT_EQ(Map().content, nullptr);
  EXPECT_EQ(Map().Object().Find("map0"), nullptr);
  EXPECT_FALSE(Map().Object().ActiveSelf());
  EXPECT_FALSE(stage_.shown);
}

TEST_F(FlowTest, TheScenesOwnStageComesWithEachLevelAndGoesWithIt) {
  Load(13, /*sceneStage=*/true);
  GameplayController* stage = GameplayController::Instance();
  ASSERT_NE(stage, nullptr);
  // The app must be using the scene's own controller; otherwise the checks below would watch an
  // object that the levels do not drive.
  ASSERT_EQ(&Stage(), static_cast<StageHooks*>(stage));
  Run(1.1);  // past the start's coin message
  EXPECT_FALSE(stage->Object().ActiveSelf()) << "not on the home screen before any level";
  PlayFromHome(1);
  EXPECT_TRUE(stage->Object().ActiveInHierarchy());
  Run(0.3);
  Finish(3);
  ASSERT_TRUE(Shown(App().winGamePanel));
  EXPECT_FALSE(stage->Object().ActiveSelf()) << "hidden behind the win panel";
  App().winGamePanel->OnNextLevelButton();
  Frames(1);
  ASSERT_EQ(Level().currentLevel, 2);
  EXPECT_TRUE(stage->Object().ActiveInHierarchy());
  Run(0.3);
  Back();
  EXPECT_EQ(App().current, screen::home);
  EXPECT_FALSE(stage->Object().ActiveSelf()) << "hidden when the level is left";
}

// The ways out of a level while its rope is bent round one of the map's pegs.
struct LeaveCase {
  const char* name;
  std::function<void(FlowTest&)> leave;
};

// Each way out takes a different path through the app, and each has to release the rope before the
// map's copy is destroyed.
const LeaveCase kLeaves[] = {
    {"WinPanel", [](FlowTest& t) { t.Finish(3); }},
    {"BackKey", [](FlowTest& t) { t.Back(); }},
    {"PauseHome",
     [](FlowTest& t) {
       t.App().OnClickPauseButton();
       t.App().pausePanel->MoveToHome();
     }},
};

class LeaveBentRopeTest : public FlowTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveBentRopeTest, TheRopeLetsGoOfTheMapsPegs) {
  Load(13, /*sceneStage=*/true);
  Run(1.1);
  PlayFromHome(3);
  Run(0.3);
  RopeController* rope = RopeController::Instance();
  ASSERT_NE(rope, nullptr);
  GameObject* peg = Map().content->Find("Static/Peg");
  ASSERT_NE(peg, nullptr);
  // The bend is planted by hand instead of dragged, so the case does not depend on where the peg
  // stands.
  rope->nodes.push_back(NodeInfo{.obstance = peg});
  GetParam().leave(*this);
  Frames(1);  // the map's copy, and its peg, are destroyed at the end of a frame
  ASSERT_EQ(Map().content, nullptr);
  // The state dump and every other field visitor would follow a bend to the destroyed peg.
  EXPECT_TRUE(rope->nodes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, LeaveBentRopeTest, ::testing::ValuesIn(kLeaves),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(FlowTest, SnapshotRestoresTheWorkingCopyWithoutDuplicates) {
  Load();
  AddCrateAndFigure(*this, 3);
  PlayFromHome(3);
  // The snapshot has to be taken while the crate is whole; ReverseStep then brings back that
  // state.
  Map().MakeClone();
  ASSERT_NE(Map().cloneMap, nullptr);
  ASSERT_NE(Map().cloneMap->Find("Dynamic/Crate"), nullptr);
  S().Destroy(Map().content->Find("Dynamic/Crate"));
  Frames(1);
  ASSERT_TRUE(Map().ReverseStep());
  Frames(1);
  // The trailing space belongs to the name, here and in the dynamic part's name below.
  EXPECT_EQ(Map().content->Name(), "REVERSE MAP ");
  ASSERT_EQ(Map().dynamicContent, Map().content->Child(0));
  EXPECT_EQ(Map().dynamicContent->Name(), "REVERSE DYNAMIC ");
  EXPECT_NE(Map().dynamicContent->Find("Crate"), nullptr);
  // The template also sits under the map, so it is left out of the count, as are objects already
  // destroyed.
  int copies = 0;
  for (GameObject* child : Map().Object().Children())
    if (child != Map().tempMap && !child->IsDestroyed()) ++copies;
  EXPECT_EQ(copies, 1) << "one working copy under the map";
  // The first step back used up the only snapshot.
  EXPECT_FALSE(Map().ReverseStep()) << "no snapshot left";
}

TEST_F(FlowTest, DevelopmentKeyWinsTheLevel) {
  Load();
  PlayFromHome(1);
  Run(0.3);
  // The key is only queued here; the frame that follows delivers it to the game.
  InputSystem::Of(S())->QueueKey(Key::C);
  Frames(1);
  EXPECT_TRUE(Level().isWon);
  EXPECT_EQ(Level().star, 3);
}

}  // namespace
}  // namespace tellomi
