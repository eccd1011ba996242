/*
 * Parses the command line and runs the first request that applies, in the order error, help,
 * version, level check, solve, game; that branch's result becomes the exit code.
 */
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "flow/game_setup.h"
#include "platform/app/app.h"
#include "platform/app/options.h"
#include "platform/core/build_info.h"
#include "tools/level_check.h"
#include "tools/level_solve.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tellomi::ParsedOptions parsed = tellomi::ParseCommandLine(args);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "tellomi: %s\nTry tellomi --help.\n", parsed.error.c_str());
    return 64;
  }
  if (parsed.help) {
    std::fputs(tellomi::HelpText().c_str(), stdout);
    return 0;
  }
  if (parsed.version) {
    const std::string_view version = tellomi::GameVersion();
    // A string_view need not end in a null character, so its length is passed as the precision
    // that %.*s reads.
    std::printf("tellomi %.*s\n", static_cast<int>(version.size()), version.data());
    return 0;
  }
  if (parsed.checkLevels) return tellomi::level_tools::CheckLevels(parsed.levelFiles, parsed.verbose);
  if (!parsed.solve.empty())
    return tellomi::level_tools::SolveLevel(parsed.solve, parsed.write, parsed.verbose);
  return tellomi::RunApp(parsed.options, tellomi::SetUpGame);
}
