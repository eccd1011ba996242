/*
 * Forwards the action of each button below to one method of the screen that does the work. The
 * home screen and the settings panel are reached through the app controller, the pause, win and
 * game-over panels through their own instances. The target is looked up at every press and never
 * kept, so a screen that is created or destroyed between presses needs no rewiring here.
 */
#include "screens/press_buttons.h"

#include <string_view>

#include "flow/controller.h"
#include "platform/core/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "screens/game_over_panels.h"
#include "screens/home_controller.h"
#include "screens/pause_panel.h"
#include "screens/setting_panel.h"
#include "screens/shop_panel.h"
#include "screens/win_game_panel.h"

namespace tellomi {

// The two Noti buttons are registered here as well, although their empty actions are in the header
// and have no definition below.
TELLOMI_REGISTER_COMPONENT(PauseButton);
TELLOMI_REGISTER_COMPONENT(ReplayIG);
TELLOMI_REGISTER_COMPONENT(Setting);
TELLOMI_REGISTER_COMPONENT(ShopBtn);
TELLOMI_REGISTER_COMPONENT(ButtonPlayNow);
TELLOMI_REGISTER_COMPONENT(Continue);
TELLOMI_REGISTER_COMPONENT(SoundOnPause);
TELLOMI_REGISTER_COMPONENT(SoundOffPause);
TELLOMI_REGISTER_COMPONENT(MusicOnPause);
TELLOMI_REGISTER_COMPONENT(MusicOffPause);
TELLOMI_REGISTER_COMPONENT(SoundOnSetting);
TELLOMI_REGISTER_COMPONENT(SoundOffSetting);
TELLOMI_REGISTER_COMPONENT(MusicOnSetting);
TELLOMI_REGISTER_COMPONENT(MusicOffSetting);
TELLOMI_REGISTER_COMPONENT(NotiOnSetting);
TELLOMI_REGISTER_COMPONENT(NotiOffSetting);
TELLOMI_REGISTER_COMPONENT(Fanpage);
TELLOMI_REGISTER_COMPONENT(Cloud);
TELLOMI_REGISTER_COMPONENT(ReplayWinGame);
TELLOMI_REGISTER_COMPONENT(NextLevelWin);
TELLOMI_REGISTER_COMPONENT(X2Coin);
TELLOMI_REGISTER_COMPONENT(ReplayBtn);
TELLOMI_REGISTER_COMPONENT(SkipButton);

namespace {

// Can be null, so callers test the result before using it.
Controller* App() {
  return Controller::Instance();
}

// Runs `f` on the home screen, or does nothing when the app controller or its link is null. `f` is
// called before this returns, so a lambda may safely capture locals by reference.
template <class F>
void OnHome(F&& f) {
  if (HomeController* h = App() ? App()->homeController : nullptr) f(*h);
}

template <class F>
void OnSettings(F&& f) {
  if (SettingPanel* p = App() ? App()->settingPanel : nullptr) f(*p);
}

// Asks the panel's own instance, so unlike OnHome() and OnSettings() it does not need the app
// controller.
template <class F>
void OnPause(F&& f) {
  if (PausePanel* p = PausePanel::Instance()) f(*p);
}

template <class F>
void OnWin(F&& f) {
  if (WinGamePanel* p = WinGamePanel::Instance()) f(*p);
}

template <class F>
void OnGameOver(F&& f) {
  if (GameOverPanel* p = GameOverPanel::Instance()) f(*p);
}

}  // namespace

void PauseButton::Action() {
  if (Controller* app = App()) app->OnClickPauseButton();
}

void ReplayIG::Action() {
  if (Controller* app = App()) app->Retry();
}

void Setting::Action() {
  OnHome([](HomeController& h) { h.OnClickSettingButton(); });
}

void ShopBtn::Action() {
  OnHome([](HomeController& h) { h.OnClickShopBtn(); });
}

void ButtonPlayNow::Action() {
  OnHome([](HomeController& h) { h.OnClickPlayNowBtn(); });
}

// Takes the same path as the panel's own continue handler, so the closing animation still comes
// before ReturnGame().
void Continue::Action() {
  OnPause([](PausePanel& p) { p.OnClickContinueButton(); });
}

// "Sound" in this class name means effects, while in PausePanel it means music. That is why this
// one calls the Sfx handler and MusicOnPause calls OnClickSoundOn(); matching them by name would
// switch the wrong channel.
void SoundOnPause::Action() {
  OnPause([](PausePanel& p) { p.OnClickSfxOn(); });
}

void SoundOffPause::Action() {
  OnPause([](PausePanel& p) { p.OnClickSfxOff(); });
}

void MusicOnPause::Action() {
  OnPause([](PausePanel& p) { p.OnClickSoundOn(); });
}

void MusicOffPause::Action() {
  OnPause([](PausePanel& p) { p.OnClickSoundOff(); });
}

// On the settings panel the words agree on both sides, so Sound goes to Sound and Music to Music.
void SoundOnSetting::Action() {
  OnSettings([](SettingPanel& p) { p.OnClickSoundOnButton(); });
}

void SoundOffSetting::Action() {
  OnSettings([](SettingPanel& p) { p.OnClickSoundOffButton(); });
}

void MusicOnSetting::Action() {
  OnSettings([](SettingPanel& p) { p.OnClickMusicOnButton(); });
}

void MusicOffSetting::Action() {
  OnSettings([](SettingPanel& p) { p.OnClickMusicOffButton(); });
}

void Fanpage::Action() {
  OnSettings([](SettingPanel& p) { p.OnClickFanpageButton(); });
}

void Cloud::Action() {
  OnSettings([](SettingPanel& p) { p.OnClickCloudButton(); });
}

void ReplayWinGame::Action() {
  OnWin([](WinGamePanel& p) { p.OnClickReplayButton(); });
}

void NextLevelWin::Action() {
  OnWin([](WinGamePanel& p) { p.OnNextLevelButton(); });
}

void X2Coin::Action() {
  OnWin([](WinGamePanel& p) { p.OnClickX2CoinButton(); });
}

// Shares its method name with ReplayWinGame's target, but acts on the game-over panel.
void ReplayBtn::Action() {
  OnGameOver([](GameOverPanel& p) { p.OnClickReplayButton(); });
}

void SkipButton::Action() {
  OnGameOver([](GameOverPanel& p) { p.OnClickSkipButton(); });
}

}  // namespace tellomi
