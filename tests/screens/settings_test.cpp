#include <string>
#include <vector>

#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "progress/prefs.h"
#include "screens/shop_panel.h"
#include "screens_fixture.h"

namespace tellomi {
namespace {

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
  const std::vector<Case> cases = {
      {"SoundOnSetting", false, 0, "SoundOff", "SoundOn", "SOUND: OFF"},
      {"SoundOffSetting", false, 1, "SoundOn", "SoundOff", "SOUND: ON"},
      {"MusicOnSetting", true, 0, "MusicOff", "MusicOn", "MUSIC: OFF"},
      {"MusicOffSetting", true, 1, "MusicOn", "MusicOff", "MUSIC: ON"},
  };
  Load();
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
  objects.pop_back();
  LoadJson(R"({"format": "tellomi-scene", "version": 1, "objects": [{"name": "Switches",
    "children": [)" + objects + "]}]}");
  Frames(1);
  SettingPanel& panel = *App().settingPanel;
  auto at = [&](const std::string& name) { return S().FindPath("/Switches/" + name); };
  panel.soundOffButton = at("SoundOff");
  panel.soundOnButton = at("SoundOn");
  panel.musicOffButton = at("MusicOff");
  panel.musicOnButton = at("MusicOn");
  panel.soundText = at("SoundText")->GetComponent<ui::Text>();
  panel.musicText = at("MusicText")->GetComponent<ui::Text>();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(at(c.button)->SendMessage("DoActive"));
    EXPECT_EQ(c.music ? Prefs().GetSound() : Prefs().GetSfx(), c.stored);
    EXPECT_TRUE(at(c.shown)->ActiveSelf());
    EXPECT_FALSE(at(c.hidden)->ActiveSelf());
    EXPECT_EQ((c.music ? panel.musicText : panel.soundText)->text, c.label);
  }
}

}  // namespace
}  // namespace tellomi
