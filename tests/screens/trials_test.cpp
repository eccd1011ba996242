/*
 * Follows a skin trial from the loan to its end, and checks what the message box, the figures and
 * the preferences show at each point. Trials begin here either when a normal level starts or when
 * the win panel calls StartTrial. Time is moved by setting the wall clock, so that ten minutes
 * need not be played. The same message box serves the start and the end of a trial and is told
 * apart by its texts and buttons.
 */
#include <chrono>
#include <string>

#include "figures/human_controller.h"
#include "platform/scene/game_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "screens/game_ui.h"
#include "screens/shop_panel.h"
#include "screens/win_game_panel.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class TrialsTest : public MainSceneTest {
 public:
  void SetUp() override {
    MainSceneTest::SetUp();
    WriteInt(KeyOf(PrefId::HalloweenEvent), 0);
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
  }
  MessageController& Box() { return *App().restoreSuccess; }
  static std::string Text(const ui::Text* t) { return t ? t->text : "<none>"; }
  void CloseBox() {
    Box().OnClickOkButton();
    Run(0.5);
  }
};

// The trial a new player meets: lent on the first level with its preview, taken back more than
// ten minutes later with the shop's offer, and the figures in each skin.
TEST_F(TrialsTest, TheFirstLevelLendsSkinSixAndALaterLevelTakesItBack) {
  Load();
  Run(1.1);
  Play(4);
  ASSERT_TRUE(Shown(&Box()));
  EXPECT_EQ(Text(Box().titleText), "FREE TRIAL STARTED");
  EXPECT_EQ(Text(Box().messageText2), "You just received a special theme for FREE for 10 minutes!");
  // This box puts its message in the second text field, so the first one has to be hidden.
  EXPECT_FALSE(Shown(Box().messageText));
  ASSERT_TRUE(Shown(Box().previewSkinImg));
  EXPECT_EQ(Box().previewSkinImg->sprite, "art/skins/skin_6.svg");
  EXPECT_TRUE(Shown(Box().okBtn1));
  EXPECT_FALSE(Shown(Box().shopBtn));
  EXPECT_EQ(HumanController::Instance()->skinID, 6);
  CloseBox();
  EXPECT_FALSE(Shown(&Box()));

  // A trial lasts 600 seconds, so 601 is just past its end. Moving the clock alone does not take
  // the skin back: that is seen when the next level starts.
  WallClock::Set(WallClock::Now() + std::chrono::seconds(601));
  Play(5);
  ASSERT_TRUE(Shown(&Box()));
  EXPECT_EQ(Text(Box().titleText), "FREE TRIAL ENDED");
  EXPECT_EQ(Text(Box().messageText2),
            "Your FREE Trial had ended\nYou can buy this theme anytime from SHOP");
  EXPECT_EQ(Box().previewSkinImg->sprite, "art/skins/skin_6.svg") << "the skin that was lent";
  EXPECT_TRUE(Shown(Box().okBtn2) && Shown(Box().shopBtn));
  EXPECT_FALSE(Shown(Box().okBtn1) || Shown(Box().playBtn));
  EXPECT_EQ(HumanController::Instance()->skinID, 0);
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 0);

  // Its shop button leaves the level for the themes page.
  Box().OpenShop();
  Run(0.5);
  EXPECT_FALSE(Shown(&Box()));
  ASSERT_TRUE(Shown(ShopPanel::Instance()));
  EXPECT_TRUE(Shown(ShopPanel::Instance()->shopBall));
  EXPECT_EQ(App().current, screen::shop);
  EXPECT_FALSE(Shown(App().gameUI));
}

// Challenge levels neither start nor end a trial.
TEST_F(TrialsTest, ChallengeLevelsLeaveTheTrialAlone) {
  WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
  WriteInt(KeyOf(PrefId::FreeTrialSkin), 3);
  // An hour is well past the ten minutes, so starting a normal level would end this trial. That is
  // what gives the unchanged skin 3 below its meaning.
  WriteMoment(KeyOf(PrefId::FreeTrialTime), WallClock::Now() - std::chrono::hours(1));
  Load();
  Run(1.1);
  // Puts normal play at level 60, as the challenge modes have level thresholds. The check that the
  // game screen is shown proves the mode did open.
  WriteInt(KeyOf(PrefId::CurrentLevel, GameMode::Normal), 60);
  App().homeController->PlayChallenge(GameMode::Time);
  Run(0.5);
  ASSERT_TRUE(Shown(App().gameUI));
  EXPECT_EQ(ReadInt(KeyOf(PrefId::FreeTrialSkin)), 3);
  EXPECT_FALSE(Shown(&Box()));
}

// The win panel's offer for a watched advertisement.
TEST_F(TrialsTest, TheWinPanelsTrialShowsItsSkinAndHidesTheOffer) {
  WriteInt(KeyOf(PrefId::HalloweenEvent), 1);
  Load();
  Run(1.1);
  Play(2);
  Finish(3, 0.85);
  WinGamePanel& win = *App().winGamePanel;
  ASSERT_TRUE(Shown(&win));
  // Switched on by hand because the panel makes this offer at random. Without it, finding the
  // button hidden after StartTrial would prove nothing.
  win.freeTrialBtn->SetActive(true);
  win.StartTrial(4);
  EXPECT_FALSE(win.freeTrialBtn->ActiveSelf());
  EXPECT_EQ(PrefInfo::GetHumanSkinID(), 4);
  ASSERT_TRUE(Shown(&Box()));
  EXPECT_EQ(Text(Box().titleText), "FREE TRIAL STARTED");
  EXPECT_EQ(Text(Box().messageText2),
            "CONGRATULATION!\nYou just received a special theme for FREE for 10 minutes");
  EXPECT_EQ(Box().previewSkinImg->sprite, "art/skins/skin_4.svg");
}

}  // namespace
}  // namespace tellomi
