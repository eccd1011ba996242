#include "screens/chapter_notices.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "level/level_rules.h"
#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "presentation/sound_manager.h"
#include "progress/chapter_stars.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/home_controller.h"
#include "services/local_notification_manager.h"
#include "screens/menu_helpers.h"
#include "services/master_control.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(NotiNextChapter);
TELLOMI_REGISTER_COMPONENT(NotiBuyChapter);
TELLOMI_REGISTER_COMPONENT(NotiComingSoon);
TELLOMI_REGISTER_COMPONENT(AdsOffLineController);

namespace {

void EnterEndChapter() {
  Navigator::Show(screen::endchapter);
}

void ShowLevelPage() {
  if (Controller* app = Controller::Instance(); app && app->homeController)
    app->homeController->ActiveLevel();
}

using menu_helpers::SetText;

std::string Highlighted(const std::string& text) {
  return "<color=#F05F0C>" + text + "</color>";
}

std::string TwoDigits(int n) {
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// When a premium chapter's countdown, which runs from the first display of its panel, opens it;
// none for a chapter past the countdown table.
std::optional<Moment> CountdownEnd(int chapter) {
  const std::vector<int32_t> minutes = ReadIntList(KeyOf(PrefId::NotiTimePremiumChapter));
  const int entry = chapter - ReadInt(KeyOf(PrefId::ChapterPremiumStart));
  if (entry < 0 || entry >= static_cast<int>(minutes.size())) return std::nullopt;
  const Moment started =
      ReadMomentIfSet(KeyOf(PrefId::AutoUnlockPremiumChapter, chapter)).value_or(WallClock::Now());
  return started + std::chrono::minutes(minutes[static_cast<size_t>(entry)]);
}

}  // namespace

void NotiNextChapter::Fields(FieldVisitor& v) {
  v("currentChapterTxt", currentChapterTxt);
  v("nextChapterTxt", nextChapterTxt);
  v("starText", starText);
  v("chap", chap);
}

bool NotiNextChapter::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickStartNowBtn") return arg.probe || (OnClickStartNowBtn(), true);
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  if (method == "OnClose") return arg.probe || (OnClose(), true);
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
  // The chapter just finished, counted from 0.
  const int finished =
      (Prefs().GetCurrentLevel(GameMode::Normal) - 1) / LevelRules::kLevelsPerChapter;
  SetText(currentChapterTxt,
          "You've finished " + Highlighted("CHAPTER " + std::to_string(finished + 1)));
  SetText(nextChapterTxt, "Welcome to " + Highlighted("CHAPTER " + std::to_string(finished + 2)));
  SetText(starText, menu_helpers::Ratio(GetStarInChaper(chap - 1),
                                        menu_helpers::kStarsPerChapter));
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
  v("welcomeChapterTxt", welcomeChapterTxt);
  v("nextChapter", nextChapter);
  v("watchTxt", watchTxt);
  v("countDownText", countDownText);
  v("chap", chap);
  v("inGame", inGame);
}

bool NotiBuyChapter::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickWatch") return arg.probe || (OnClickWatch(), true);
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  if (method == "OnClose") return arg.probe || (OnClose(), true);
  return Component::Call(method, arg);
}

void NotiBuyChapter::OnEnable() {
  LogInfo("premium chapter {} panel", chap);
  EnterEndChapter();
  opensAt_ = CountdownEnd(chap);
  ShowCountdown();
}

void NotiBuyChapter::Update() {
  if (ShowCountdown()) return;
  Prefs().SetChapterState(chap);
  ClosePanel();
}

bool NotiBuyChapter::ShowCountdown() {
  if (countDownText) countDownText->Object().SetActive(opensAt_.has_value());
  if (!opensAt_) return true;
  const double left = std::chrono::duration<double>(*opensAt_ - WallClock::Now()).count();
  if (left <= 0) return false;
  const int t = static_cast<int>(left);
  const int hours = t / 3600;
  SetText(countDownText, Highlighted(TwoDigits(hours) + ":" + TwoDigits((t - hours * 3600) / 60) +
                                     ":" + TwoDigits(t % 60)));
  return true;
}

void NotiBuyChapter::Fill() {
  EnterEndChapter();
  if (Controller* app = Controller::Instance(); app && app->topUI) {
    app->topUI->SetActive(true);
    if (GameObject* home = app->topUI->Child(1)) home->SetActive(false);
    if (GameObject* menu = app->topUI->Child(0)) menu->SetActive(true);
  }
  SetText(welcomeChapterTxt,
          inGame ? "You're completed " + Highlighted("CHAPTER " + std::to_string(chap - 1))
                 : "Welcome to " + Highlighted("CHAPTER " + std::to_string(chap)));
  SetText(nextChapter, inGame ? "Next chapter is PREMIUM!" : "This chapter is PREMIUM!");
  SetText(watchTxt, "UNLOCK CHAPTER " + std::to_string(chap) + " NOW!");
  // The countdown of a premium chapter starts the first time its panel is displayed.
  const PrefKey started = KeyOf(PrefId::AutoUnlockPremiumChapter, chap);
  if (!HasPref(started)) {
    const Moment now = WallClock::Now();
    WriteMoment(started, now);
    WriteMoment(KeyOf(PrefId::PremiumCountdownSavedAt), now);
    // The countdown runs on with the app closed: a notice tells the player when it is over.
    if (LocalNotificationManager* notices = LocalNotificationManager::Instance())
      notices->SetNotiPremiumChapter(chap);
  }
  opensAt_ = CountdownEnd(chap);
  ShowCountdown();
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

void NotiBuyChapter::OnClickWatch() {
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopSFX();
    sound->ButtonSfx();
  }
  // Without a connection the no-advertisement dialog answers instead.
  ads::CheckedRewardedAd([this](bool rewarded) {
    if (rewarded) Unlock();
  });
}

void NotiBuyChapter::Unlock() {
  PrefBatch batch;
  Controller* app = Controller::Instance();
  if (app) app->SetRewardUser();
  Prefs().SetChapterState(chap);
  if (LocalNotificationManager* notices = LocalNotificationManager::Instance())
    notices->CancelNotiPremiumChapter(chap);
  game_services::LogEvent("premium_unlock_chapter_ads_" + (app ? app->placePremium : "") + "_" +
                          LevelRules::convertLv(chap));
  ClosePanel();
}

void NotiBuyChapter::ClosePanel() {
  ShowLevelPage();
  OnClose();
}

void NotiBuyChapter::OnClose() {
  Object().SetActive(false);
}

void NotiComingSoon::Fields(FieldVisitor& v) {
  v("okText", okText);
  v("button", button);
  v("mode", mode);
}

bool NotiComingSoon::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickOK") return arg.probe || (OnClickOK(), true);
  if (method == "OnClickOkButton") return arg.probe || (OnClickOkButton(), true);
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  return Component::Call(method, arg);
}

void NotiComingSoon::OnEnable() {
  EnterEndChapter();
}

void NotiComingSoon::SetUp(GameMode forMode) {
  mode = forMode;
  LogInfo("coming soon: {}", ModeName(mode));
  if (mode == GameMode::Normal) {
    SetText(okText, "I'm waiting for\nmore levels!");
    // Nothing more to play: the button leaves for home rather than an empty screen.
    SetAction([this] {
      game_services::LogEvent("Click_Waiting_EndGame");
      ClosePanel();
    });
  } else {
    SetText(okText, "Play normal mode\nLEVEL " +
                        std::to_string(Prefs().GetCurrentLevel(GameMode::Normal) + 1));
    SetAction([this] {
      Object().SetActive(false);
      game_services::LogEvent("Click_PlayNormalMode");
      if (Controller* app = Controller::Instance(); app && app->homeController)
        app->homeController->OnClickPlayNowBtn();
    });
  }
  Object().SetActive(true);
}

void NotiComingSoon::SetAction(std::function<void()> action) {
  if (!button) return;
  button->onClick.clear();
  button->RemoveClickListeners();
  button->AddClickListener(std::move(action));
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
  if (method == "ClosePanel") return arg.probe || (ClosePanel(), true);
  return Component::Call(method, arg);
}

void AdsOffLineController::Active() {
  LogInfo("offline reward panel");
  Navigator::Show(screen::adsOffLine);
  Object().SetActive(true);
}

void AdsOffLineController::ClosePanel() {
  Object().SetActive(false);
}

}  // namespace tellomi
