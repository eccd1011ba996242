#pragma once

#include "platform/scene/component.h"

namespace tellomi {

// Marks a level object as a spike. What spikes do comes from the object's "Spike" tag: balls
// burst on it and glassware breaks on it.
class Spike final : public Component {};

}  // namespace tellomi
