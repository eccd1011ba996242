/*
 * Keeps one unowned pointer to the registered stage and answers with a shared do-nothing object
 * while it is null.
 */
#include "level/stage_hooks.h"

namespace tellomi {

namespace {
StageHooks* g_stage = nullptr;
}  // namespace

StageHooks& Stage() {
  static StageHooks empty;
  return g_stage ? *g_stage : empty;
}

void SetStageHooks(StageHooks* hooks) {
  g_stage = hooks;
}

bool HasStageHooks() {
  return g_stage != nullptr;
}

}  // namespace tellomi
