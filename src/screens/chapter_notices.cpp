/*
 * Runs the panels shown between chapters: the welcome to the next chapter, the premium chapter
 * offer, the notice that a mode has run out of levels, and a timed house reward panel. The premium
 * offer opens its chapter through a rewarded advertisement or when a countdown ends. That
 * countdown is measured from a start moment in the preferences, so it goes on while the panel is
 * closed. The house panel unlocks through the premium panel, which it reaches through Controller.
 * The first three panels close through StartClosing and fall back to ClosePanel when that returns
 * false.
 */
#include "screens/chapter_notices.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "flow/controller.h"
#include "flow/navigator.h"
#include "level/game_services.h"
#include "level/level_rules.h"
#include "platform/animation/animator.h"
#include "platform/core/log.h"
#include "platform/core/wall_clock.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "presentation/effects.h"
#include "presentation/sound_manager.h"
#include "progress/chapter_stars.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "screens/dialogs.h"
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

void ClearFireworks() {
  if (EffectController* effects = EffectController::Instance()) effects->ClearFireWorkEndChapter();
}

std::string Highlighted(const std::string& text) {
  return "<color=#F05F0C>" + text + "</color>";
}

std::string TwoDigits(int n) {
  // 7 becomes "07"; numbers from 10 up keep all their digits, so 100 hours or more still print in
  // full.
  return (n < 10 ? "0" : "") + std::to_string(n);
}

// When a premium chapter's countdown, which runs from the first display of its panel, opens it;
// none for a chapter past the countdown table.
std::optional<int> CountdownMinutes(int chapter) {
  const std::vector<int32_t> minutes = ReadIntList(KeyOf(PrefId::NotiTimePremiumChapter));
  // The table's first entry belongs to the first premium chapter: if premium starts at chapter 5,
  // chapter 6 reads entry 1. Chapters before the start or past the table have no countdown.
  const int entry = chapter - ReadInt(KeyOf(PrefId::ChapterPremiumStart));
  if (entry < 0 || entry >= static_cast<int>(minutes.size())) return std::nullopt;
  return minutes[static_cast<size_t>(entry)];
}

std::optional<Moment> CountdownEnd(int chapter) {
  const std::optional<int> minutes = CountdownMinutes(chapter);
  if (!minutes) return std::nullopt;
  // Until a start is saved, the countdown counts as starting now, so the full time is left. Fill
  // saves the start before it calls this.
  const Moment started =
      ReadMomentIfSet(KeyOf(PrefId::AutoUnlockPremiumChapter, chapter)).value_or(WallClock::Now());
  return started + std::chrono::minutes(*minutes);
}

}  // namespace

void NotiNextChapter::Fields(FieldVisitor& v) {
  v("currentChapterTxt", currentChapterTxt);
  v("nextChapterTxt", nextChapterTxt);
  v("starText", starText);
  v("donateBtn", donateBtn);
  v("chap", chap);
  v("isWaiting", isWaiting);
}

bool NotiNextChapter::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickStartNowBtn") return arg.probe || (OnClickStartNowBtn(), true);
  if (method == "WatchAd") return arg.probe || (WatchAd(), true);
  if (method == "OnClose") return arg.probe || (OnClose(), true);
  return PanelInterface::Call(method, arg);
}

void NotiNextChapter::OnEnable() {
  Display();
}

void NotiNextChapter::Display() {
  LogInfo("chapter {} notice", chap);
  isWaiting = false;
  Prefs().SetChapterState(chap);
  EnterEndChapter();
  // The chapter just finished, counted from 0.
  const int finished =
      (Prefs().GetCurrentLevel(GameMode::Normal) - 1) / LevelRules::kLevelsPerChapter;
  // finished counts from 0: a value of 2 prints chapter 3 as finished and welcomes the player to
  // chapter 4.
  SetText(currentChapterTxt,
          "You've finished " + Highlighted("CHAPTER " + std::to_string(finished + 1)));
  SetText(nextChapterTxt, "Welcome to " + Highlighted("CHAPTER " + std::to_string(finished + 2)));
  SetText(starText, menu_helpers::Ratio(GetStarInChaper(chap - 1),
                                        menu_helpers::kStarsPerChapter));
  const int done = finished + 1;
  // The button shows from DonateChapter up to, but not including, the first premium chapter. With
  // settings of 3 and 6 it appears after chapters 3, 4 and 5.
  if (donateBtn)
    donateBtn->SetActive(ReadInt(KeyOf(PrefId::DonateChapter)) <= done &&
                         done < ReadInt(KeyOf(PrefId::ChapterPremiumStart)));
}

void NotiNextChapter::WatchAd() {
  game_services::LogEvent("CLICK_DONATE_BUTTON");
  // The callback captures nothing and looks the controller and notice up again, so it relies on no
  // pointer taken before the advertisement. isWaiting is set whether or not the player watched to
  // the end, so the notice moves on either way; the thanks need a full watch.
  ads::ShowRewardedAd([](bool watched) {
    Controller* app = Controller::Instance();
    NotiNextChapter* notice = app ? app->notiNextChapter : nullptr;
    if (watched && app && app->restoreSuccess)
      app->restoreSuccess->SetUp("Message", "Thank you for supporting us\n<3");
    if (notice) notice->isWaiting = true;
  });
}

void NotiNextChapter::LateUpdate() {
  if (!isWaiting) return;
  const Controller* app = Controller::Instance();
  // Holds the notice until the thank-you message has been dismissed; without this check the next
  // screen would open while it is still up.
  if (app && app->restoreSuccess && app->restoreSuccess->Object().ActiveInHierarchy()) return;
  // Cleared before closing starts, so later frames do not start it again.
  isWaiting = false;
  OnClickStartNowBtn();
}

void NotiNextChapter::OnClickStartNowBtn() {
  ClearFireworks();
  if (!StartClosing(*this)) ClosePanel();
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
  v("totalTime", totalTime);
  v("inGame", inGame);
}

bool NotiBuyChapter::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickWatch") return arg.probe || (OnClickWatch(), true);
  if (method == "OnClose") return arg.probe || (OnClose(), true);
  return PanelInterface::Call(method, arg);
}

void NotiBuyChapter::OnEnable() {
  LogInfo("premium chapter {} panel", chap);
  // A panel shown again must start with this cleared, or Update would return early and never
  // notice the end of the countdown.
  closing_ = false;
  EnterEndChapter();
  game_services::LogEvent("premium_show");
  ads::CheckInternet(nullptr, false);
  opensAt_ = CountdownEnd(chap);
  ShowCountdown();
}

void NotiBuyChapter::OnDisable() {
  SaveCountdown();
}

void NotiBuyChapter::OnApplicationFocus(bool focused) {
  // Saves on losing focus as well, since the app may be ended in the background without OnDisable
  // running. A hidden panel has nothing new to save.
  if (!focused && Object().ActiveInHierarchy()) SaveCountdown();
}

void NotiBuyChapter::Update() {
  // ShowCountdown returns false once the time is up, and the chapter then opens without an
  // advertisement. A chapter without a countdown gets true, so its panel waits for the player.
  // closing_ stops this from running again on each frame of the closing.
  if (closing_ || ShowCountdown()) return;
  Prefs().SetChapterState(chap);
  Deactive();
}

bool NotiBuyChapter::ShowCountdown() {
  if (countDownText) countDownText->Object().SetActive(opensAt_.has_value());
  if (!opensAt_) return true;
  const double left = std::chrono::duration<double>(*opensAt_ - WallClock::Now()).count();
  totalTime = static_cast<float>(left);
  // Clamped so that an overdue countdown prints zeros rather than negative parts. 3725 seconds
  // gives 1 hour, 2 minutes and 5 seconds, printed as 01:02:05.
  const int t = std::max(0, static_cast<int>(left));
  const int hours = t / 3600;
  SetText(countDownText, Highlighted(TwoDigits(hours) + ":" + TwoDigits((t - hours * 3600) / 60) +
                                     ":" + TwoDigits(t % 60)));
  // Tests the unrounded time: with 0.4 seconds left the text already reads 00:00:00, but the
  // chapter stays shut until the moment has passed.
  return left > 0;
}

// The remaining time as the store describes it: seconds left at a saved moment.
void NotiBuyChapter::SaveCountdown() {
  if (!opensAt_) return;
  // The two values belong together, as the seconds left mean something only beside the moment they
  // were saved. CountdownEnd does not read them; it works from the saved start.
  PrefBatch batch;
  WriteMoment(KeyOf(PrefId::PremiumCountdownSavedAt), WallClock::Now());
  WriteFloat(KeyOf(PrefId::PremiumCountdownLeft), std::max(0.0f, totalTime));
}

// Expects chap and inGame to be set already, since the texts, the preference keys and the notice
// depend on them.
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
  // Later displays find the key and skip this block, so reopening the panel neither restarts the
  // countdown nor schedules a second notice.
  if (!HasPref(started)) {
    PrefBatch batch;
    const Moment now = WallClock::Now();
    WriteMoment(started, now);
    WriteMoment(KeyOf(PrefId::PremiumCountdownSavedAt), now);
    // The table holds minutes and this preference seconds: 30 is stored as 1800. A chapter outside
    // the table gets a start moment but no time left.
    if (const std::optional<int> minutes = CountdownMinutes(chap))
      WriteFloat(KeyOf(PrefId::PremiumCountdownLeft), static_cast<float>(*minutes * 60));
    // The countdown runs on with the app closed: a notice tells the player when it is over.
    if (LocalNotificationManager* notices = LocalNotificationManager::Instance())
      notices->SetNotiPremiumChapter(chap);
  }
  // Recomputed because OnEnable may have run before the start was saved and used its own current
  // time.
  opensAt_ = CountdownEnd(chap);
  ShowCountdown();
}

void NotiBuyChapter::DisplayInGame() {
  inGame = true;
  Fill();
  // The value becomes part of the event names sent on unlocking, so changing it splits the
  // statistics. DisplayOutGame leaves it as it was.
  if (Controller* app = Controller::Instance()) app->placePremium = "end";
}

void NotiBuyChapter::DisplayOutGame() {
  inGame = false;
  Fill();
}

void NotiBuyChapter::OnClickWatch() {
  if (SoundManager* sound = SoundManager::Instance()) {
    sound->StopSFX();
    sound->ButtonSfx();
  }
  ClearFireworks();
  // Without a connection the no-advertisement dialog answers instead.
  ads::CheckedRewardedAd([this](bool rewarded) {
    if (rewarded) Unlock();
  });
}

// Shared by the rewarded advertisement and AdsOffLineController::ClosePanel. The inner block ends
// the batch, so the preference writes are finished before the notice is cancelled, the event is
// logged and the panel starts to close.
void NotiBuyChapter::Unlock() {
  Controller* app = Controller::Instance();
  {
    PrefBatch batch;
    if (app) app->SetRewardUser();
    Prefs().SetChapterState(chap);
  }
  // Cancels the notice that Fill scheduled for the end of the countdown, which would otherwise
  // announce a chapter that is already open.
  if (LocalNotificationManager* notices = LocalNotificationManager::Instance())
    notices->CancelNotiPremiumChapter(chap);
  game_services::LogEvent("premium_unlock_chapter_ads_" + (app ? app->placePremium : "") + "_" +
                          LevelRules::convertLv(chap));
  Deactive();
}

void NotiBuyChapter::Deactive() {
  // Set before StartClosing, so Update leaves the panel alone while it closes.
  closing_ = true;
  if (!StartClosing(*this)) ClosePanel();
}

void NotiBuyChapter::ClosePanel() {
  closing_ = false;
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
  return PanelInterface::Call(method, arg);
}

void NotiComingSoon::OnEnable() {
  EnterEndChapter();
}

// The mode decides both the text and the button's action: out of Normal levels, the button leads
// home; out of challenge levels, it hides the panel and starts Normal play.
void NotiComingSoon::SetUp(GameMode forMode) {
  mode = forMode;
  LogInfo("coming soon: {}", ModeName(mode));
  if (mode == GameMode::Normal) {
    SetText(okText, "I'm waiting for\nmore levels!");
    // Nothing more to play: the button leaves for home rather than an empty screen.
    SetAction([this] {
      game_services::LogEvent("Click_Waiting_EndGame");
      OnClickOkButton();
    });
  } else {
    // The stored value counts from 0, so 41 invites the player to LEVEL 42.
    SetText(okText, "Play normal mode\nLEVEL " +
                        std::to_string(Prefs().GetCurrentLevel(GameMode::Normal) + 1));
    SetAction([this] {
      Object().SetActive(false);
      game_services::LogEvent("Click_PlayNormalMode");
      if (Controller* app = Controller::Instance(); app && app->homeController)
        app->homeController->OnClickPlayNowBtn();
    });
  }
  Active();
}

void NotiComingSoon::SetAction(std::function<void()> action) {
  if (!button) return;
  // Both the onClick list and the listeners added from code are emptied first. Otherwise a second
  // SetUp would add its action to the earlier one and a single press would run both.
  button->onClick.clear();
  button->RemoveClickListeners();
  button->AddClickListener(std::move(action));
}

void NotiComingSoon::OnClickOK() {
  Object().SetActive(false);
  if (Controller* app = Controller::Instance()) app->NextLevel();
}

void NotiComingSoon::OnClickOkButton() {
  if (!StartClosing(*this)) ClosePanel();
}

void NotiComingSoon::ClosePanel() {
  Object().SetActive(false);
  if (Controller* app = Controller::Instance()) app->OnClickButtonHome();
}

// --- AdsOffLineController ---

void AdsOffLineController::Fields(FieldVisitor& v) {
  v("isCountDown", isCountDown);
  v("time", time);
  v("timing", timing);
  v("success", success);
  v("countDownText", countDownText);
  v("closeButton", closeButton);
  v("xImage", xImage);
}

bool AdsOffLineController::Call(std::string_view method, const MessageArg& arg) {
  if (method == "OnClickCloseBtn") return arg.probe || (OnClickCloseBtn(), true);
  if (method == "GetReward") return arg.probe || (GetReward(), true);
  return PanelInterface::Call(method, arg);
}

void AdsOffLineController::Active() {
  LogInfo("house reward panel");
  if (SoundManager* sound = SoundManager::Instance()) sound->Ads();
  if (xImage) xImage->SetActive(false);
  success = false;
  Object().SetActive(true);
  // The close button, its cross and the back action stay off until FixedUpdate has counted the
  // time down; all three come back together there.
  if (closeButton) closeButton->SetInteractable(false);
  Navigator::Show(screen::adsOffLine);
  if (Controller* app = Controller::Instance()) app->canBack = false;
  timing = time;
  isCountDown = true;
}

void AdsOffLineController::FixedUpdate() {
  if (!isCountDown) return;
  // Takes off a fixed 0.02 per step, so the count matches real seconds at 50 physics steps a
  // second; another step length would stretch or shorten the wait. A time of 5 takes about 250
  // steps.
  timing -= 0.02f;
  Controller* app = Controller::Instance();
  if (timing >= 0) {
    // The fraction is cut off, so a time of 5 shows 4 from the first step and 0 during the last
    // second.
    SetText(countDownText, std::to_string(static_cast<int>(timing)));
    // Repeated on each step, so back stays blocked even if other code allows it during the
    // countdown.
    if (app) app->canBack = false;
    return;
  }
  SetText(countDownText, "");
  if (xImage) xImage->SetActive(true);
  isCountDown = false;
  if (closeButton) closeButton->SetInteractable(true);
  if (app) app->canBack = true;
}

void AdsOffLineController::ClosePanel() {
  // The panel stood its time: the chapter as a watched advertisement would give it.
  Controller* app = Controller::Instance();
  if (app && app->notiBuyChapter) app->notiBuyChapter->Unlock();
  if (SoundManager* sound = SoundManager::Instance()) sound->BG();
  Object().SetActive(false);
}

void AdsOffLineController::OnClickCloseBtn() {
  success = true;
  Object().SetActive(false);
}

void AdsOffLineController::GetReward() {
  Controller* app = Controller::Instance();
  NotiBuyChapter* panel = app ? app->notiBuyChapter : nullptr;
  // panel is null whenever app is, so this one test also covers the uses of app below.
  if (!panel) return;
  app->SetRewardUser();
  Prefs().SetChapterState(panel->chap);
  game_services::LogEvent("premiumchapter_ads_" + LevelRules::convertLv(panel->chap));
  game_services::LogEvent("premium_unlock_chap_by_ads_" + app->placePremium);
}

}  // namespace tellomi
