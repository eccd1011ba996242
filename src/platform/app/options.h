#pragma once

#include <string>
#include <vector>

#include "platform/app/app.h"

namespace tellomi {

struct ParsedOptions {
  AppOptions options;
  bool help = false;
  bool version = false;
  std::string error;  // non-empty: bad command line
};

ParsedOptions ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace tellomi
