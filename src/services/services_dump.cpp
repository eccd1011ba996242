// The dump's "services" section: what the outside services were asked and what they did.
#include <nlohmann/json.hpp>

#include "platform/driver/state_dump.h"
#include "platform/net/device_links.h"
#include "platform/net/event_sink.h"
#include "services/fire_base_manager.h"
#include "services/master_control.h"

namespace tellomi {

namespace {

nlohmann::json ServicesSection(Scene&) {
  nlohmann::json out;
  out["events"] = EventLog().Sent();
  out["eventsDelivered"] = EventLog().Delivered();
  out["eventsQueued"] = EventLog().Queued();
  FireBaseManager* fb = FireBaseManager::Instance();
  out["remoteConfig"] = fb ? fb->LastResult() : nlohmann::json{{"status", "none"}};
  out["opened"] = OpenedAddresses();
  if (MasterControl* mc = MasterControl::Instance()) out["ads"] = mc->DumpState();
  return out;
}

const bool kRegistered = [] {
  RegisterDumpSection("services", ServicesSection);
  return true;
}();

}  // namespace

}  // namespace tellomi
