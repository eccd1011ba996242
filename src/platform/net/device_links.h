#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tellomi {

// What the device tells and does for the outside services. On the desktop nothing is launched:
// addresses the game opens are recorded (the dump lists them) and logged, and the installed
// apps are the list "app.installedPackages" of the service settings, which a script may replace.
void OpenAddress(std::string_view url);
const std::vector<std::string>& OpenedAddresses();

bool IsAppInstalled(std::string_view packageId);
// A script's list in place of the settings; nullopt goes back to the settings.
void SetInstalledPackages(std::optional<std::vector<std::string>> ids);

void ResetDeviceLinks();

}  // namespace tellomi
