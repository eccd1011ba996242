/*
 * Opens the dialogs of the main scene the way a player reaches them and checks texts, buttons and
 * what follows. Most cases are rows of kDialogs, which DialogTest runs in a fixed order: load the
 * scene, open the dialog, compare its labels, tap its buttons, see whether it closed, then run the
 * row's own checks. The tests after the table cover what a row can't express, such as taps in the
 * middle of a closing animation. The fixture stores its preferences and the connection state
 * before a test calls Load.
 */
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "level/level_rules.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "screens/chapter_notices.h"
#include "screens/win_game_panel.h"
#include "screens_fixture.h"
#include "services/connectivity.h"

namespace tellomi {
namespace {

class DialogsTest : public MainSceneTest {
 public:
  void SetUp() override {
    MainSceneTest::SetUp();
    WriteInt(KeyOf(PrefId::FreeTrialSkin), 5);
    // Marks the star conversion as already done, so its coins and its message stay out of these
    // tests.
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
    Connectivity::SetConnected(true);
  }
  void TearDown() override {
    // The connection state is static and outlives the scene; without the reset, a case that goes
    // offline would pass that on to later tests.
    Connectivity::Reset();
    MainSceneTest::TearDown();
  }
  void Back() {
    // The key is only queued here; the frame after it delivers it.
    InputSystem::Of(S())->QueueKey(Key::Escape);
    Frames(1);
  }
  // Normal level `level` won with three stars, then the win panel's next button.
  void WinAndGoOn(int level) {
    Play(level);
    Finish(3);
    App().winGamePanel->OnNextLevelButton();
    Frames(2);
  }
  // Level 12 is the last of chapter 1. The state of chapter 2 is written after the win but before
  // the next button, since it decides which dialog follows: kChapterClosed leads to
  // NotiNextChapter, kChapterPremium to NotiBuyChapter.
  void EndChapterOneInto(int chapter2State) {
    Play(12);
    Finish(3);
    WriteInt(KeyOf(PrefId::Chapter, 2), chapter2State);
    App().winGamePanel->OnNextLevelButton();
    Frames(2);
  }
  GameObject* At(const std::string& path) { return S().FindPath("/Canvas/" + path); }
};

// Has to stay above kDialogs: the rows join it into their texts while the table is initialised,
// and initialisation within a file follows the order of definition.
const std::string kOrange = "<color=#F05F0C>";

// One row of the table. Empty labels or presses simply skip that stage, and the functions take the
// fixture as an argument because the rows exist before any test object does.
struct DialogCase {
  const char* name;
  std::function<void(DialogsTest&)> open;
  const char* dialog;                                       // under /Canvas
  std::vector<std::pair<const char*, std::string>> labels;  // under the dialog's Box
  // Tapped in this order; a button may appear more than once.
  std::vector<const char*> presses;                         // buttons under the dialog's Box
  std::function<void(DialogsTest&)> after;
  // Looked at only when the row has presses.
  bool staysOpen = false;  // after the presses
};

// GoogleTest finds this function by its argument type and prints the row's name in messages
// instead of the raw bytes of the struct.
void PrintTo(const DialogCase& c, std::ostream* os) {
  *os << c.name;
}

const DialogCase kDialogs[] = {
    {"QuitNoKeepsTheGame",
     [](DialogsTest& t) { t.Back(); },
     "QuitPanel",
     {{"Ribbon/Title", "QUIT"},
      {"Question", "DO YOU REALLY WANT\nTO QUIT THE GAME?"},
      {"YesButton/Label", "YES"},
      {"NoButton/Label", "NO"}},
     {"NoButton"},
     [](DialogsTest& t) { EXPECT_EQ(t.App().current, screen::home); }},
    {"NoConnectionMessage",
     [](DialogsTest& t) {
       // The connection has to be gone before the challenge is opened, as that call decides
       // whether to show the message.
       Connectivity::SetConnected(false);
       t.App().homeController->OpenChallenge();
       t.Frames(2);
     },
     "RestoreSuccess",
     {{"Ribbon/Title", "OOPS"},
      {"Message", "YOU NEED TO CONNECT TO THE INTERNET\nTO PLAY THESE MODES"},
      {"OkButton/Label", "OK"}},
     {"OkButton"},
     [](DialogsTest& t) { EXPECT_TRUE(t.App().canBack) << "the back key is free again"; }},
    {"ChallengeRefusal",
     [](DialogsTest& t) { t.App().homeController->PlayChallenge(GameMode::Limit); },
     "RestoreSuccess",
     {{"Ribbon/Title", "LIMIT CHALLENGE"},
      {"Message", "FINISH 75 LEVELS IN NORMAL MODE\nTO PLAY THIS MODE"},
      {"PlayButton/Label", "PLAY\n<size=30>(LEVEL 1)</size>"}},
     {"OkButton2"},
     [](DialogsTest& t) { EXPECT_EQ(t.App().current, screen::home); }},
    {"NoAdvertisementDialogShowsItsSceneText",
     [](DialogsTest& t) {
       // This switch belongs to the advertisements and is separate from Connectivity, which SetUp
       // left connected. The answer is ignored because only the dialog matters here.
       t.Ads().networkReachable = false;
       t.Ads().CheckedRewardedAd([](bool) {});
       t.Frames(2);
     },
     "NotiNoAdsAvail",
     {{"Ribbon/Title", "OOPS"}, {"Message", "NO VIDEO RIGHT NOW\nPLEASE TRY AGAIN LATER"}},
     {"OkButton"},
     [](DialogsTest& t) { EXPECT_TRUE(t.App().canBack); }},
    {"RateWithThreeStars",
     [](DialogsTest& t) { t.WinAndGoOn(10); },
     "RatePanel",
     {{"Ribbon/Title", "RATE US"},
      {"Question", "ENJOYING TELLOMI?\nTAP THE STARS TO RATE IT!"},
      {"OkButton/Label", "OK"}},
     {"OkButton", "Stars/Star3", "OkButton"},
     [](DialogsTest& t) {
       // The presses are OK, star 3, OK. The first OK must do nothing, or the dialog would be gone
       // before the star is tapped; the second stores 3 and brings up the thanks on top, which is
       // why the row expects the dialog to stay open.
       EXPECT_EQ(ReadInt(KeyOf(PrefId::Rate)), 3) << "OK waits for a star";
       ASSERT_TRUE(t.Shown(t.App().ratePanel->thankPanel));
       t.App().ratePanel->thankPanel->OnClickOkButton();
       t.Run(0.5);
       EXPECT_FALSE(t.Shown(t.App().ratePanel)) << "the thanks close the dialog";
       EXPECT_EQ(t.Level().currentLevel, 11);
     },
     true},
    {"RateClosedWithoutRating",
     [](DialogsTest& t) { t.WinAndGoOn(10); },
     "RatePanel",
     {},
     {"Stars/Star5", "CloseButton"},
     [](DialogsTest& t) {
       // A star was lit, but only OK stores a rating. Closing still moves on from level 10 to
       // level 11.
       EXPECT_EQ(ReadInt(KeyOf(PrefId::Rate)), 0);
       EXPECT_EQ(t.Level().currentLevel, 11);
       EXPECT_EQ(t.App().current, screen::game);
     }},
    {"NextChapterStarts",
     [](DialogsTest& t) { t.EndChapterOneInto(PrefInfo1::kChapterClosed); },
     "NotiNextChapter",
     {{"Ribbon/Title", "CONGRATULATIONS!"},
      {"CurrentChapter", "You've finished " + kOrange + "CHAPTER 1</color>"},
      {"NextChapter", "Welcome to " + kOrange + "CHAPTER 2</color>"},
      {"Stars/StarText", "3/36"},
      {"StartButton/Label", "START NOW"}},
     {"StartButton"},
     [](DialogsTest& t) {
       // Chapters have 12 levels, so chapter 2 begins with level 13; the 36 in the star label is
       // 12 levels of 3 stars.
       EXPECT_EQ(t.Level().currentLevel, 13);
       EXPECT_EQ(t.App().current, screen::game);
     }},
    {"NextChapterClosed",
     [](DialogsTest& t) { t.EndChapterOneInto(PrefInfo1::kChapterClosed); },
     "NotiNextChapter",
     {},
     {"CloseButton"},
     [](DialogsTest& t) { EXPECT_EQ(t.Level().currentLevel, 13); }},
    {"PremiumAfterTheChapterUnlockedByAVideo",
     [](DialogsTest& t) {
       t.EndChapterOneInto(PrefInfo1::kChapterPremium);
       // Set before the row taps WatchButton, so the tap is answered as a video watched to its
       // end.
       t.Ads().rewardedAnswer = MasterControl::RewardedAnswer::Granted;
     },
     "NotiBuyChapter",
     {{"Ribbon/Title", "PREMIUM"},
      {"WelcomeChapter", "You're completed " + kOrange + "CHAPTER 1</color>"},
      {"NextChapter", "Next chapter is PREMIUM!"},
      {"WatchButton/Label", "UNLOCK CHAPTER 2 NOW!"}},
     {"WatchButton"},
     [](DialogsTest& t) {
       // The granted video is what moves the stored state from premium to open.
       EXPECT_EQ(Prefs().GetChapterState(2), PrefInfo1::kChapterOpen);
       EXPECT_FALSE(t.At("NotiBuyChapter/Box/CountDown")->ActiveSelf())
           << "chapter 2 has no countdown";
     }},
    {"PremiumFromHomeCountsDown",
     [](DialogsTest& t) {
       // CurrentLevel holds the last level reached, so the next is 121. Ten chapters of 12 levels
       // end at 120, which makes 121 the first level of chapter 11.
       WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 120);
       t.App().homeController->OnClickPlayNowBtn();
       t.Frames(2);
     },
     "NotiBuyChapter",
     {{"WelcomeChapter", "Welcome to " + kOrange + "CHAPTER 11</color>"},
      {"NextChapter", "This chapter is PREMIUM!"},
      {"CountDown", kOrange + "00:01:00</color>"},
      {"CountDown/Caption", "OPENS FOR FREE IN"}},
     {},
     [](DialogsTest& t) {
       // The wall clock is moved by hand instead of waiting. From 00:01:00, 59 seconds leave
       // 00:00:01, and one more second reaches zero and opens the chapter.
       WallClock::Set(WallClock::Now() + std::chrono::seconds(59));
       t.Frames(1);
       EXPECT_EQ(t.At("NotiBuyChapter/Box/CountDown")->GetComponent<ui::Text>()->text,
                 kOrange + "00:00:01</color>");
       WallClock::Set(WallClock::Now() + std::chrono::seconds(1));
       t.Frames(1);
       EXPECT_EQ(Prefs().GetChapterState(11), PrefInfo1::kChapterOpen) << "opened by the clock";
       // Time for the closing animation; the dialog goes away without any tap.
       t.Run(0.4);
       EXPECT_FALSE(t.Shown(t.App().notiBuyChapter));
     }},
    {"PremiumWatchedOfflineAnswersWithTheNoAdvertisementDialog",
     [](DialogsTest& t) {
       t.EndChapterOneInto(PrefInfo1::kChapterPremium);
       // The network goes away only after the dialog is open, so it is the Watch tap that runs
       // into it. The chapter must stay premium and the dialog must stay open beneath the notice.
       t.Ads().networkReachable = false;
     },
     "NotiBuyChapter",
     {},
     {"WatchButton"},
     [](DialogsTest& t) {
       EXPECT_TRUE(t.Shown(t.App().notiNoAdsAvail));
       EXPECT_TRUE(t.Shown(t.App().notiBuyChapter));
       EXPECT_EQ(Prefs().GetChapterState(2), PrefInfo1::kChapterPremium);
     },
     true},
    {"HouseRewardPanelWhenNoVideoLoads",
     [](DialogsTest& t) {
       t.EndChapterOneInto(PrefInfo1::kChapterPremium);
       // Called directly because the row's dialog is the one that follows, AdsOffLine; the wait
       // gives it time to appear.
       t.App().notiBuyChapter->OnClickWatch();
       t.Run(0.7);
     },
     "AdsOffLine",
     {{"Ribbon/Title", "FREE CHAPTER"},
      {"Message", "NO VIDEO RIGHT NOW\nTHE CHAPTER OPENS FOR FREE\nAFTER THIS SHORT BREAK"},
      {"OkButton/Label", "OK"}},
     {"OkButton"},
     [](DialogsTest& t) { EXPECT_TRUE(t.Shown(t.App().notiBuyChapter)); },
     true},
    {"ComingSoonAfterTheLastChapterGoesHome",
     [](DialogsTest& t) {
       // With a single chapter in total, level 12 is the last one and winning it leaves nothing to
       // go on to.
       t.App().chapterTotal = 1;
       t.WinAndGoOn(12);
     },
     "NotiComingSoon",
     {{"Ribbon/Title", "COMING SOON"},
      {"Message", "NEW LEVELS ARE ON THE WAY!\nSTAY TUNED"},
      {"OkButton/Label", "I'm waiting for\nmore levels!"}},
     {"OkButton"},
     [](DialogsTest& t) {
       t.Frames(1);
       EXPECT_EQ(t.App().current, screen::home);
       EXPECT_TRUE(t.Shown(t.App().homeController));
     }},
    {"ComingSoonOfAChallengePlaysNormalMode",
     [](DialogsTest& t) {
       WriteInt(KeyOf(PrefId::HardestLevelUnlock), 0);
       WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 4);
       // Progress of 35 brings up the coming-soon dialog instead of another challenge level, while
       // the Normal progress of 4 makes its button offer level 5.
       WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Challenge), 35);
       t.App().homeController->PlayChallenge(GameMode::Challenge);
       t.Frames(1);
     },
     "NotiComingSoon",
     {{"OkButton/Label", "Play normal mode\nLEVEL 5"}},
     {"OkButton"},
     [](DialogsTest& t) {
       EXPECT_EQ(t.Level().currentLevel, 5);
       // The level number alone would not show that the button left the challenge for Normal mode.
       EXPECT_EQ(t.Level().selectedLevelData->mode, GameMode::Normal);
     }},
    {"MessageBeforeTheNextLevel",
     [](DialogsTest& t) {
       t.Play(3);
       // Opened directly on top of level 3; its OK button is what starts level 4.
       t.App().messagePanel->Active();
     },
     "MessagePanel",
     {{"Ribbon/Title", "WELL DONE!"}, {"Message", "GET READY FOR\nTHE NEXT LEVEL!"}},
     {"OkButton"},
     [](DialogsTest& t) {
       EXPECT_EQ(t.Level().currentLevel, 4);
       EXPECT_TRUE(t.App().canBack);
     }},
};

// Adds the row to the fixture. The rows' functions take a plain DialogsTest, so they don't depend
// on the parameter, and the TEST_F cases below can share the same fixture without one.
class DialogTest : public DialogsTest, public ::testing::WithParamInterface<DialogCase> {};

TEST_P(DialogTest, ShowsItsTextsAndItsButtonsWork) {
  const DialogCase& c = GetParam();
  Load();
  // Lets the start of the scene settle before the row opens anything.
  Run(1.1);
  c.open(*this);
  GameObject* dialog = At(c.dialog);
  ASSERT_TRUE(Shown(dialog));
  Frames(1);
  for (const auto& [path, expected] : c.labels) {
    GameObject* o = At(std::string(c.dialog) + "/Box/" + path);
    ASSERT_TRUE(o) << path;
    // A label with the right text still fails if it, or something above it, is hidden.
    EXPECT_TRUE(Shown(o)) << path;
    const ui::Text* label = o->GetComponent<ui::Text>();
    ASSERT_TRUE(label) << path;
    EXPECT_EQ(label->text, expected) << path;
  }
  for (const char* path : c.presses) {
    GameObject* button = At(std::string(c.dialog) + "/Box/" + path);
    // Checked before the tap so that a wrong path or a missing Button is reported by name instead
    // of as a dialog that didn't react.
    ASSERT_TRUE(button && button->GetComponent<ui::Button>()) << path;
    Tap(button);
    // Long enough for the press and for a closing dialog to disappear, so the next tap or the
    // check below sees a settled state.
    Run(0.3);
  }
  // A row without presses has done nothing to close its dialog; PremiumFromHomeCountsDown checks
  // the closing in its own function.
  if (!c.presses.empty()) {
    EXPECT_EQ(Shown(dialog), c.staysOpen);
  }
  if (c.after) c.after(*this);
}

// The row's name becomes the end of the test name, as in
// Table/DialogTest.ShowsItsTextsAndItsButtonsWork/QuitNoKeepsTheGame. Names must therefore be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, DialogTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& p) { return std::string(p.param.name); });

// The OK button is greyed out and dead until a star is chosen; stars light up to the one
// pressed, also when a lower one follows a higher one.
TEST_F(DialogsTest, RateStarsLightUpToTheChosenOne) {
  Load();
  Run(1.1);
  WinAndGoOn(10);
  RatePanel& rate = *App().ratePanel;
  ASSERT_TRUE(Shown(&rate));
  ASSERT_EQ(rate.listStar.size(), 5u);
  EXPECT_FALSE(rate.okButton->interactable);
  EXPECT_EQ(rate.okButton->GetComponent<ui::Image>()->sprite, rate.okDisable);
  // Counts the stars that carry the lit sprite; each comparison adds 0 or 1.
  auto lit = [&] {
    int n = 0;
    for (const ui::Image* star : rate.listStar) n += star->sprite == rate.starEnable;
    return n;
  };
  EXPECT_EQ(lit(), 0);
  Tap(At("RatePanel/Box/Stars/Star3"));
  EXPECT_EQ(lit(), 3);
  // Going from star 3 down to star 1 has to switch two stars off again, and the one left must be
  // the first in the list.
  Tap(At("RatePanel/Box/Stars/Star1"));
  EXPECT_EQ(lit(), 1);
  EXPECT_EQ(rate.listStar[0]->sprite, rate.starEnable);
  EXPECT_TRUE(rate.okButton->interactable);
  EXPECT_EQ(rate.okButton->GetComponent<ui::Image>()->sprite, rate.okEnable);
}

// A tap on the dimmed backdrop outside the box closes the rate dialog; one on the box does not.
TEST_F(DialogsTest, ATapOutsideTheRateBoxClosesIt) {
  Load();
  Run(1.1);
  WinAndGoOn(10);
  RatePanel& rate = *App().ratePanel;
  ASSERT_TRUE(Shown(&rate));
  Tap(At("RatePanel/Box"));
  // Waits as long as for the backdrop below, so a wrongly started closing animation would have
  // ended and been noticed.
  Run(0.5);
  EXPECT_TRUE(Shown(&rate));
  GameObject* backdrop = At("RatePanel/Background");
  ASSERT_NE(backdrop, nullptr);
  Tap(backdrop);
  Run(0.5);
  EXPECT_FALSE(Shown(&rate));
}

// A message asked for while the previous one closes stays up with the new text.
TEST_F(DialogsTest, AMessageDuringTheClosingAnimationStaysOpen) {
  Load();
  Run(1.1);
  MessageController& box = *App().restoreSuccess;
  box.SetUp("MESSAGE", "first");
  Frames(1);
  box.OnClickOkButton();
  // A few frames bring the box into its closing animation without finishing it.
  Frames(3);
  box.SetUp("MESSAGE", "second");
  // Well past the point where the first closing would have hidden the box, so a close that was not
  // cancelled shows up here.
  Run(0.5);
  EXPECT_TRUE(Shown(&box));
  EXPECT_EQ(box.messageText->text, "second");
}

// The challenge refusal's play button leads to the next Normal level, or is left out for a
// player who has played them all.
TEST_F(DialogsTest, TheRefusalsPlayButtonStartsTheNextNormalLevel) {
  struct Case {
    int played;
    bool play;
  };
  // Seven levels played leave level 8 as the next one; the full number of Normal levels leaves
  // none to offer.
  for (const Case c : {Case{7, true}, Case{LevelRules::GetTotalLevel(GameMode::Normal), false}}) {
    SCOPED_TRACE(c.played);
    // Each case gets a scene of its own. Pointers into the old scene end here, so the box is
    // looked up again after Load.
    scene_.reset();
    Load();
    Run(1.1);
    std::vector<std::string> events;
    Services().logEvent = [&events](std::string_view name) { events.emplace_back(name); };
    WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), c.played);
    MessageController& box = *App().restoreSuccess;
    box.SetUp("LIMIT CHALLENGE", "FINISH 30 LEVELS IN NORMAL MODE\nTO PLAY THIS MODE", true);
    Frames(1);
    EXPECT_TRUE(Shown(box.messageText));
    EXPECT_FALSE(Shown(box.previewSkinImg) || Shown(box.shopBtn));
    // The two layouts exclude each other: okBtn1 stands alone, while okBtn2 comes together with
    // the play button.
    EXPECT_EQ(Shown(box.okBtn1), !c.play);
    EXPECT_EQ(Shown(box.okBtn2), c.play);
    EXPECT_EQ(Shown(box.playBtn), c.play);
    if (!c.play) continue;
    EXPECT_EQ(box.playText->text, "PLAY\n<size=30>(LEVEL 8)</size>");
    Tap(box.playBtn);
    Run(0.5);
    EXPECT_FALSE(Shown(&box));
    // Only the first event is compared, because starting the level may log more after the click.
    EXPECT_EQ(events.front(), "Click_PlayNormalMode");
    EXPECT_EQ(App().current, screen::game);
    EXPECT_EQ(Level().currentLevel, 8);
  }
}

// A plain message after a preview or a shop one shows none of their parts.
TEST_F(DialogsTest, EachVariantShowsOnlyItsOwnParts) {
  Load();
  Run(1.1);
  MessageController& box = *App().restoreSuccess;
  box.SetUpShop("FREE TRIAL ENDED", "gone", 3);
  Frames(1);
  // The shop variant writes to messageText2, the plain one to messageText, so a leftover would
  // show two texts at once.
  EXPECT_TRUE(Shown(box.shopBtn) && Shown(box.previewSkinImg) && Shown(box.messageText2));
  box.SetUp("Message", "Not enough coin");
  Frames(1);
  EXPECT_TRUE(Shown(box.okBtn1) && Shown(box.messageText));
  EXPECT_FALSE(Shown(box.shopBtn) || Shown(box.okBtn2) || Shown(box.previewSkinImg) ||
               Shown(box.messageText2));
  EXPECT_EQ(box.messageText->text, "Not enough coin");
}

}  // namespace
}  // namespace tellomi
