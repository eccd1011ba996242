/*
 * Keeps planned notices in memory; planning an id again replaces the earlier one.
 */
#include "platform/net/notifications.h"

#include <algorithm>

#include "platform/core/log.h"

namespace tellomi {

void RecordingNotifications::Plan(const PlannedNotice& notice) {
  Cancel(notice.id);
  planned_.push_back(notice);
}

// An unknown id removes nothing, so Plan can call this without checking.
void RecordingNotifications::Cancel(int id) {
  std::erase_if(planned_, [id](const PlannedNotice& n) { return n.id == id; });
}

RecordingNotifications& Notifications() {
  static RecordingNotifications backend;
  return backend;
}

}  // namespace tellomi
