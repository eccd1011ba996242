/*
 * Checks the pause panel and the display shown during a level. A pause sets the scene clock's time
 * scale to 0 and hides the game display; Continue and Home end it, and the music and sound buttons
 * write stored settings while the panel is open. The last two tests start levels and read which
 * parts of the display are active, by game mode and by the chapter's premium flag.
 */
#include "platform/audio/audio_player.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "screens/game_ui.h"
#include "screens/pause_panel.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class PauseTest : public MainSceneTest {
 public:
  void Pause() {
    App().OnClickPauseButton();
    Frames(1);
    ASSERT_TRUE(Shown(App().pausePanel));
  }
  // The name must exist under the panel's box, since callers use the result unchecked.
  GameObject* Box(const char* name) {
    return S().FindPath(std::string("/Canvas/PausePanel/Box/") + name);
  }
};

TEST_F(PauseTest, PauseStopsTimeAndContinueRestoresIt) {
  Load();
  Play(3);
  Pause();
  EXPECT_EQ(S().GetClock().TimeScale(), 0);
  EXPECT_EQ(App().current, screen::pause);
  EXPECT_FALSE(Shown(App().gameUI));
  EXPECT_EQ(App().pausePanel->levelText->text, "LEVEL 3");

  Tap(Box("Continue"));
  // With the tap's own two frames this still falls inside the closing animation; the 0.4 s after
  // it cover the rest.
  Run(0.2);
  EXPECT_TRUE(Shown(App().pausePanel)) << "closing animation first";
  Run(0.4);
  EXPECT_FALSE(Shown(App().pausePanel));
  EXPECT_EQ(S().GetClock().TimeScale(), 1);
  EXPECT_TRUE(Shown(App().gameUI));
  EXPECT_FALSE(App().isPausing);
  EXPECT_EQ(App().current, screen::game) << "the back key acts on the level again";
}

TEST_F(PauseTest, SwitchesStoreTheSettingsAndSwapTheirButtons) {
  Load();
  Play(1);
  Pause();
  SoundManager& sound = *SoundManager::Instance();
  // The button that shows stands for the present state: MusicOn is seen while the music is on, and
  // a tap on it turns the music off.
  ASSERT_TRUE(Box("MusicOn")->ActiveSelf());
  ASSERT_FALSE(Box("MusicOff")->ActiveSelf());
  Tap(Box("MusicOn"));
  Run(0.3);
  EXPECT_FALSE(Box("MusicOn")->ActiveSelf());
  EXPECT_TRUE(Box("MusicOff")->ActiveSelf());
  // The music is stored under PrefId::Sound, while the button called SoundOn works PrefId::Sfx.
  EXPECT_EQ(ReadInt(KeyOf(PrefId::Sound)), 0);
  EXPECT_EQ(sound.sound().Volume(), 0);

  Tap(Box("SoundOn"));
  Run(0.3);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::Sfx)), 0);
  EXPECT_TRUE(Box("SoundOff")->ActiveSelf());

  Tap(Box("MusicOff"));
  Run(0.3);
  EXPECT_EQ(ReadInt(KeyOf(PrefId::Sound)), 1);
  EXPECT_TRUE(Box("MusicOn")->ActiveSelf());
}

TEST_F(PauseTest, AQuietEffectStillShowsTheEffectsAsOn) {
  Load();
  Play(1);
  // Set before the pause, so that the panel finds it on opening: 0.3 is low but not zero, and must
  // not read as off.
  SoundManager::Instance()->sfx().SetVolume(0.3f);
  Pause();
  EXPECT_TRUE(Box("SoundOn")->ActiveSelf());
  EXPECT_FALSE(Box("SoundOff")->ActiveSelf());
}

TEST_F(PauseTest, HomeLeavesTheLevel) {
  Load();
  Play(1);
  Pause();
  Tap(Box("Home"));
  Run(0.3);
  EXPECT_FALSE(Shown(App().pausePanel));
  // Home has to undo the pause as well, or the home screen would inherit the time scale of 0.
  EXPECT_EQ(S().GetClock().TimeScale(), 1);
  EXPECT_TRUE(Shown(App().homeController));
  EXPECT_FALSE(Level().isInGame);
}

class HudSetUpTest : public MainSceneTest {};

TEST_F(HudSetUpTest, EachModeShowsItsDisplays) {
  Load();
  App().isTest = true;
  // The flags stand for roundObj, timeObj and replayBtn. Only Limit shows timeObj; Time does not,
  // and is also the one mode without a replay button.
  const struct {
    GameMode mode;
    bool rounds, meter, replay;
  } cases[] = {{GameMode::Normal, false, false, true},
               {GameMode::Challenge, true, false, true},
               {GameMode::Time, false, false, false},
               {GameMode::Limit, false, true, true}};
  for (const auto& c : cases) {
    // Play stores the level before it starts, the other modes start directly, so the expected
    // labels below are built from the level that is really in play.
    if (c.mode == GameMode::Normal)
      Play(2);
    else
      App().homeController->PlayChallenge(c.mode);
    Frames(1);
    GameUI& hud = *App().gameUI;
    ASSERT_TRUE(Shown(&hud)) << ModeName(c.mode);
    EXPECT_EQ(App().current, screen::game);
    EXPECT_EQ(hud.roundObj->ActiveSelf(), c.rounds) << ModeName(c.mode);
    EXPECT_EQ(hud.timeObj->ActiveSelf(), c.meter) << ModeName(c.mode);
    EXPECT_EQ(hud.replayBtn->ActiveSelf(), c.replay) << ModeName(c.mode);
    EXPECT_FALSE(hud.startTimerObj->ActiveSelf());
    EXPECT_EQ(hud.levelText->text, "LEVEL " + std::to_string(Level().currentLevel));
    EXPECT_EQ(hud.targetText->text, "0/" + std::to_string(Level().levelMap->totalManRequire));
    // Leaves the level so that the next mode is started from outside one.
    App().GameToLevel();
    Frames(1);
  }
}

TEST_F(HudSetUpTest, ThePremiumBadgeFollowsTheChapter) {
  Load();
  WriteInt(KeyOf(PrefId::ChapterPremium, 1), 1);
  Play(2);
  EXPECT_TRUE(App().gameUI->premiumImg->ActiveSelf());
  App().GameToLevel();
  // Changed between two starts of the same level, so a badge that kept its first state would fail.
  WriteInt(KeyOf(PrefId::ChapterPremium, 1), 0);
  Play(2);
  EXPECT_FALSE(App().gameUI->premiumImg->ActiveSelf());
}

}  // namespace
}  // namespace tellomi
