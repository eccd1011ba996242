#include "screens/chapter_notices.h"

#include "flow/controller.h"
#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/home_controller.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(NotiNextChapter);
TELLOMI_REGISTER_COMPONENT(NotiBuyChapter);
TELLOMI_REGISTER_COMPONENT(NotiComingSoon);
TELLOMI_REGISTER_COMPONENT(AdsOffLineController);

namespace {

void EnterEndChapter() {
  if (Controller* app = Controller::Instance()) app->current = screen::endchapter;
}

void ShowLevelPage() {
  if (Controller* app = Controller::Instance(); app && app->homeController)
    app->homeController->ActiveLevel();
}

}  // namespace

void NotiNextChapter::Fields(FieldVisitor& v) {
  v("chap", chap);
}

bool NotiNextChapter::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickStartNowBtn") return OnClickStartNowBtn(), true;
  if (method == "ClosePanel") return ClosePanel(), true;
  if (method == "OnClose") return OnClose(), true;
  return Component::Call(method, arg);
}

void NotiNextChapter::OnEnable() {
  Display();
}

void NotiNextChapter::Active() {
  Object().SetActive(true);
}

void NotiNextChapter::Display() {
  LogInfo("chapter {} notice", chap);
  Prefs().SetChapterState(chap);
  EnterEndChapter();
}

void NotiNextChapter::OnClickStartNowBtn() {
  ClosePanel();
}

void NotiNextChapter::ClosePanel() {
  OnClose();
  ShowLevelPage();
}

void NotiNextChapter::OnClose() {
  Object().SetActive(false);
}

void NotiBuyChapter::Fields(FieldVisitor& v) {
  v("chap", chap);
  v("inGame", inGame);
}

bool NotiBuyChapter::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ClosePanel") return ClosePanel(), true;
  if (method == "OnClose") return OnClose(), true;
  return Component::Call(method, arg);
}

void NotiBuyChapter::OnEnable() {
  LogInfo("premium chapter {} panel", chap);
  EnterEndChapter();
}

void NotiBuyChapter::Fill() {
  EnterEndChapter();
  if (Controller* app = Controller::Instance(); app && app->topUI) {
    app->topUI->SetActive(true);
    if (GameObject* home = app->topUI->Child(1)) home->SetActive(false);
    if (GameObject* menu = app->topUI->Child(0)) menu->SetActive(true);
  }
  // The countdown of a premium chapter starts the first time its panel is displayed.
  const PrefKey started = KeyOf(PrefId::AutoUnlockPremiumChapter, chap);
  if (!HasPref(started)) {
    const Moment now = WallClock::Now();
    WriteMoment(started, now);
    WriteMoment(KeyOf(PrefId::PremiumCountdownSavedAt), now);
  }
}

void NotiBuyChapter::DisplayInGame() {
  inGame = true;
  Fill();
  if (Controller* app = Controller::Instance()) app->placePremium = "end";
}

void NotiBuyChapter::DisplayOutGame() {
  inGame = false;
  Fill();
}

void NotiBuyChapter::Active() {
  Object().SetActive(true);
}

void NotiBuyChapter::ClosePanel() {
  ShowLevelPage();
  OnClose();
}

void NotiBuyChapter::OnClose() {
  Object().SetActive(false);
}

void NotiComingSoon::Fields(FieldVisitor& v) {
  v("mode", mode);
}

bool NotiComingSoon::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickOK") return OnClickOK(), true;
  if (method == "OnClickOkButton") return OnClickOkButton(), true;
  if (method == "ClosePanel") return ClosePanel(), true;
  return Component::Call(method, arg);
}

void NotiComingSoon::OnEnable() {
  EnterEndChapter();
}

void NotiComingSoon::SetUp(GameMode forMode) {
  mode = forMode;
  LogInfo("coming soon: {}", ModeName(mode));
  Object().SetActive(true);
}

void NotiComingSoon::OnClickOK() {
  Object().SetActive(false);
  if (Controller* app = Controller::Instance()) app->NextLevel();
}

void NotiComingSoon::OnClickOkButton() {
  Object().SetActive(false);
}

void NotiComingSoon::ClosePanel() {
  Object().SetActive(false);
  if (Controller* app = Controller::Instance()) app->OnClickButtonHome();
}

bool AdsOffLineController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "ClosePanel") return ClosePanel(), true;
  return Component::Call(method, arg);
}

void AdsOffLineController::Active() {
  LogInfo("offline reward panel");
  if (Controller* app = Controller::Instance()) app->current = screen::adsOffLine;
  Object().SetActive(true);
}

void AdsOffLineController::ClosePanel() {
  Object().SetActive(false);
}

}  // namespace tellomi
