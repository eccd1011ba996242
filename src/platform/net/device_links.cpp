/*
 * Keeps the opened addresses and an optional list of installed apps in one program-wide record.
 * IsAppInstalled looks at the game's own package first, then at the script's list, and at the
 * settings only when no list was given.
 */
#include "platform/net/device_links.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/net/service_settings.h"

namespace tellomi {

namespace {

struct Links {
  std::vector<std::string> opened;
  std::optional<std::vector<std::string>> installed;
};

Links& State() {
  static Links s;
  return s;
}

}  // namespace

void OpenAddress(std::string_view url) {
  LogInfo("open address {}", url);
  State().opened.emplace_back(url);
}

const std::vector<std::string>& OpenedAddresses() { return State().opened; }

bool IsAppInstalled(std::string_view packageId) {
  if (packageId.empty()) return false;
  // This app is installed: it is running.
  if (packageId == ServiceConfig().Text("app.packageName", "com.tellomi.game")) return true;
  // An empty list still counts as given: the settings are then not read.
  if (State().installed)
    return std::ranges::find(*State().installed, packageId) != State().installed->end();
  const std::string text = ServiceConfig().Text("app.installedPackages");
  // A comma list in the settings (the command line can only give texts).
  size_t start = 0;
  // For "a.b,c.d" the pieces are "a.b" and "c.d"; start then becomes 8, past the length 7, and the
  // loop ends. Spaces are not trimmed, so a piece " c.d" does not match "c.d".
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (std::string_view(text).substr(start, comma - start) == packageId) return true;
    start = comma + 1;
  }
  return false;
}

void SetInstalledPackages(std::optional<std::vector<std::string>> ids) {
  State().installed = std::move(ids);
}

void ResetDeviceLinks() { State() = Links{}; }

}  // namespace tellomi
