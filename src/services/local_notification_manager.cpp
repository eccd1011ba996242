/*
 * Plans the device's notices and reports which one opened the app. A move to the background
 * cancels the reminders of the last round and plans them again, so their delays count from the
 * latest pause. Set is the common path: it shifts night-time notices to the morning and stores the
 * id and type in the notice's parameters. When a notice launches the app, LogNotificationParams
 * reads those parameters back and uses the number to tell a reminder from a premium chapter. Ids
 * are split for this: reminders use their row in kPlan, chapters use 100 plus the chapter number.
 */
#include "services/local_notification_manager.h"

#include <array>
#include <ctime>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "level/game_services.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/wall_clock.h"
#include "platform/driver/script_driver.h"
#include "platform/net/notifications.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "platform/scene/scene.h"
#include "progress/pref_info.h"
#include "progress/pref_values.h"
#include "progress/prefs.h"
#include "services/remote_config.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(LocalNotificationManager);

namespace {

// Minutes after the move to the background, and the message each notice carries (-1: one of the
// first five, -2: any of the ten).
constexpr std::array<std::pair<int, int>, 8> kPlan = {
    {{120, -1}, {1440, -1}, {4320, 5}, {7200, 6}, {10080, 7}, {20160, 8}, {30240, 9}, {40320, -2}}};

// Order matters: kPlan names entries 5 to 9 by index, and 0 to 4 are the pool for its -1 rows.
// Inserting a text in the middle would shift both.
const std::array<const char*, 10> kMessages = {
    "\U0001F381It's play time! Let's rescue some people\U0001F381",
    "\U0001F929Hurry up! The house is burning!\U0001F929",
    "\U0001F929Let's challenge yourself with new puzzle.\U0001F381",
    "\U0001F929Fact: You can change the theme of stickman\U0001F381",
    "\U0001F929New challenges are waiting for you.\U0001F381",
    "\U0001F381Don't give up, you can beat this game.\U0001F381",
    "\U0001F381Play Tellomi and challenge your friends.\U0001F381",
    "\u23F0Trainning your brain with Tellomi now.\U0001F381",
    "\u23F0These stickman need your help!\U0001F381",
    "\u23F03 Challenge Modes are waiting for you to be beated!\U0001F381"};

// Runs during static initialisation, so the script header is known without any scene having been
// loaded.
const bool kRegistered = [] {
  ScriptDriver::RegisterHeader("launchedByNotice", [](const nlohmann::json& v) {
    // The returned text is the error; an empty one means the header was accepted.
    if (!v.is_object()) return std::string("expected {\"ParamKeyId\": text, \"ParamKeyDate\": text}");
    std::map<std::string, std::string> params;
    for (auto it = v.begin(); it != v.end(); ++it) {
      // A single value that is not text rejects the whole header before anything is handed to the
      // backend.
      if (!it.value().is_string()) return "\"" + it.key() + "\" must be a text";
      params[it.key()] = it.value().get<std::string>();
    }
    Notifications().SetLaunchNotice(std::move(params));
    return std::string();
  });
  return true;
}();

// localtime_r fills the caller's own struct, where plain localtime would share one static buffer.
int LocalHour(WallClock::TimePoint t) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&tt, &local);
  return local.tm_hour;
}

}  // namespace

void LocalNotificationManager::Fields(FieldVisitor& v) {
  v("_notificationId", _notificationId);
  v("notificationType", notificationType);
  v("_channelIdInputField", _channelIdInputField);
  v("groupID", groupID);
}

void LocalNotificationManager::Awake() {
  // A second copy removes its whole object and returns before the sequence starts, so it does not
  // log the launch notice again.
  if (!ClaimInstance()) {
    GetScene().Destroy(&Object());
    return;
  }
  _channelIdInputField = "NotiChannelIDTELLOMI";
  groupID = "IDGroupTELLOMI";
  StartSequence(LogLater());
}

Sequence LocalNotificationManager::LogLater() {
  co_await WaitRealSeconds{0.5};
  LogNotificationParams();
}

void LocalNotificationManager::OnApplicationPause(bool paused) {
  // Coming back to the foreground changes nothing here: planned notices stay until the next pause
  // replaces them or they are cancelled.
  if (paused) SetNotification();
}

void LocalNotificationManager::Set(int id, std::chrono::minutes delay, const std::string& title,
                                   const std::string& message, int type) {
  // Nobody is woken before ten: a notice due at 03:25 comes at 10:25.
  const WallClock::TimePoint now = WallClock::Now();
  // The hour tested is that of the due time in the device's local zone, not the present hour.
  const int hour = LocalHour(now + delay);
  // Whole hours are added, so the minutes are kept: a notice due at 09:40 has hour 9, gets 60 more
  // minutes and comes at 10:40.
  if (hour < 10) delay += std::chrono::minutes((10 - hour) * 60);
  _notificationId = id;
  notificationType = type;
  Notifications().Plan({.id = id,
                        .when = now + delay,
                        .title = title,
                        .text = message,
                        .params = {{ParamKeyId, std::to_string(id)},
                                   {ParamKeyDate, std::to_string(type)}}});
}

void LocalNotificationManager::Cancel(int id) { Notifications().Cancel(id); }

void LocalNotificationManager::CancelAll() {
  // The two loops follow the split of the ids: 0 to 19 covers the reminders, 100 to 119 the
  // notices of chapters 0 to 19.
  for (int i = 0; i < 20; ++i) Cancel(i);
  for (int i = 100; i < 120; ++i) Cancel(i);
}

void LocalNotificationManager::SetNotification() {
  // The row number in kPlan is the notice id, so cancelling the same numbers clears the previous
  // round before the new one is planned.
  for (size_t i = 0; i < kPlan.size(); ++i) Cancel(static_cast<int>(i));
  for (size_t i = 0; i < kPlan.size(); ++i) {
    int index = kPlan[i].second;
    // The random rows are drawn anew at each planning; the result must stay within the ten entries
    // of kMessages, which is indexed unchecked below.
    if (index == -1) index = GameRandom().Range(0, 5);
    if (index == -2) index = GameRandom().Range(0, 10);
    Set(static_cast<int>(i), std::chrono::minutes(kPlan[i].first), "Tellomi",
        kMessages[static_cast<size_t>(index)], static_cast<int>(i));
  }
  LogInfo("notices: the eight reminders planned");
}

void LocalNotificationManager::SetNotiPremiumChapter(int chap) {
  const std::vector<int32_t> minutes = ReadIntList(KeyOf(PrefId::NotiTimePremiumChapter));
  const int start = ReadInt(KeyOf(PrefId::ChapterPremiumStart));
  // The list holds one delay per chapter, beginning at the first premium one. With start 6 and
  // three delays, chapters 6 to 8 pass and chapter 7 takes entry 1. An empty list lets no chapter
  // through.
  if (chap < start || chap > start + static_cast<int>(minutes.size()) - 1) return;
  Set(chap + 100, std::chrono::minutes(minutes[static_cast<size_t>(chap - start)]),
      "\U0001F381Chapter " + std::to_string(chap) + " is open, play it now!\U0001F381", "Tellomi",
      chap + 100);
}

void LocalNotificationManager::LogNotificationParams() {
  const auto launch = Notifications().LaunchNotice();
  if (!launch) {
    LogInfo("App was not open via notification");
    return;
  }
  // A missing key reads as empty text instead of failing.
  auto get = [&](const char* key) {
    auto it = launch->find(key);
    return it == launch->end() ? std::string() : it->second;
  };
  const std::string id = get(ParamKeyId);
  // Despite its name, this key carries the notice type that Set wrote, not a date.
  const std::string type = get(ParamKeyDate);
  const std::optional<int32_t> t = ParseDecimal(type);
  if (!t) {
    LogWarn("notice that opened the app has no type: \"{}\"", type);
    return;
  }
  // Undoes the 100 that SetNotiPremiumChapter adds. Type 3 gives -97 and is logged as
  // OPEN_NOTI_3_3; type 108 gives 8 and is treated as chapter 8.
  const int c = *t - 100;
  if (c < 6) {
    game_services::LogEvent("OPEN_NOTI_" + id + "_" + type);
    return;
  }
  game_services::LogEvent("Noti_Premium_Click_Chapter_" + std::to_string(c));
  Prefs().SetChapterState(c);
}

}  // namespace tellomi
