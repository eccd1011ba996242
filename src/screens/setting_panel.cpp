/*
 * Lets the player turn effects, music and vibration on or off and keeps the labels and buttons in
 * step with what is stored. Opening runs Active, Init, SetUp and then DisplayButton, which paints
 * the rows from the sound manager's volumes and the stored vibration value. A switch handler
 * repaints its own row first and then saves the new value. Button presses arrive as method names
 * through Call. Other code finds the panel through one file-level pointer that Awake sets and
 * OnDestroy clears.
 */
#include "screens/setting_panel.h"

#include <cctype>
#include <exception>
#include <string>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "platform/audio/audio_player.h"
#include "platform/core/build_info.h"
#include "platform/core/log.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/window/open_url.h"
#include "presentation/localisation.h"
#include "presentation/sound_manager.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/dialogs.h"
#include "screens/screen_services.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(SettingPanel);

namespace {

// The panel that woke last, not owned here; null until one wakes and after that one is destroyed.
SettingPanel* instance = nullptr;

// Shows one object of a pair and hides the other. Either may be null, in which case only its
// partner changes.
void ShowPair(GameObject* on, GameObject* off, bool isOn) {
  if (on) on->SetActive(isOn);
  if (off) off->SetActive(!isOn);
}

// "SOUND: ON" and its kin, in the chosen language.
void Label(ui::Text* text, std::string_view what, bool isOn) {
  // The lookup key is the lower-case name plus the state: "SOUND" switched on gives the key
  // "sound_on" and the English text "SOUND: ON". The English text is used as it is when there is
  // no language manager.
  if (!text) return;
  const std::string english = std::string(what) + (isOn ? ": ON" : ": OFF");
  std::string key;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char c : what) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  key += isOn ? "_on" : "_off";
  const LanguageManager* language = LanguageManager::Instance();
  text->text = language ? language->LookUp(key, english) : english;
}

// The sound handlers call this after their save, so that the sound manager works from the new
// value.
void ApplySound() {
  if (SoundManager* sound = SoundManager::Instance()) sound->UpdatePitch();
}

// Tint of the test button while test mode is on; DisplayButton uses white otherwise.
const Color kTestOn{0.94f, 0.23f, 0.23f, 1};

}  // namespace

SettingPanel* SettingPanel::Instance() {
  return instance;
}

void SettingPanel::Awake() {
  instance = this;
}

void SettingPanel::OnDestroy() {
  // A panel destroyed after a newer one woke must leave the newer one's pointer alone.
  if (instance == this) instance = nullptr;
}

void SettingPanel::Fields(FieldVisitor& v) {
  v("soundOffButton", soundOffButton);
  v("soundOnButton", soundOnButton);
  v("musicOffButton", musicOffButton);
  v("musicOnButton", musicOnButton);
  v("vibrationOffButton", vibrationOffButton);
  v("vibrationOnButton", vibrationOnButton);
  v("coinText", coinText);
  v("soundText", soundText);
  v("musicText", musicText);
  v("vibrationText", vibrationText);
  v("versionTxt", versionTxt);
  v("dateTxt", dateTxt);
  v("versionString", versionString);
  v("dateVersion", dateVersion);
  v("last", last);
  v("testBtn", testBtn);
}

// With arg.probe set, a known name answers true and its handler does not run. Otherwise the comma
// expression runs the handler and then yields true. Names not listed here go on to the base panel.
bool SettingPanel::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickSoundOffButton") return arg.probe || (OnClickSoundOffButton(), true);
  if (method == "OnClickSoundOnButton") return arg.probe || (OnClickSoundOnButton(), true);
  if (method == "OnClickMusicOffButton") return arg.probe || (OnClickMusicOffButton(), true);
  if (method == "OnClickMusicOnButton") return arg.probe || (OnClickMusicOnButton(), true);
  if (method == "OnClickVibrationOffButton") return arg.probe || (OnClickVibrationOffButton(), true);
  if (method == "OnClickVibrationOnButton") return arg.probe || (OnClickVibrationOnButton(), true);
  if (method == "OnClickFanpageButton") return arg.probe || (OnClickFanpageButton(), true);
  if (method == "OnClickCloudButton") return arg.probe || (OnClickCloudButton(), true);
  if (method == "OnClickTestBtn") return arg.probe || (OnClickTestBtn(), true);
  if (method == "DisplayButton") return arg.probe || (DisplayButton(), true);
  return Panel::Call(method, arg);
}

// Fills the panel before making it active, so it does not appear with old labels. The interstitial
// step comes last, when the panel is already up.
void SettingPanel::Active() {
  Init();
  Object().SetActive(true);
  if (Controller* app = Controller::Instance()) app->InterstitialStep(PrefId::AdsInterAllowSetting);
}

void SettingPanel::Init() {
  // A failure in SetUp is logged and goes no further, so Active still shows the panel with
  // whatever was filled in by then.
  try {
    SetUp();
  } catch (const std::exception& e) {
    LogError("settings: {}", e.what());
  }
}

void SettingPanel::SetUp() {
  if (versionTxt) versionTxt->text = "VERSION " + std::string(GameVersion());
  if (dateTxt) dateTxt->text = dateVersion;
  Navigator::Show(screen::setting);
  // Development builds only: a shipped build never offers the switch.
  if (testBtn && !DevelopmentBuild()) testBtn->SetActive(false);
  // Repaints on every opening, because the stored values may have changed since the last one.
  DisplayButton();
  screen_services::ShowPromotion("setting", 0);
}

void SettingPanel::Deactive() {
  Object().SetActive(false);
}

// Brings the three rows and the test button in line with the current state, without saving
// anything. SetUp and OnClickTestBtn both rely on it.
void SettingPanel::DisplayButton() {
  // Without a sound manager the music and sound rows keep what they showed before; vibration is
  // still refreshed.
  if (SoundManager* sound = SoundManager::Instance()) {
    // sound() carries the music and sfx() the effects. Any volume other than 0 counts as on.
    const bool music = sound->sound().Volume() != 0;
    Label(musicText, "MUSIC", music);
    ShowPair(musicOnButton, musicOffButton, music);
    const bool sfx = sound->sfx().Volume() != 0;
    Label(soundText, "SOUND", sfx);
    ShowPair(soundOnButton, soundOffButton, sfx);
  }
  // Vibration has no player to ask, so the stored number decides: 0 is off, anything else is on.
  const bool vibration = ReadInt(KeyOf(PrefId::Vibration)) != 0;
  Label(vibrationText, "VIBRATION", vibration);
  ShowPair(vibrationOnButton, vibrationOffButton, vibration);
  if (testBtn && DevelopmentBuild()) {
    const Controller* app = Controller::Instance();
    if (auto* image = testBtn->GetComponent<ui::Image>())
      image->color = app && app->isTest ? kTestOn : Color::White();
  }
}

// The handlers are named after the button pressed, not the result. The "off" button is visible
// while the effects are off, so pressing it turns them on and swaps the pair.
void SettingPanel::OnClickSoundOffButton() {
  Label(soundText, "SOUND", true);
  ShowPair(soundOnButton, soundOffButton, true);
  Prefs().SaveSfx(1);
  ApplySound();
}

void SettingPanel::OnClickSoundOnButton() {
  Label(soundText, "SOUND", false);
  ShowPair(soundOnButton, soundOffButton, false);
  Prefs().SaveSfx(0);
  ApplySound();
}

void SettingPanel::OnClickMusicOffButton() {
  Label(musicText, "MUSIC", true);
  ShowPair(musicOnButton, musicOffButton, true);
  // SaveSound stores the music switch, while SaveSfx stores the effects; mixing them up would flip
  // the wrong row.
  Prefs().SaveSound(1);
  ApplySound();
}

void SettingPanel::OnClickMusicOnButton() {
  Label(musicText, "MUSIC", false);
  ShowPair(musicOnButton, musicOffButton, false);
  Prefs().SaveSound(0);
  ApplySound();
}

void SettingPanel::OnClickVibrationOffButton() {
  Label(vibrationText, "VIBRATION", true);
  ShowPair(vibrationOnButton, vibrationOffButton, true);
  // The stored 1 is what DisplayButton reads back as on at the next opening.
  WriteInt(KeyOf(PrefId::Vibration), 1);
}

void SettingPanel::OnClickVibrationOnButton() {
  Label(vibrationText, "VIBRATION", false);
  ShowPair(vibrationOnButton, vibrationOffButton, false);
  WriteInt(KeyOf(PrefId::Vibration), 0);
}

void SettingPanel::OnClickFanpageButton() {
  const std::string address = ServiceConfig().Text("fanPage");
  // An empty address stops the test before OpenUrl is called. Both an empty address and a failed
  // opening go on to the message, each with its own text.
  if (!address.empty() && OpenUrl(address)) return;
  // A button that does nothing looks broken: say why instead.
  Controller* app = Controller::Instance();
  // The controller's restoreSuccess box serves as a general message box. Without it the press ends
  // silently.
  if (MessageController* box = app ? app->restoreSuccess : nullptr)
    box->SetUp("MESSAGE", address.empty() ? std::string(kNoFanPage)
                                          : std::string("THE FAN PAGE CANNOT BE OPENED"));
}

void SettingPanel::OnClickTestBtn() {
  Controller* app = Controller::Instance();
  // The build is tested here as well as in SetUp, because Call can reach this handler by name even
  // when the button is hidden.
  if (!app || !DevelopmentBuild()) return;
  app->isTest = !app->isTest;
  // Repaints so that the button's tint follows the flag just flipped.
  DisplayButton();
}

}  // namespace tellomi
