#pragma once

#include <chrono>
#include <string>

#include "platform/scene/component.h"
#include "platform/scene/single_instance.h"

namespace tellomi {

// The reminders the device shows while the game is away: eight re-engagement notices planned
// afresh at each move to the background, and a chapter-open notice for a premium chapter. The
// notices go to the platform's notification backend (on the desktop, a recording one).
class LocalNotificationManager final : public Component,
                                       public SingleInstance<LocalNotificationManager> {
 public:
  static constexpr const char* ParamKeyId = "ParamKeyId";
  static constexpr const char* ParamKeyDate = "ParamKeyDate";

  int _notificationId = 0;
  int notificationType = 0;
  std::string _channelIdInputField;
  std::string groupID;

  void Fields(FieldVisitor& v) override;
  void Awake() override;
  void OnDestroy() override { ReleaseInstance(); }
  void OnApplicationPause(bool paused) override;

  void Set(int id, std::chrono::minutes delay, const std::string& title, const std::string& message,
           int type);
  void Cancel(int id);
  void CancelAll();
  void SetNotification();
  void SetNotiPremiumChapter(int chap);
  void CancelNotiPremiumChapter(int chap) { Cancel(chap + 100); }
  void LogNotificationParams();

 private:
  Sequence LogLater();
};

}  // namespace tellomi
