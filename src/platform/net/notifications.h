#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/wall_clock.h"

namespace tellomi {

// The device's planned notices. The desktop and the tests use a recording backend: a notice is
// kept in a list the dump shows, and nothing is shown. The notice that opened the app is given
// by a driver script ("launchedByNotice") or, on a device, by the system.
struct PlannedNotice {
  int id = 0;
  WallClock::TimePoint when;
  std::string title;
  std::string text;
  std::map<std::string, std::string> params;
};

class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  virtual void Plan(const PlannedNotice& notice) = 0;
  virtual void Cancel(int id) = 0;
  // The parameters of the notice whose tap opened the app, if one did.
  virtual std::optional<std::map<std::string, std::string>> LaunchNotice() = 0;
};

class RecordingNotifications final : public NotificationBackend {
 public:
  void Plan(const PlannedNotice& notice) override;
  void Cancel(int id) override;
  std::optional<std::map<std::string, std::string>> LaunchNotice() override { return launch_; }

  const std::vector<PlannedNotice>& Planned() const { return planned_; }
  void SetLaunchNotice(std::optional<std::map<std::string, std::string>> params) {
    launch_ = std::move(params);
  }
  void Reset() {
    planned_.clear();
    launch_.reset();
  }

 private:
  std::vector<PlannedNotice> planned_;  // by id, one each
  std::optional<std::map<std::string, std::string>> launch_;
};

// The game's backend: the recording one on the desktop.
RecordingNotifications& Notifications();

}  // namespace tellomi
