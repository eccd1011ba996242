#include "level/level_flow.h"

#include "platform/scene/single_instance.h"

namespace tellomi {

namespace {
LevelFlow* g_flow = nullptr;
// Tests that reset every single instance forget the flow too.
[[maybe_unused]] const bool g_reset = [] {
  single_instance_detail::Resetters().push_back([] { g_flow = nullptr; });
  return true;
}();
}  // namespace

LevelFlow& Flow() {
  static LevelFlow empty;
  return g_flow ? *g_flow : empty;
}

void SetLevelFlow(LevelFlow* flow) {
  g_flow = flow;
}

bool HasLevelFlow() {
  return g_flow != nullptr;
}

}  // namespace tellomi
