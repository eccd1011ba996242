#include "tools/level_solve.h"
namespace tellomi::level_tools {
int SolveLevel(const std::string&, bool, bool) { return 70; }
}
