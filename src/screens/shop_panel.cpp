#include "screens/shop_panel.h"

#include "flow/controller.h"
#include "flow/navigator.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/text.h"
#include "screens/framework/sound_switches.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(ShopPanel);
TELLOMI_REGISTER_COMPONENT(SettingPanel);

void ShopPanel::Fields(FieldVisitor& v) {
  v("coinPage", coinPage);
}

bool ShopPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Close") return arg.probe || (Close(), true);
  if (method == "OnClickBallBtn") return arg.probe || (OnClickBallBtn(), true);
  if (method == "OnClickCoinBtn") return arg.probe || (OnClickCoinBtn(), true);
  return Component::Call(method, arg);
}

void ShopPanel::Init() {
  Active();
}

void ShopPanel::Active() {
  LogInfo("shop");
  Navigator::Show(screen::shop);
  Object().SetActive(true);
}

void ShopPanel::Deactive() {
  Object().SetActive(false);
}

void ShopPanel::Close() {
  Deactive();
}

void ShopPanel::OnClickBallBtn() {
  coinPage = false;
}

void ShopPanel::OnClickCoinBtn() {
  coinPage = true;
}

void SettingPanel::Fields(FieldVisitor& v) {
  v("soundOffButton", soundOffButton);
  v("soundOnButton", soundOnButton);
  v("musicOffButton", musicOffButton);
  v("musicOnButton", musicOnButton);
  v("soundText", soundText);
  v("musicText", musicText);
}

bool SettingPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "Deactive") return arg.probe || (Deactive(), true);
  if (method == "OnClickSoundOffButton") return arg.probe || (OnClickSoundOffButton(), true);
  if (method == "OnClickSoundOnButton") return arg.probe || (OnClickSoundOnButton(), true);
  if (method == "OnClickMusicOffButton") return arg.probe || (OnClickMusicOffButton(), true);
  if (method == "OnClickMusicOnButton") return arg.probe || (OnClickMusicOnButton(), true);
  if (method == "OnClickFanpageButton") return arg.probe || (OnClickFanpageButton(), true);
  if (method == "OnClickCloudButton") return arg.probe || (OnClickCloudButton(), true);
  return Component::Call(method, arg);
}

namespace {

// In this panel "sound" is the effects and "music" the music.
SoundSwitches SwitchesOf(const SettingPanel& p) {
  return SoundSwitches{p.soundOffButton, p.soundOnButton, p.musicOffButton, p.musicOnButton};
}

void Label(ui::Text* text, const char* value) {
  if (text) text->text = value;
}

}  // namespace

void SettingPanel::OnClickSoundOffButton() {
  Label(soundText, "SOUND: ON");
  SwitchesOf(*this).SfxOn();
}

void SettingPanel::OnClickSoundOnButton() {
  Label(soundText, "SOUND: OFF");
  SwitchesOf(*this).SfxOff();
}

void SettingPanel::OnClickMusicOffButton() {
  Label(musicText, "MUSIC: ON");
  SwitchesOf(*this).MusicOn();
}

void SettingPanel::OnClickMusicOnButton() {
  Label(musicText, "MUSIC: OFF");
  SwitchesOf(*this).MusicOff();
}

void SettingPanel::OnClickFanpageButton() {
  if (std::string_view(Controller::fanpageLink).empty())
    LogInfo("fan page: no address is set");
  else
    LogInfo("fan page: {} (no browser to open it in)", Controller::fanpageLink);
}

void SettingPanel::Active() {
  LogInfo("settings");
  if (Controller* app = Controller::Instance()) {
    Navigator::Show(screen::setting);
    app->InterstitialStep(PrefId::AdsInterAllowSetting);
  }
  Object().SetActive(true);
}

void SettingPanel::Deactive() {
  Object().SetActive(false);
}

}  // namespace tellomi
