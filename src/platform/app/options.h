#pragma once

#include <string>
#include <vector>

#include "platform/app/app.h"

namespace tellomi {

struct ParsedOptions {
  AppOptions options;
  bool help = false;
  bool version = false;
  // The level tools: --check-levels [FILE...], --solve FILE [--write]; they run no game window.
  bool checkLevels = false;
  std::string solve;
  bool write = false;
  bool verbose = false;
  std::vector<std::string> levelFiles;
  std::string error;  // non-empty: bad command line
};

ParsedOptions ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();

}  // namespace tellomi
