#pragma once

// The services' registry moved to the level side; the old names stay for code written against
// them.
#include "level/game_services.h"

namespace tellomi {
using FlowServices = GameServices;
inline void ResetFlowServices() { ResetGameServices(); }
namespace flow_services = game_services;
}  // namespace tellomi
