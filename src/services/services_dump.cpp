// The dump's "services" section: what the outside services were asked and what they did.
#include <nlohmann/json.hpp>

#include "platform/driver/script_driver.h"
#include "platform/device/vibrator.h"
#include "platform/driver/state_dump.h"
#include "platform/net/notifications.h"
#include "progress/pref_values.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "services/fire_base_manager.h"
#include "services/house_ads.h"
#include "services/master_control.h"
#include "services/promote_controller.h"

namespace tellomi {

namespace {

// Reads the services' own instances and logs, not the scene, so the argument stays unnamed. The
// keys ads, houseAds and nativeAds are left out when their manager has no instance, so a reader
// must treat them as optional.
nlohmann::json ServicesSection(Scene&) {
  nlohmann::json out;
  out["events"] = EventLog().Sent();
  out["eventsDelivered"] = EventLog().Delivered();
  out["eventsQueued"] = EventLog().Queued();
  FireBaseManager* fb = FireBaseManager::Instance();
  // Unlike the ads keys, remoteConfig is written even without a manager and then reads {"status":
  // "none"}.
  out["remoteConfig"] = fb ? fb->LastResult() : nlohmann::json{{"status", "none"}};
  out["opened"] = OpenedAddresses();
  if (MasterControl* mc = MasterControl::Instance()) out["ads"] = mc->DumpState();
  if (PromoteController* pc = PromoteController::Instance()) out["houseAds"] = pc->DumpState();
  if (NativeAdsManager* na = NativeAdsManager::Instance()) out["nativeAds"] = na->DumpState();
  // Started as an explicit array, since a default json value would dump as null when nothing is
  // planned.
  nlohmann::json notices = nlohmann::json::array();
  for (const PlannedNotice& n : Notifications().Planned())
    notices.push_back({{"id", n.id}, {"when", FormatMoment(n.when)}, {"title", n.title},
                       {"text", n.text}, {"params", n.params}});
  out["notifications"] = notices;
  nlohmann::json shakes = nlohmann::json::array();
  for (const VibrationRecord& r : Vibrator().Recent()) shakes.push_back(r.pattern);
  out["vibrator"] = {{"present", Vibrator().HasVibrator()}, {"count", Vibrator().Count()},
                     {"recent", shakes}};
  return out;
}

// Initialising this constant does the registering, so it happens during static initialisation.
const bool kRegistered = [] {
  RegisterDumpSection("services", ServicesSection);
  // {"installedPackages": ["id", ...]}: the apps the device has, in place of the settings.
  ScriptDriver::RegisterHeader("installedPackages", [](const nlohmann::json& v) {
    // A non-empty return value is the error text; an accepted list returns an empty string.
    if (!v.is_array()) return std::string("expected a list of package identifiers");
    std::vector<std::string> ids;
    // One entry that is no string rejects the whole list: ["a", 3] returns before
    // SetInstalledPackages and changes nothing.
    for (const auto& id : v) {
      if (!id.is_string()) return std::string("expected a list of package identifiers");
      ids.push_back(id.get<std::string>());
    }
    SetInstalledPackages(std::move(ids));
    return std::string();
  });
  return true;
}();

}  // namespace

}  // namespace tellomi
