/*
 * Chooses between two update notices by comparing an announced version with the installed one.
 * Announce keeps the version in a static that outlives the component and passes it on at once if
 * an instance exists; otherwise Start picks it up. UpdateVersion does the comparing and stores the
 * version in tmpVersion, from which OnApplicationFocus repeats the decision.
 */
#include "services/version_update.h"

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "level/game_services.h"
#include "platform/core/build_info.h"
#include "platform/core/log.h"
#include "platform/driver/script_driver.h"
#include "platform/net/device_links.h"
#include "platform/net/service_settings.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registry.h"
#include "progress/pref_values.h"
#include "services/version_compare.h"

namespace tellomi {

TELLOMI_REGISTER_COMPONENT(VersionUpdate);

namespace {

// A static inside a function is built on first use, so it does not depend on the order of static
// initialisation.
std::string& ScriptedVersion() {
  static std::string v;
  return v;
}
std::string& Announced() {
  static std::string v;
  return v;
}

const bool kRegistered = [] {
  ScriptDriver::RegisterHeader("installedVersion", [](const nlohmann::json& v) {
    if (!v.is_string() || !ParseDottedVersion(v.get<std::string>()))
      return std::string("expected a dotted version such as \"1.2.0\"");
    VersionUpdate::SetInstalledVersion(v.get<std::string>());
    return std::string();
  });
  return true;
}();

}  // namespace

std::string VersionUpdate::InstalledVersion() {
  // A scripted version wins over the setting, and GameVersion() serves when both are empty.
  if (!ScriptedVersion().empty()) return ScriptedVersion();
  const std::string set = ServiceConfig().Text("app.version");
  return set.empty() ? std::string(GameVersion()) : set;
}

void VersionUpdate::SetInstalledVersion(std::string version) {
  ScriptedVersion() = std::move(version);
}

bool VersionUpdate::Announce(const std::string& newVersion) {
  // Checked before storing, so Announced() is either empty or a version that parses.
  if (!ParseDottedVersion(newVersion)) {
    LogError("remote version \"{}\" is not a dotted version", newVersion);
    return false;
  }
  Announced() = newVersion;
  if (VersionUpdate* vu = Instance()) vu->UpdateVersion(newVersion);
  return true;
}

void VersionUpdate::Fields(FieldVisitor& v) {
  v("updateText", updateText);
  v("newVersionText", newVersionText);
  v("tmpVersion", tmpVersion);
}

bool VersionUpdate::Call(std::string_view method, const MessageArg& arg) {
  // A probe answers true without running the method; the comma expression makes a real call return
  // true as well.
  if (method == "OpenUpdate") return arg.probe || (OpenUpdate(), true);
  if (method == "Later") return arg.probe || (Later(), true);
  return Component::Call(method, arg);
}

// Hides both notices until the next UpdateVersion, which a regained focus can trigger.
void VersionUpdate::Later() {
  ShowNotice(newVersionText, false);
  ShowNotice(updateText, false);
}

void VersionUpdate::Awake() { ClaimInstance(); }

void VersionUpdate::Start() {
  // Until something is announced this equals the installed version, so a regained focus finds
  // nothing newer.
  tmpVersion = InstalledVersion();
  if (!Announced().empty()) UpdateVersion(Announced());
}

void VersionUpdate::OnApplicationFocus(bool focused) {
  if (focused && !tmpVersion.empty()) UpdateVersion(tmpVersion);
}

bool VersionUpdate::UpdateVersion(const std::string& newVersion) {
  const auto remote = ParseDottedVersion(newVersion);
  const auto installed = ParseDottedVersion(InstalledVersion());
  if (!remote || !installed) return false;
  tmpVersion = newVersion;
  const bool newer = CompareVersions(*remote, *installed) > 0;
  ShowNotice(newVersionText, newer);
  // The two notices exclude each other: this one needs no newer version and a stored value of 1.
  ShowNotice(updateText, !newer && ReadInt(KeyOf(PrefId::UpdateEveryWeek)) == 1);
  return true;
}

void VersionUpdate::ShowNotice(GameObject* o, bool on) {
  if (o) o->SetActive(on);
}

void VersionUpdate::OpenUpdate() {
  // Logged before the address check, so the click counts even when no page opens.
  game_services::LogEvent("home_click_update_now");
  const std::string prefix = ServiceConfig().Text("storePage.prefix");
  const std::string id = ServiceConfig().Text("app.packageName", "com.tellomi.game");
  if (prefix.empty()) {
    LogInfo("no store page address set; update not opened");
    return;
  }
  OpenAddress(prefix + id);
}

}  // namespace tellomi
