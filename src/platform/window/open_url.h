#pragma once

#include <functional>
#include <string>

namespace tellomi {

// Opens a web address in the system browser. Only http and https addresses are handed on;
// false when the address is refused or the system cannot open it.
bool OpenUrl(const std::string& url);
// Tests and headless runs see the address instead of a browser; an empty function restores it.
void SetUrlOpener(std::function<bool(const std::string&)> opener);

}  // namespace tellomi
