/*
 * Answers the reachability question from the MasterControl instance when there is one, else from
 * the steered value kept here, which counts as not connected while unset.
 */
#include "services/connectivity.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "services/master_control.h"

namespace tellomi {

namespace {

// Empty means nobody has fixed the answer, which differs from a fixed false.
std::optional<bool> g_steered;

const bool registered = [] {
  ScriptDriver::RegisterStep("connectivity", [](const nlohmann::json& args, Scene&) {
    if (!args.is_boolean()) return std::string("connectivity: expected true or false");
    Connectivity::SetConnected(args.get<bool>());
    return std::string();
  });
  return true;
}();

}  // namespace

void Connectivity::CheckInternet(std::function<void(bool)> done) {
  if (MasterControl* ads = MasterControl::Instance()) {
    // Written again before each check, since SetConnected may have run before this MasterControl
    // instance existed.
    if (g_steered) ads->networkReachable = *g_steered;
    ads::CheckInternet(std::move(done), true);
    return;
  }
  const bool connected = g_steered.value_or(false);
  LogInfo("connectivity check: {}", connected ? "connected" : "no connection");
  if (done) done(connected);
}

void Connectivity::SetConnected(bool connected) {
  g_steered = connected;
  if (MasterControl* ads = MasterControl::Instance()) ads->networkReachable = connected;
}

void Connectivity::Reset() {
  g_steered.reset();
}

}  // namespace tellomi
