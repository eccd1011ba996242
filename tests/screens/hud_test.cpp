/*
 * Tests the display shown during a level and the moving hand of the tutorial. The colour and
 * spacing rules of GameUI are plain functions and need no scene. The other HUD tests load the real
 * template beside a GameController and a HumanController, then call GameUI or press its controls
 * and step through frames to watch bars, countdown, speed and skipping. The tutorial test builds
 * its own objects and follows them frame by frame.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "figures/human_controller.h"
#include "platform/scene/game_object.h"
#include "platform/ui/grid_layout.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "screens/game_ui.h"
#include "screens/tutorial.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

TEST(GameUIRules, MeterColourByFractionLeft) {
  // Each limit belongs to the band below it: 0.76 is still colour 0, but 0.75 is already 1. Values
  // under zero stay on the last colour instead of running past the list.
  const struct {
    float time;
    int colour;
  } cases[] = {{1.0f, 0},  {0.76f, 0}, {0.75f, 1}, {0.51f, 1}, {0.5f, 2},
               {0.26f, 2}, {0.25f, 3}, {0.0f, 3},  {-0.5f, 3}};
  for (const auto& c : cases) EXPECT_EQ(GameUI::TimeColorIndex(c.time), c.colour) << c.time;
}

TEST(GameUIRules, DotsSpreadOverTheSameWidth) {
  // A single dot has no gap, so the spacing is 0 rather than a division by zero gaps.
  EXPECT_FLOAT_EQ(GameUI::DotSpacing(1), 0);
  EXPECT_NEAR(GameUI::DotSpacing(3), 171.1f, 1e-3);
  // Dots of 34 plus the gaps between them always fill 444.2; for 3 rounds, 102 + 2 * 171.1 =
  // 444.2.
  for (int rounds = 2; rounds <= 6; ++rounds)
    EXPECT_NEAR(34.0f * rounds + GameUI::DotSpacing(rounds) * (rounds - 1), 444.2f, 1e-3);
}

// The HUD template on its own, with a level controller to skip and a crowd to speed up.
class HudTest : public ScreensTest {
 public:
  void SetUp() override {
    ScreensTest::SetUp();
    LoadJson(R"({"format": "tellomi-scene", "version": 1, "objects": [
      {"name": "Game", "components": [{"type": "GameController"}]},
      {"name": "Crowd", "components": [{"type": "HumanController"}]},
      {"name": "GameUI", "template": "templates/screens/game_ui.json"}]})");
    Frames(1);
    hud = GameUI::Instance();
    level = GameController::Instance();
  }
  std::string TextOf(const char* path) {
    return S().FindPath(path)->GetComponent<ui::Text>()->text;
  }
  GameUI* hud = nullptr;
  GameController* level = nullptr;
};

TEST_F(HudTest, TimerAndLengthShowTheirNumbersAndFill) {
  hud->SetTimer(7, 0.4f);
  EXPECT_EQ(TextOf("/GameUI/TimeMeter/TimerText"), "7");
  EXPECT_FLOAT_EQ(hud->timeImg->fillAmount, 0.4f);
  // 0.4 lies above 0.25 and not above 0.5, which gives colour 2.
  EXPECT_EQ(hud->timeImg->color, hud->timeColors[2]);
  hud->SetLength(2.6f, 0.26f);
  EXPECT_EQ(TextOf("/GameUI/TimeMeter/TimerText"), "10m");
}

TEST_F(HudTest, ARoundMovesTheBarInAThirdOfASecondEvenWhilePaused) {
  // Three rounds have two steps between them, so round 1 stands at 1/2 and round 2 at the full
  // bar.
  hud->currentTotalRound = 3;
  hud->progressBar->fillAmount = 0;
  S().GetClock().SetTimeScale(0);
  hud->UpdateRound(1);
  // The mark stays locked until the bar has reached it.
  EXPECT_EQ(hud->levelMarks[1]->sprite, hud->lockSprite);
  // Not quite half of the third of a second: an even movement would be near 0.23, so the limits
  // leave room on both sides.
  Run(0.15);
  EXPECT_GT(hud->progressBar->fillAmount, 0.1f);
  EXPECT_LT(hud->progressBar->fillAmount, 0.4f);
  Run(0.25);
  EXPECT_FLOAT_EQ(hud->progressBar->fillAmount, 0.5f);
  EXPECT_EQ(hud->levelMarks[1]->sprite, hud->unlockSprite);
  EXPECT_EQ(hud->levelMarks[2]->sprite, hud->lockSprite);
}

TEST_F(HudTest, AHiddenHudSetsTheRoundAtOnce) {
  hud->currentTotalRound = 3;
  hud->Deactive();
  hud->UpdateRound(2);
  // No frame runs in between; a hidden HUD can't animate, so the value has to be final when
  // UpdateRound returns.
  EXPECT_FLOAT_EQ(hud->progressBar->fillAmount, 1.0f);
  EXPECT_EQ(hud->levelMarks[2]->color, hud->red);
}

TEST_F(HudTest, TheStartCountdownRunsOncePerLevel) {
  struct Seen {
    std::vector<std::string> numbers;
    int answers = 0;
  } seen;
  hud->levelData = LevelData::Make(4, GameMode::Time);
  hud->StartCountDown([&](bool) { ++seen.answers; });
  for (int i = 0; i < 4 * 60; ++i) {
    Frames(1);
    if (Shown(hud->startTimerObj)) {
      const std::string& n = hud->startTimerText->text;
      // Keeps only changes, so a number shown over many frames appears once.
      if (seen.numbers.empty() || seen.numbers.back() != n) seen.numbers.push_back(n);
    }
  }
  EXPECT_EQ(seen.numbers, (std::vector<std::string>{"2", "1", "0"}));
  EXPECT_EQ(seen.answers, 1);
  EXPECT_TRUE(Shown(hud->timeObj));
  EXPECT_FLOAT_EQ(hud->timeObj->GetTransform().LocalScale().x, 1);

  // A newly made object for the same level and mode, so the replay has to be recognised by its
  // contents and not by its address.
  hud->levelData = LevelData::Make(4, GameMode::Time);  // the same level again
  hud->StartCountDown([&](bool) { ++seen.answers; });
  Frames(2);
  EXPECT_EQ(seen.answers, 2) << "a replay skips the countdown";
  EXPECT_FALSE(Shown(hud->startTimerObj));

  hud->levelData = LevelData::Make(5, GameMode::Time);
  hud->StartCountDown([&](bool) { ++seen.answers; });
  Frames(2);
  EXPECT_TRUE(Shown(hud->startTimerObj)) << "another level counts down again";
  // Still 2, because the answer for level 5 waits for its countdown to end.
  EXPECT_EQ(seen.answers, 2);
}

TEST_F(HudTest, FastForwardAndBack) {
  HumanController* crowd = HumanController::Instance();
  ASSERT_NE(crowd, nullptr);
  GameObject* control = S().FindPath("/GameUI/FastForward");
  // The speed lasts only as long as the pointer is held: 15 while pressed, 6.5 after the release.
  InputSystem::Of(S())->QueuePressOn(control, {0, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(crowd->speed, 15);
  InputSystem::Of(S())->QueuePointerUp({0, 0});
  Frames(1);
  EXPECT_FLOAT_EQ(crowd->speed, 6.5f);
}

TEST_F(HudTest, SkipIsIgnoredWhileAnAdvertisementIsPending) {
  int asked = 0;
  // The callback is never called, so the first request stays open and the second has to be turned
  // away by isWaiting.
  Services().showRewardedAd = [&](std::function<void(bool)>) { ++asked; };
  // Without MasterControl the request falls back to the flow's slot.
  hud->SkipLevelIngame();
  hud->SkipLevelIngame();
  EXPECT_TRUE(level->isWaiting);
  EXPECT_EQ(asked, 1);
}

TEST_F(HudTest, ADeclinedSkipLeavesTheLevelRunning) {
  GameObject* ads = S().CreateObject("Ads");
  auto* mc = ads->AddComponent<MasterControl>();
  mc->rewardedAnswer = MasterControl::RewardedAnswer::Skipped;
  level->currentLevel = 6;
  hud->SkipLevelIngame();
  EXPECT_TRUE(level->isWaiting);
  // The answer arrives in a later frame, not inside SkipLevelIngame. A declined video ends the
  // waiting, but no skip is counted and level 6 keeps its state.
  Frames(2);
  EXPECT_FALSE(level->isWaiting) << "skip usable again";
  EXPECT_EQ(ReadInt(KeyOf(PrefId::TotalSkip)), 0);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::LevelState, 6)), 0);
}

class TutorialTest : public ScreensTest {};

TEST_F(TutorialTest, TheHandSlidesBetweenItsBoundsAndTheRingTurns) {
  GameObject* o = S().CreateObject("Tut");
  auto* tut = o->AddComponent<TutController>();
  tut->circle = S().CreateObject("Circle", o);
  tut->finger = S().CreateObject("Finger", o);
  // The ring turns by angle each frame: 3 * 40 = 120 degrees at the end.
  tut->angle = 3;
  tut->offset = 2;
  // The hand moves 0.25 per frame and turns once it has passed 1 or -1, so it reaches 1.25 on
  // either side. A full swing there and back takes 20 frames, and 40 are enough to see both ends.
  tut->speed = 0.25f;
  float lowest = 0, highest = 0;
  for (int i = 0; i < 40; ++i) {
    Frames(1);
    const float x = tut->finger->GetTransform().LocalPosition().x;
    lowest = std::min(lowest, x);
    highest = std::max(highest, x);
  }
  EXPECT_NEAR(lowest, -1.25f, 1e-4) << "turns once past 1 - offset";
  EXPECT_NEAR(highest, 1.25f, 1e-4) << "and once past offset - 1";
  EXPECT_FLOAT_EQ(tut->circle->GetTransform().LocalRotationZ(), 120);
  // Hidden first, so the test shows that ResetTut brings the finger back as well as turning the
  // ring to 0.
  tut->finger->SetActive(false);
  tut->ResetTut();
  EXPECT_FLOAT_EQ(tut->circle->GetTransform().LocalRotationZ(), 0);
  EXPECT_TRUE(tut->finger->ActiveSelf());
}

}  // namespace
}  // namespace tellomi
