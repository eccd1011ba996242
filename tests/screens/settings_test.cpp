/*
 * Checks the settings panel: its labels, the switches for sound, music and vibration, and the fan
 * page button. SettingsTest opens the panel from the home screen and taps its real buttons, while
 * the last test builds a few plain objects and points the panel's fields at them. A switch is
 * judged by its label, by which button of its pair shows, by the stored value and, where it has
 * one, by its player's volume. Dropping the scene while the store stays is how a new start of the
 * game is played out.
 */
#include <string>
#include <vector>

#include "platform/audio/audio_player.h"
#include "platform/core/build_info.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "platform/window/open_url.h"
#include "presentation/localisation.h"
#include "progress/prefs.h"
#include "screens/setting_panel.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

class SettingsTest : public MainSceneTest {
 public:
  void SetUp() override {
    MainSceneTest::SetUp();
    WriteInt(KeyOf(PrefId::CheckStarCoin), 1);
    // Cleared here and in the teardown, so an address set by another test cannot reach these, nor
    // one set here leave them.
    ServiceConfig().Clear();
  }
  void TearDown() override {
    SetUrlOpener(nullptr);
    ServiceConfig().Clear();
    MainSceneTest::TearDown();
  }
  // Needs the loaded home screen. The reference belongs to the current scene, so call this again
  // after scene_ is reset.
  SettingPanel& Open() {
    App().homeController->OnClickSettingButton();
    Frames(1);
    return *SettingPanel::Instance();
  }
  // Looked up anew on each call, so it keeps working after the scene has been replaced.
  GameObject* At(const std::string& name) { return S().FindPath("/Canvas/SettingPanel/Box/" + name); }
  std::string Label(const std::string& name) { return At(name)->GetComponent<ui::Text>()->text; }
  // A press button acts when its press animation ends.
  void Press(const std::string& name) {
    Tap(At(name));
    Run(0.6);
  }
};

TEST_F(SettingsTest, AFreshInstallOpensWithEverythingOnAndTheVersion) {
  Load();
  SettingPanel& panel = Open();
  EXPECT_TRUE(Shown(&panel));
  EXPECT_EQ(App().current, screen::setting);
  EXPECT_EQ(Label("SoundText"), "SOUND: ON");
  EXPECT_EQ(Label("MusicText"), "MUSIC: ON");
  EXPECT_EQ(Label("VibrationText"), "VIBRATION: ON");
  EXPECT_EQ(Label("VersionText"), "VERSION " + std::string(GameVersion()));
  EXPECT_TRUE(Shown(At("SoundOn")) && !Shown(At("SoundOff")));
  EXPECT_EQ(Shown(At("TestButton")), DevelopmentBuild()) << "the test switch ships in no release";
}

// The switch labels that the panel writes itself follow the chosen language.
TEST_F(SettingsTest, TheSwitchLabelsAreInTheChosenLanguage) {
  struct Case {
    Language language;
    const char* sound;
    const char* vibration;
  };
  for (const Case c : {Case{Language::JP, "サウンド：オン", "バイブ：オン"},
                       Case{Language::DU, "TON: AN", "VIBRATION: AN"}}) {
    SCOPED_TRACE(LanguageCode(c.language));
    // The language is stored while no scene is alive, so the next Load starts with it.
    scene_.reset();
    PrefInfo::SetLanguage(static_cast<int32_t>(c.language));
    Load();
    Open();
    EXPECT_EQ(Label("SoundText"), c.sound);
    EXPECT_EQ(Label("VibrationText"), c.vibration);
  }
}

// Each switch, pressed off and on again: its label, its pair of buttons, the stored value, the
// player's volume at once, and the state a new start of the game reads.
TEST_F(SettingsTest, SwitchesAreHeardAtOnceAndKeptAcrossAStart) {
  struct Case {
    const char* row;
    PrefId key;
    const char* label;
    // The SoundManager method that returns the switch's player. It is null for vibration, which
    // has no player, and the volume checks are then left out.
    AudioPlayer& (SoundManager::*player)();
  };
  // The names cross over: the Sound row is stored under PrefId::Sfx and the Music row under
  // PrefId::Sound.
  const std::vector<Case> cases = {
      {"Sound", PrefId::Sfx, "SOUND", &SoundManager::sfx},
      {"Music", PrefId::Sound, "MUSIC", &SoundManager::sound},
      {"Vibration", PrefId::Vibration, "VIBRATION", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // The store is not replaced, so values carry over from row to row. Each row ends with its
    // switch back on, which leaves the store as the next one expects it.
    scene_.reset();
    Load();
    Open();
    const std::string row = c.row;
    Press(row + "On");
    EXPECT_EQ(Label(row + "Text"), std::string(c.label) + ": OFF");
    EXPECT_TRUE(Shown(At(row + "Off")) && !Shown(At(row + "On")));
    EXPECT_EQ(ReadInt(KeyOf(c.key)), 0);
    if (c.player) {
      EXPECT_EQ((SoundManager::Instance()->*c.player)().Volume(), 0);
    }

    // A new start reads the stored switch.
    scene_.reset();
    Load();
    Open();
    EXPECT_EQ(Label(row + "Text"), std::string(c.label) + ": OFF");
    Press(row + "Off");
    EXPECT_EQ(Label(row + "Text"), std::string(c.label) + ": ON");
    EXPECT_EQ(ReadInt(KeyOf(c.key)), 1);
    if (c.player) {
      // Above zero is enough; how loud a player is when switched on is not fixed here.
      EXPECT_GT((SoundManager::Instance()->*c.player)().Volume(), 0);
    }
  }
}

TEST_F(SettingsTest, TheFanPageOpensItsAddressOrSaysThereIsNone) {
  std::vector<std::string> opened;
  SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Load();
  Run(1.1);
  Open();
  Press("Fanpage");
  EXPECT_TRUE(opened.empty());
  ASSERT_TRUE(Shown(App().restoreSuccess)) << "a button without an address must say so";
  EXPECT_EQ(App().restoreSuccess->messageText->text, SettingPanel::kNoFanPage);
  App().restoreSuccess->OnClickOkButton();
  // The message has to be gone before the next press, or the check that none is shown would see
  // this one.
  Run(1);

  ServiceConfig().Set("fanPage", "http://127.0.0.1:9/fans");
  Press("Fanpage");
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1:9/fans"});
  EXPECT_FALSE(Shown(App().restoreSuccess));

  // Only web addresses are handed on; anything else is refused and said.
  ServiceConfig().Set("fanPage", "file:///etc/passwd");
  Press("Fanpage");
  // The opener records whatever reaches it, so a count still at 1 shows that the file address was
  // stopped before it.
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(Shown(App().restoreSuccess));
}

// The settings panel's switch buttons, each pressed on a fresh install: the switch is stored
// and applied, the other button of the pair shows, the label says the new state.
TEST_F(MainSceneTest, SettingsSwitchesStoreTheirValueAndSwapTheirPair) {
  struct Case {
    const char* button;  // the press button's class
    bool music;          // which switch it works
    int stored;
    const char* shown;
    const char* hidden;
    const char* label;
  };
  // The presses run in this order on one scene. Each Off button follows the On button of its
  // switch, so it starts from a switch that is really off: SoundOnSetting stores 0 and shows
  // SoundOff, then SoundOffSetting stores 1 and shows SoundOn.
  const std::vector<Case> cases = {
      {"SoundOnSetting", false, 0, "SoundOff", "SoundOn", "SOUND: OFF"},
      {"SoundOffSetting", false, 1, "SoundOn", "SoundOff", "SOUND: ON"},
      {"MusicOnSetting", true, 0, "MusicOff", "MusicOn", "MUSIC: OFF"},
      {"MusicOffSetting", true, 1, "MusicOn", "MusicOff", "MUSIC: ON"},
  };
  Load();
  // Writes one object of the scene text with a comma after it; an empty type leaves the components
  // out. For example, SoundText with Label gives {"name": "SoundText", "components": [{"type":
  // "Label"}]}, and the comma.
  auto object = [](const std::string& name, const std::string& type) {
    const std::string components =
        type.empty() ? "" : R"(, "components": [{"type": ")" + type + R"("}])";
    return R"({"name": ")" + name + "\"" + components + "},";
  };
  std::string objects;
  for (const char* name : {"SoundOff", "SoundOn", "MusicOff", "MusicOn"})
    objects += object(name, "");
  for (const Case& c : cases) objects += object(c.button, c.button);
  objects += object("SoundText", "Label") + object("MusicText", "Label");
  // Drops the comma after the last object, which JSON does not allow before the closing bracket.
  objects.pop_back();
  LoadJson(R"({"format": "tellomi-scene", "version": 1, "objects": [{"name": "Switches",
    "children": [)" + objects + "]}]}");
  Frames(1);
  SettingPanel& panel = *App().settingPanel;
  auto at = [&](const std::string& name) { return S().FindPath("/Switches/" + name); };
  // From here on the panel works on the plain objects just loaded, which is where the swap and the
  // labels are read.
  panel.soundOffButton = at("SoundOff");
  panel.soundOnButton = at("SoundOn");
  panel.musicOffButton = at("MusicOff");
  panel.musicOnButton = at("MusicOn");
  panel.soundText = at("SoundText")->GetComponent<ui::Text>();
  panel.musicText = at("MusicText")->GetComponent<ui::Text>();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // DoActive is sent directly, so there is no tap and no press animation to wait for.
    ASSERT_TRUE(at(c.button)->SendMessage("DoActive"));
    // The same crossing of names as above: the music switch is read with GetSound, the sound
    // switch with GetSfx.
    EXPECT_EQ(c.music ? Prefs().GetSound() : Prefs().GetSfx(), c.stored);
    EXPECT_TRUE(at(c.shown)->ActiveSelf());
    EXPECT_FALSE(at(c.hidden)->ActiveSelf());
    EXPECT_EQ((c.music ? panel.musicText : panel.soundText)->text, c.label);
  }
}

}  // namespace
}  // namespace tellomi
